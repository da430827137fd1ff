// The seam through which the tests make file steps fail or be interrupted. The programs link
// no_file_faults.cc, where nothing ever interferes; the tests link file_fault_injection.cc.
#pragma once

enum class FileStep { kCreate, kUnnamed, kWrite, kClose, kRename, kLink, kSync, kRemove };

struct FileFaultAction {
  enum Kind {
    kNone,   // the step goes ahead
    kFail,   // the step fails without acting, errno set
    kRaise,  // the step acts and then `signal` is raised
    kSkip,   // a sync is taken as done without reaching the disk
  };
  Kind kind = kNone;
  int signal = 0;
};

FileFaultAction fileFaultAt(FileStep step);
