/*
 * Pins the exact wording of defect messages, first with fields set by hand, then through the two
 * factory functions.
 */
#include "formats/input_defect.h"

#include <gtest/gtest.h>

namespace {

TEST(DescribeDefectTest, NamesPlaneAndPosition) {
  InputDefect defect;
  defect.plane = 2;
  defect.position = 1234;
  defect.what = "wrong";
  EXPECT_EQ(describeDefect(defect), "plane 2, byte offset 1234: wrong");
  // The column is still 0 at this point, so the message names the line alone.
  defect.kind = InputDefect::Position::kLine;
  defect.position = 7;
  EXPECT_EQ(describeDefect(defect), "plane 2, line 7: wrong");
  defect.column = 13;
  EXPECT_EQ(describeDefect(defect), "plane 2, line 7, column 13: wrong");
  // A fresh value brings back kNoPlane and the byte-offset kind; otherwise the last message would
  // still name plane 2 and a line.
  defect = InputDefect{};
  defect.position = 1852;
  defect.what = "extra";
  EXPECT_EQ(describeDefect(defect), "byte offset 1852: extra");
}

TEST(DescribeDefectTest, MadeAtAnOffsetOrALine) {
  EXPECT_EQ(describeDefect(InputDefect::atOffset(InputDefect::kNoPlane, 9, "cut")),
            "byte offset 9: cut");
  EXPECT_EQ(describeDefect(InputDefect::atOffset(3, 40, "odd")), "plane 3, byte offset 40: odd");
  EXPECT_EQ(describeDefect(InputDefect::atLine(1, 7, 0, "short")), "plane 1, line 7: short");
  EXPECT_EQ(describeDefect(InputDefect::atLine(1, 7, 13, "bad")),
            "plane 1, line 7, column 13: bad");
}

}  // namespace
