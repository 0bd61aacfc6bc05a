// Application facts: folders, frame rate, quit, and opening URLs without a shell.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/stage.h"
#include "engine/platform/application.h"

namespace stage {
namespace {

class Quitter : public Component {
    STAGE_COMPONENT(Quitter, Component)
  protected:
    // Each Update asks again, so the engine has its request from the first frame in which this
    // component updates.
    void Update() override { Application::Quit(); }
};
STAGE_REGISTER(Quitter) {}

class ApplicationTest : public ::testing::Test {
  protected:
    // The environment and Application's settings belong to the whole process, so the constructor
    // keeps the old PATH and XDG_DATA_HOME and the destructor puts them back for the next test.
    ApplicationTest() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pulsereel-app-XXXXXX").string();
        // mkdtemp writes the unique name over the six X's in place, so it needs the string's own
        // writable buffer.
        folder = mkdtemp(pattern.data());
        const char* path = std::getenv("PATH");
        // getenv gives null for an unset variable, and a std::string must not be built from null.
        savedPath = path ? path : "";
        const char* xdg = std::getenv("XDG_DATA_HOME");
        savedXdg = xdg ? xdg : "";
    }
    ~ApplicationTest() override {
        setenv("PATH", savedPath.c_str(), 1);
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
        Application::SetPersistentDataPath({});
        Application::SetPlatform(RuntimePlatform::Desktop);
        Application::SetUrlOpener({});
        std::error_code error;
        // With an error_code a failed removal is ignored; the throwing overload would end the
        // process from a destructor.
        std::filesystem::remove_all(folder, error);
    }

    std::filesystem::path folder;
    std::string savedPath;
    std::string savedXdg;
};

TEST_F(ApplicationTest, PersistentDataFollowsXdgUnlessSet) {
    setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    Application::SetIdentity({"com.example.reel", "2.3.4", "Reel Maker", "Example"});
    EXPECT_EQ(Application::persistentDataPath(), folder / "xdg" / "Reel Maker");
    // The test itself made only the outer folder, so Application must have created both levels
    // below it.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "xdg" / "Reel Maker"));
    Application::SetPersistentDataPath(folder / "chosen");
    // XDG_DATA_HOME is still set here: an explicit path wins over it.
    EXPECT_EQ(Application::persistentDataPath(), folder / "chosen");
    EXPECT_TRUE(std::filesystem::is_directory(Application::temporaryCachePath()));
    EXPECT_EQ(Application::temporaryCachePath().filename(), "com.example.reel");
    EXPECT_EQ(Application::version(), "2.3.4");
    // The destructor does not reset the identity, so the test does it here.
    Application::SetIdentity({});
}

TEST_F(ApplicationTest, PlatformFrameRateAndSleep) {
    EXPECT_EQ(Application::platform(), RuntimePlatform::Desktop);
    Application::SetPlatform(RuntimePlatform::Android);
    EXPECT_TRUE(Application::isAndroid());
    Application::SetTargetFrameRate(30);
    EXPECT_EQ(Application::targetFrameRate(), 30);
    Application::SetTargetFrameRate(0);
    // A rate of 0 is not kept as given: it reads back as -1, while 30 reads back as 30.
    EXPECT_EQ(Application::targetFrameRate(), -1);
    Application::SetSleepTimeout(SleepTimeout::NeverSleep);
    EXPECT_EQ(Application::sleepTimeout(), -1);
}

TEST_F(ApplicationTest, QuitStopsTheRunningEngine) {
    Engine engine(std::make_unique<FixedClock>(1.0 / 30.0), EngineOptions{1});
    GameObject::Create("q").AddComponent<Quitter>();
    engine.Run(100);
    // 100 is the limit given to Run, so a lower count shows that the quit ended the loop.
    EXPECT_LT(engine.time().frameCount, 100);
    EXPECT_TRUE(Application::quitRequested());
}

TEST_F(ApplicationTest, WithoutAnOpenerOpenUrlOnlyLogs) {
    // This folder is never created, so a search of PATH finds no opener.
    setenv("PATH", (folder / "empty").c_str(), 1);
    LogCapture log;
    EXPECT_FALSE(Application::OpenURL("https://example.com/store"));
    EXPECT_TRUE(log.Contains("no URL opener")) << log.Text();
}

TEST_F(ApplicationTest, TheOpenerGetsTheUrlAsOneArgumentWithoutAShell) {
    // A stand-in opener that records its arguments one per line.
    std::filesystem::path bin = folder / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::path record = folder / "opened.txt";
    std::filesystem::path script = bin / "xdg-open";
    // The script writes to a .part file and renames it at the end, so once the record exists it is
    // complete.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                          << record.string() << ".part'; done\nmv '" << record.string()
                          << ".part' '" << record.string() << "'\n";
    chmod(script.c_str(), 0755);
    // The script's folder comes first to win over an installed xdg-open; the system folders stay
    // because the script needs mv.
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);

    // A shell would split this URL at the space and run the touch, giving several lines or a file
    // named pwned.
    const std::string url = "https://example.com/a?b=1&c=$(touch pwned);`id` 'q'";
    ASSERT_TRUE(Application::OpenURL(url));
    // The script may still be running when OpenURL returns; this waits at most 500 times 10 ms,
    // about 5 seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), url + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(ApplicationTest, AHostCanReplaceTheOpener) {
    std::string seen;
    Application::SetUrlOpener([&](const std::string& url) {
        seen = url;
        return true;
    });
    EXPECT_TRUE(Application::OpenURL("market://details?id=x"));
    EXPECT_EQ(seen, "market://details?id=x");
    EXPECT_FALSE(Application::OpenURL(""));
}

}  // namespace
}  // namespace stage
