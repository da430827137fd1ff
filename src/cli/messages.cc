/*
 * Joins names and reasons into one-line error texts; no line end is added, so whoever prints them
 * must supply it.
 */
#include "cli/messages.h"

std::string defectiveInputLine(const std::string& name, const std::string& why) {
  return "Error in " + name + ": " + why;
}

std::string unreadableInputLine(const std::string& name, const std::string& why) {
  return "Error: " + name + ": " + why;
}

std::string unconvertiblePictureLine(const std::string& why) {
  return "Error: tarnwick cannot convert the prepared picture: " + why;
}
