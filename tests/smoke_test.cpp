/*
 * Checks that the engine's reported version equals one fixed constant.
 */
#include <gtest/gtest.h>
#include "engine/vyx.h"
TEST(Smoke, Version) { EXPECT_EQ(VYX_GetVersion(), 0x00322E35); }
