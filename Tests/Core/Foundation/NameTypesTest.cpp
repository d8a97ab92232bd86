/*
 * Pins chosen built-in name indices to literal numbers, so shifting any of these entries in the
 * list fails here.
 */
#include "Core/Foundation/NameTypes.h"

#include <gtest/gtest.h>

TEST(NameTypesTest, BuiltinIndicesAreFixed) {
  EXPECT_EQ(NAME_None, 0);
  EXPECT_EQ(NAME_ByteProperty, 1);
  EXPECT_EQ(NAME_Tick, 336);
  EXPECT_EQ(NAME_Probe58, 358);
  EXPECT_EQ(NAME_Log, 760);
  EXPECT_EQ(NAME_Error, 789);
  EXPECT_EQ(NAME_A, 850);
  EXPECT_EQ(NAME_Z, 875);
  EXPECT_EQ(NAME_VertexBuffer, 918);
}
