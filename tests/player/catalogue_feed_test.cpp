// The player as the host app: the user data and web catalogue files it is given must be
// readable, or it stops before running with a message naming the option and the file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/player_run.h"

namespace {

namespace fs = std::filesystem;

TEST(CatalogueFeedTest, AFileThatCannotBeReadIsRefusedWithItsOption) {
    const fs::path scratch =
        fs::temp_directory_path() / ("catalogue-feed-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    for (const char* option : {"--user-data", "--particle-catalogue", "--transition-catalogue"}) {
        const std::string missing = (scratch / "missing.json").string();
        pulsereeltest::PlayerRun run = pulsereeltest::RunPlayer(
            PULSEREEL_PLAYER,
            {"--scene", "MainMenu", option, missing, "--headless", "--frames", "1", "--content",
             std::string(PULSEREEL_SOURCE_DIR) + "/content"},
            scratch);
        EXPECT_EQ(run.exitCode, 2) << option;
        EXPECT_NE(run.err.find(std::string(option) + " " + missing + ": cannot be read"),
                  std::string::npos)
            << run.err;
    }
    fs::remove_all(scratch);
}

}  // namespace
