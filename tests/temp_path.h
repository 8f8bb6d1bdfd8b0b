// File paths private to one test process: CTest runs tests in parallel.
#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace vyxtest {

inline std::string TempPath(const std::string& suffix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "vyx_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" +
           info->name() + "_" + suffix;
}

// Runs `write` while files may grow to `bytes` only, as on a full disk; a
// write past it fails instead of raising SIGXFSZ.
template <typename F>
void WithFileSizeLimit(rlim_t bytes, F write) {
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    write();
    setrlimit(RLIMIT_FSIZE, &saved);
}

}  // namespace vyxtest
