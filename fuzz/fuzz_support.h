// What the fuzz targets share: a quiet process (no console log, no desktop URL opener, its
// own scratch folder for persistent data) and content held in memory.
//
// Targets call QuietProcess() once, from their first input; everything here is for the
// fuzzing thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/content_source.h"

namespace pulsereel::fuzz {

// Silences the engine log (a fuzzer runs millions of inputs that each log a complaint;
// PULSEREEL_FUZZ_LOG=1 keeps it),
// makes OpenURL a no-op that succeeds, and points persistent data at a fresh folder of this
// process under the system's temporary folder.
void QuietProcess();
// This process's scratch folder (made by QuietProcess).
const std::filesystem::path& ScratchFolder();

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Content files held in memory: the input under test and nothing the disk could add.
class MemorySource final : public stage::ContentSource {
  public:
    explicit MemorySource(std::map<std::string, std::string> files) : files_(std::move(files)) {}

    std::string Describe() const override { return "fuzz input"; }
    bool Exists(const std::string& path) const override;
    std::string Read(const std::string& path) const override;
    std::vector<std::string> List() const override;

  private:
    std::map<std::string, std::string> files_;
};

}  // namespace pulsereel::fuzz
