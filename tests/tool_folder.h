// Tests that run the built vyx tool in a fresh folder of their own.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vyxtest {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A fresh folder per test, named for the suite and the test, removed afterwards.
class ToolFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("vyx_" + std::string(info->test_suite_name()) + "_" + std::to_string(getpid()) + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs `vyx args` with standard input from `input` (none by default);
    // `shell` runs first in the same shell (limits, traps).
    ToolRun Run(const std::string& args, const std::string& shell = "", const std::string& input = "/dev/null") const {
        const std::string out = Path("stdout.txt"), err = Path("stderr.txt");
        const std::string command =
            shell + " " + std::string(VYX_TOOL_PATH) + " " + args + " >" + out + " 2>" + err + " <" + input;
        ToolRun run;
        const int status = std::system(command.c_str());
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = Slurp(out);
        run.err = Slurp(err);
        std::filesystem::remove(out);
        std::filesystem::remove(err);
        return run;
    }

    static std::string Slurp(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    // File names in a folder of the test's, sorted.
    std::vector<std::string> Entries(const std::string& sub = "") const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / sub)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir_;
};

}  // namespace vyxtest
