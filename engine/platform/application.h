// stage — application facts: which platform, which app, where its folders are, how it runs.
//
// The facts are process-wide. The player sets the identity (id, version, product name) at
// start-up; whoever plays the host app on the desktop (a run with the host simulator, a test)
// sets the platform to Android, so that the app's Android-only paths run. The persistent data
// folder is where stored settings and downloads live: on the desktop $XDG_DATA_HOME/<product name>
// (~/.local/share/<product name>), unless set.
//
// OpenURL starts the desktop's opener (xdg-open) directly, never through a shell, so a URL
// cannot smuggle a command in; on a machine without an opener it only logs.
//
// Main thread, except that reading the facts is safe from any thread once start-up is over.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace stage {

enum class RuntimePlatform { Desktop, Android };

struct ApplicationIdentity {
    std::string identifier = "com.pulsereel.player";
    std::string version = "0.1.0";
    std::string productName = "Pulsereel";
    std::string companyName = "Pulsereel";
};

// How long the screen may stay on without input: a number of seconds, or one of these.
enum class SleepTimeout { NeverSleep = -1, SystemSetting = -2 };

class Application {
  public:
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform platform);
    static bool isAndroid() { return platform() == RuntimePlatform::Android; }

    static const ApplicationIdentity& identity();
    static void SetIdentity(ApplicationIdentity identity);
    static const std::string& identifier() { return identity().identifier; }
    static const std::string& version() { return identity().version; }
    static const std::string& productName() { return identity().productName; }

    // The application's own read-only data: its content folder.
    static std::filesystem::path dataPath();
    static void SetDataPath(std::filesystem::path path);
    // Data that outlives a run (made on first use).
    static std::filesystem::path persistentDataPath();
    static void SetPersistentDataPath(std::filesystem::path path);
    // Scratch files (made on first use).
    static std::filesystem::path temporaryCachePath();

    // Frames per second the player aims at; -1 is the platform's default.
    static int targetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);

    // Screen sleep: seconds, or a SleepTimeout value.
    static int sleepTimeout();
    static void SetSleepTimeout(int seconds);
    static void SetSleepTimeout(SleepTimeout timeout) {
        SetSleepTimeout(static_cast<int>(timeout));
    }

    // Asks the running engine to stop after the current frame.
    static void Quit();
    static bool quitRequested();

    // Opens `url` with the desktop's opener. Returns false (and logs) when there is none or
    // it could not be started. A host may replace the opener (the Android simulator does).
    static bool OpenURL(const std::string& url);
    using UrlOpener = std::function<bool(const std::string& url)>;
    static void SetUrlOpener(UrlOpener opener);
};

}  // namespace stage
