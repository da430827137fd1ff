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
