// Runs a built program as a user would, for whole-program tests.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;  // exit status as the shell sees it (0 to 255)
  std::string out;
  std::string err;
};

// Runs `program` with `args` in directory `dir`, standard input empty.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& dir);

// A fresh empty directory under the system's temporary directory, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};
