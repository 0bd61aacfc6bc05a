// The player as the host app: the user data it is given sets up the editor's preview as the
// host's message would (photos, canvas shape, transition and particle object by id); the user
// data and web catalogue files must be readable, or it stops before running with a message
// naming the option and the file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

TEST(CatalogueFeedTest, UserDataFromAFileSetsUpThePreview) {
    const fs::path scratch =
        fs::temp_directory_path() / ("catalogue-user-data-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const std::string sample = std::string(PULSEREEL_SOURCE_DIR) + "/content/sample/";
    const std::string userData = (scratch / "user.json").string();
    std::ofstream(userData) << R"({"song": ")" << sample
                            << R"(songs/speeditup.ogg", "imagepath": ")" << sample
                            << "photos/storm.jpg?" << sample << "photos/garden.jpg"
                            << R"(", "canvasMode": "S", "particleId": 3, "transitionId": 8,)"
                            << R"( "BGParticle": ""})";
    pulsereeltest::PlayerRun run = pulsereeltest::RunPlayer(
        PULSEREEL_PLAYER,
        {"--scene", "MainMenu", "--user-data", userData, "--headless", "--frames", "300", "--size",
         "270x480", "--content", std::string(PULSEREEL_SOURCE_DIR) + "/content"},
        scratch);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The intake's loads (photos, the transition's template, the song) run on workers in wall
    // time while the fixed clock runs as fast as the machine draws: 300 frames (a few seconds
    // here) leave them room.
    const std::string songHandedOver = "Music Path: " + sample + "songs/speeditup.ogg";
    for (const std::string& expected :
         {std::string("OnLoadUserData is {"), std::string("Enabling Canvas : S"),
          std::string("Transition ID - 8"), songHandedOver,
          std::string("Audio has been loaded.!")}) {
        EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\n" << run.err;
    }
    // The particle object's id is one of the built-in row's.
    EXPECT_EQ(run.err.find("Not found particle as per given id"), std::string::npos) << run.err;
    fs::remove_all(scratch);
}

}  // namespace
