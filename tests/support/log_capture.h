// A fixture for the support tests: each test runs in a fresh working directory of its own, with the
// debug log reopened there, so a test can read exactly the lines it caused.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/support/debug_log.h"

class LogCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        directory = std::filesystem::temp_directory_path() /
                    ("tesmar_support_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(directory);
        DebugOutput.Open("debug.txt");
    }

    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(directory);
    }

    // Everything logged since the test began.
    std::string Logged() const { return ReadText(directory / "debug.txt"); }

    static std::string ReadText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void WriteText(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::filesystem::path directory;
    std::filesystem::path previous;
};
