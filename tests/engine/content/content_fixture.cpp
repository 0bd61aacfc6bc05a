/*
 * Gives the content tests real files to load. A folder with a unique name is made on construction,
 * Write fills it, the database reads it through a DirectorySource, and destruction deletes it. The
 * folder is declared before the database, whose source needs its path, and after the engine.
 */
#include "tests/engine/content/content_fixture.h"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace stage::testing {

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the X's in place, so the buffer must be writable.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pulsereel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // With an error code, a failed removal cannot throw from the destructor.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::filesystem::path ScratchFolder::Write(const std::string& relative,
                                           const std::string& text) const {
    std::filesystem::path full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    // The temporary stream closes here, before the path is returned.
    std::ofstream(full, std::ios::binary) << text;
    return full;
}

ContentTest::ContentTest()
    : engine(std::make_unique<FixedClock>(kFrame), EngineOptions{2}),
      database(std::make_shared<DirectorySource>(folder.path())) {}

std::string ContentTest::LoadError(const std::string& path) {
    try {
        database.Load(path);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace stage::testing

namespace stage::testing {

void ContentTest::FramesUntilDone(const AsyncOperation& operation) {
    // Returning does not prove the operation finished.
    for (int i = 0; i < 10000 && !operation.isDone(); ++i) {
        Frames(1);
        if (!operation.isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace stage::testing
