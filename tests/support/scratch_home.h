// Test support: a scratch folder of the running test's own, with a home folder inside it that
// the player's stored settings and videos go to (HOME and XDG_DATA_HOME point there while it
// lives). Removed with everything in it when it goes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pulsereeltest {

class ScratchHome {
  public:
    explicit ScratchHome(const std::string& prefix)
        : path_(std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_ / "home");
        ::setenv("HOME", (path_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path_ / "home" / "data").c_str(), 1);
    }
    ~ScratchHome() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::filesystem::path operator/(const char* name) const { return path_ / name; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace pulsereeltest
