/*
 * Runs a program through one quoted shell command line, sends both its output streams to files and
 * reads them back.
 */
#include "testing/run_program.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testing/temp_dir.h"

namespace {

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the string is closed, an escaped quote
      // added and the string opened again.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& dir) {
  // The captures get a directory of their own, so a test that lists dir does not find them there.
  TempDir capture;
  std::string command = "cd " + quote(dir) + " && " + quote(program);
  for (const std::string& a : args) command += " " + quote(a);
  command += " </dev/null >" + quote(capture.file("out")) + " 2>" + quote(capture.file("err"));
  const int raw = std::system(command.c_str());
  ProgramResult result;
  result.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
  result.out = slurp(capture.file("out"));
  result.err = slurp(capture.file("err"));
  return result;
}
