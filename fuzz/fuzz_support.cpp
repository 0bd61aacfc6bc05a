/*
 * Gives the fuzz targets a quiet, isolated process and an in-memory content source. QuietProcess
 * does its setup on the first call only and must precede any use of ScratchFolder, whose path is
 * empty until then.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdlib>

#include "engine/content/content_error.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace pulsereel::fuzz {

namespace {
std::filesystem::path& Scratch() {
    static std::filesystem::path folder;
    return folder;
}
}  // namespace

void QuietProcess() {
    static const bool done = [] {
        // PULSEREEL_FUZZ_LOG=1 keeps the log, to see what one input does when replaying it.
        const char* keepLog = std::getenv("PULSEREEL_FUZZ_LOG");
        stage::Log::SetConsole(keepLog && std::string(keepLog) == "1");
        stage::Application::SetUrlOpener([](const std::string&) { return true; });
        Scratch() = std::filesystem::temp_directory_path() /
                    ("pulsereel-fuzz-" + std::to_string(::getpid()));
        // Process ids are reused, so a folder of the same name may remain from a run that died.
        std::filesystem::remove_all(Scratch());
        std::filesystem::create_directories(Scratch());
        stage::Application::SetPersistentDataPath(Scratch() / "persistent");
        // Registered after Scratch() was first called, so at exit the handler runs before the
        // static path is destroyed.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Scratch(), ignored);
        });
        return true;
    }();
    (void)done;
}

const std::filesystem::path& ScratchFolder() {
    return Scratch();
}

// Only the requested path is normalized; the map's keys are compared as they were given.
bool MemorySource::Exists(const std::string& path) const {
    return files_.count(stage::NormalizeContentPath(path)) > 0;
}

std::string MemorySource::Read(const std::string& path) const {
    auto found = files_.find(stage::NormalizeContentPath(path));
    // Throws the error type that the targets catch as an ordinary refusal.
    if (found == files_.end()) throw stage::ContentError(path, "not in the fuzz input");
    return found->second;
}

std::vector<std::string> MemorySource::List() const {
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : files_) paths.push_back(path);
    return paths;
}

}  // namespace pulsereel::fuzz
