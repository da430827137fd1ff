/*
 * Builds the failure values, each pairing a kind with a finished line, and reports them. The kind
 * alone decides the exit status, so failures that differ only in wording, such as opening and
 * reading, end the program alike.
 */
#include "cli/failure.h"

#include <cstdio>

#include "cli/exit_status.h"

Failure usageFailure(const char* program, const std::string& why) {
  return {Failure::Kind::kUsage, "Error: " + why + "; " + program + " --help tells the usage."};
}

Failure unreadablePicture(const std::string& name, const std::string& why) {
  return {Failure::Kind::kUnreadable, "Error: " + name + ": " + why};
}

Failure unopenableFile(const std::string& name, const std::string& why) {
  return {Failure::Kind::kUnreadable, "Error opening " + name + ": " + why};
}

Failure unreadableFile(const std::string& name, const std::string& why) {
  return {Failure::Kind::kUnreadable, "Error reading " + name + ": " + why};
}

Failure defectiveInput(const std::string& name, const std::string& why) {
  return {Failure::Kind::kDefective, "Error in " + name + ": " + why};
}

Failure unconvertiblePicture(const std::string& why) {
  return {Failure::Kind::kDefective, "Error: tarnwick cannot convert the prepared picture: " + why};
}

Failure unwrittenOutput() {
  // The empty message keeps reportFailure from printing a second line; the kind still gives exit
  // status 3.
  return {Failure::Kind::kWriteFailed, ""};
}

int reportFailure(const Failure& failure) {
  if (!failure.message.empty()) std::fprintf(stderr, "%s\n", failure.message.c_str());
  return exitStatus(failure.kind);
}
