// A drawing-test screen of 32 bits whose test runs in a fresh folder of its own, removed afterwards,
// so the files one test writes and reads never meet another's.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drawing/drawing_host.h"

namespace media_test {

class FolderScreenTest : public drawing_test::ScreenTest {
  protected:
    void SetUp() override {
        options.depth = 32;
        previous = std::filesystem::current_path();
        const std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        directory =
            std::filesystem::temp_directory_path() / ("tesmar_" + suite + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
        std::filesystem::current_path(directory);
        ScreenTest::SetUp();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(directory);
    }
    const std::vector<std::string>& Boxes() { return drawing_test::Host().BoxLog(); }
    std::filesystem::path directory, previous;
};

}  // namespace media_test
