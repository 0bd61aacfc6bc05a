// The host plugin's call table as tests: every call the app makes, with its argument shape
// and result, run against any Java interop backend that plays the host (the host simulator,
// and the JNI backend with a Java stand-in of the plugin). One table, one set of checks.
//
// A backend's test instantiates the suite with a HostBackend whose `make` sets up its host:
// the plugin class "com.example.reel.AndroidPlugin", an activity, and the texts below as the
// answers of the calls that return one.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/java_interop.h"

namespace stage {
class Engine;
}

namespace stage::testing {

inline constexpr const char* kPluginClass = "com.example.reel.AndroidPlugin";
inline constexpr const char* kVideoFolder = "/sdcard/DCIM/Reels";
inline constexpr const char* kDefaultMusicPath = "/sdcard/Music/default.mp3";
inline constexpr const char* kBannerId = "ca-app-pub-3940256099942544/6300978111";
inline constexpr const char* kInterstitialId = "ca-app-pub-3940256099942544/1033173712";

// A backend playing the host, as the table's checks see it.
class HostUnderTest {
  public:
    virtual ~HostUnderTest() = default;
    virtual JavaInterop& java() = 0;
    // The plugin's calls since the last take, each "name(arguments)" as DescribeJavaArguments
    // writes them, with " [ui]" when the call was made on the UI thread.
    virtual std::vector<std::string> TakeCalls() = 0;
    // Returns once everything posted to the UI thread so far has run.
    virtual void WaitForUiThread() = 0;
};

struct HostBackend {
    const char* name;
    std::function<std::unique_ptr<HostUnderTest>(Engine&)> make;
};

class HostCallTable : public ::testing::TestWithParam<HostBackend> {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<Engine> engine;
    std::unique_ptr<HostUnderTest> host;
    JavaObject pluginClass;
    JavaObject activity;
    JavaObject plugin;
};

// For INSTANTIATE_TEST_SUITE_P's name generator.
std::string HostBackendName(const ::testing::TestParamInfo<HostBackend>& info);

}  // namespace stage::testing
