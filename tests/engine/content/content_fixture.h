// Test support for the content module: an engine on a fixed clock, a log capture, and a
// scratch folder of content files with its own asset database.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/asset_database.h"
#include "engine/core/stage.h"

namespace stage::testing {

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& path() const { return path_; }
    // Writes `text` to `relative` (folders are made as needed) and returns the full path.
    std::filesystem::path Write(const std::string& relative, const std::string& text) const;

  private:
    std::filesystem::path path_;
};

class ContentTest : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 30.0;

    ContentTest();
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }
    // Runs frames until `operation` is done; workers need real time, so frames are spaced a
    // millisecond apart, for at most ten seconds.
    void FramesUntilDone(const AsyncOperation& operation);
    // The error message of loading `path` from the scratch folder, or "" when it loads.
    std::string LoadError(const std::string& path);

    LogCapture log;
    Engine engine;
    ScratchFolder folder;
    AssetDatabase database;
};

}  // namespace stage::testing
