/*
 * Builds defect records for a byte offset or a text line and renders them as one message, leaving
 * out the plane for kNoPlane and the column when it is 0.
 */
#include "formats/input_defect.h"

#include <utility>

InputDefect InputDefect::atOffset(int plane, std::size_t offset, std::string what, Damage damage) {
  InputDefect defect;
  defect.plane = plane;
  defect.position = offset;
  defect.what = std::move(what);
  defect.damage = damage;
  return defect;
}

InputDefect InputDefect::atLine(int plane, std::size_t line, std::size_t column, std::string what,
                                Damage damage) {
  // The line number goes in as the position; kind is set afterwards because atOffset leaves it at
  // its default, a byte offset.
  InputDefect defect = atOffset(plane, line, std::move(what), damage);
  defect.kind = Position::kLine;
  defect.column = column;
  return defect;
}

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
