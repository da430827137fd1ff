// How a program ends when an allocation fails: the failing allocation calls the report, nothing
// is thrown, so it works even with no memory left for an exception.
#pragma once

#include <new>

// The companion programs' report: outputs under way undone, "Error: Ran out of memory!" on
// standard error, exit status 5.
[[noreturn]] void reportOutOfMemory();

// While it lives, a failed allocation calls `report`; the handler before it comes back after.
class OutOfMemoryReport {
 public:
  explicit OutOfMemoryReport(std::new_handler report = reportOutOfMemory)
      : previous_(std::set_new_handler(report)) {}
  ~OutOfMemoryReport() { std::set_new_handler(previous_); }
  OutOfMemoryReport(const OutOfMemoryReport&) = delete;
  OutOfMemoryReport& operator=(const OutOfMemoryReport&) = delete;

 private:
  std::new_handler previous_;
};
