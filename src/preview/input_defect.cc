#include "preview/input_defect.h"

std::string describeDefect(const InputDefect& defect) {
  std::string text;
  if (defect.plane != InputDefect::kNoPlane) text = "plane " + std::to_string(defect.plane) + ", ";
  if (defect.kind == InputDefect::Position::kLine) {
    text += "line " + std::to_string(defect.position);
    if (defect.column != 0) text += ", column " + std::to_string(defect.column);
  } else {
    text += "byte offset " + std::to_string(defect.position);
  }
  return text + ": " + defect.what;
}
