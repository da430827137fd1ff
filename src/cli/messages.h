// The lines the companion programs and the page show for an input that failed, each wording
// written once here.
#pragma once

#include <string>

// "Error in NAME: WHY": the input is damaged, truncated, unsupported or too large.
std::string defectiveInputLine(const std::string& name, const std::string& why);

// "Error: NAME: WHY": the input cannot be opened or read.
std::string unreadableInputLine(const std::string& name, const std::string& why);

// "Error: tarnwick cannot convert the prepared picture: WHY", which would be our own fault.
std::string unconvertiblePictureLine(const std::string& why);
