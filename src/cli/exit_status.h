// The exit statuses tarnwick-preview and tarnwick-prepare share; the converter has its own.
#pragma once

namespace exit_status {

constexpr int kOk = 0;
constexpr int kUsageError = 1;
constexpr int kUnreadable = 2;  // an input cannot be opened or read
constexpr int kWriteFailed = 3;
constexpr int kDefective = 4;  // an input is damaged, truncated, unsupported or too large
constexpr int kOutOfMemory = 5;

}  // namespace exit_status
