// How a step of the companion programs (and the page, which shows their lines) fails: one small
// value, what failed and the line that says so. Every such line's wording is here; the programs'
// runs turn a failure into its exit status (exit_status.h) at their very end.
#pragma once

#include <string>

struct Failure {
  enum class Kind {
    kUsage,        // a command line the program cannot use
    kUnreadable,   // an input cannot be opened or read
    kWriteFailed,  // an output cannot be written
    kDefective,    // an input is damaged, truncated, unsupported or too large
  };
  Kind kind = Kind::kDefective;
  std::string message;  // the line without its end; empty when the platform layer said it
};

// "Error: WHY; PROGRAM --help tells the usage."
Failure usageFailure(const char* program, const std::string& why);
// "Error: NAME: WHY": a picture that cannot be opened or read.
Failure unreadablePicture(const std::string& name, const std::string& why);
// "Error opening NAME: WHY" and "Error reading NAME: WHY": a logo or dump that cannot be.
Failure unopenableFile(const std::string& name, const std::string& why);
Failure unreadableFile(const std::string& name, const std::string& why);
// "Error in NAME: WHY": an input that is damaged, truncated, unsupported or too large.
Failure defectiveInput(const std::string& name, const std::string& why);
// "Error: tarnwick cannot convert the prepared picture: WHY", which would be our own fault.
Failure unconvertiblePicture(const std::string& why);
// An output the platform layer could not write, and has said why.
Failure unwrittenOutput();

// Prints the failure's line on standard error and returns the exit status for it.
int reportFailure(const Failure& failure);
