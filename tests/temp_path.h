// File paths private to one test process: CTest runs tests in parallel.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace vyxtest {

inline std::string TempPath(const std::string& suffix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "vyx_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" +
           info->name() + "_" + suffix;
}

}  // namespace vyxtest
