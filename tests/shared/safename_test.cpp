// File names made from outside texts never lead out of their folder.
#include "safename.h"

#include <gtest/gtest.h>

namespace {

using orvane::shared::LastPathComponent;
using orvane::shared::SafeNamePart;

// Separators, colons, wildcards, quotes, angle brackets, pipes, tabs and NUL each become one
// underscore, and so do names made only of dots. High bytes stay, and the second argument cuts the
// result to that many bytes.
TEST(SafeName, PathAndReservedCharactersBecomeUnderscores) {
    EXPECT_EQ(SafeNamePart("..\\..\\x/y:z*?\"<>|", 100), ".._.._x_y_z______");
    EXPECT_EQ(SafeNamePart(std::string("a\tb\0c", 5), 100), "a_b_c");
    EXPECT_EQ(SafeNamePart("..", 100), "__");
    EXPECT_EQ(SafeNamePart(".", 100), "_");
    EXPECT_EQ(SafeNamePart("T-0001.\xF1", 100), "T-0001.\xF1");
    EXPECT_EQ(SafeNamePart("0123456789", 4), "0123");
    EXPECT_EQ(SafeNamePart("...", 2), "__");
}

// Either slash ends a component, and a trailing separator leaves an empty name.
TEST(SafeName, LastComponentOfEitherSeparator) {
    EXPECT_EQ(LastPathComponent("C:\\data\\F001.zip"), "F001.zip");
    EXPECT_EQ(LastPathComponent("/data/F001.zip"), "F001.zip");
    EXPECT_EQ(LastPathComponent("F001.zip"), "F001.zip");
    EXPECT_EQ(LastPathComponent("folder/"), "");
}

}  // namespace
