// The exit statuses tarnwick-preview and tarnwick-prepare share; the converter has its own.
#pragma once

#include "cli/failure.h"

namespace exit_status {

constexpr int kOk = 0;
constexpr int kUsageError = 1;
constexpr int kUnreadable = 2;  // an input cannot be opened or read
constexpr int kWriteFailed = 3;
constexpr int kDefective = 4;  // an input is damaged, truncated, unsupported or too large
constexpr int kOutOfMemory = 5;

// What each means, as the usage texts list them; %s is what the program writes.
struct Meaning {
  int status;
  const char* text;
};
constexpr Meaning kMeanings[] = {
    {kOk, "%s written"},
    {kUsageError, "usage error"},
    {kUnreadable, "input cannot be opened or read"},
    {kWriteFailed, "%s cannot be written"},
    {kDefective, "input damaged, truncated, unsupported or too large"},
    {kOutOfMemory, "out of memory"},
};

}  // namespace exit_status

constexpr int exitStatus(Failure::Kind kind) {
  switch (kind) {
    case Failure::Kind::kUsage:
      return exit_status::kUsageError;
    case Failure::Kind::kUnreadable:
      return exit_status::kUnreadable;
    case Failure::Kind::kWriteFailed:
      return exit_status::kWriteFailed;
    case Failure::Kind::kDefective:
      break;
  }
  return exit_status::kDefective;
}
