// Tests that drive the process-wide engine through the exported functions
// start from an initialised, empty engine and leave it empty.
#pragma once
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/vyx.h"

namespace vyxtest {

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        VYX_Initialize();
        VYX_Finish();
    }
    void TearDown() override { VYX_Finish(); }
    vyx::Engine& engine() { return vyx::TheEngine(); }
};

}  // namespace vyxtest
