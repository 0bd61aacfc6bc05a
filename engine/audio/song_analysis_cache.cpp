/*
 * Turns a song's path into its analysis, doing the slow decoding and beat tracking only when no
 * usable entry is on disk. Get hashes the file into a FileKey, which both names the entry and
 * vouches for it: ReadEntry either returns a complete analysis or reports a miss, and a miss leads
 * through AnalyseSong to WriteEntry. The cache object holds just its folder, so callers meet only
 * in the file system, where a rename publishes each finished entry.
 */
#include "engine/audio/song_analysis_cache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include <unistd.h>

#include "engine/audio/audio_decoder.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace stage {
namespace fs = std::filesystem;
namespace {

// The hash names the entry and the size is stored inside it, so two songs of different lengths
// whose hashes collide are still told apart.
struct FileKey {
    std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a's offset basis
    std::uint64_t size = 0;
};

// Throws AudioDecodeError for a file that cannot be read, as the decoder would.
FileKey KeyOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AudioDecodeError(path + ": cannot be read");
    FileKey key;
    std::vector<char> block(1 << 16);
    // The last read comes up short and fails the stream, but gcount still reports its bytes: a
    // 100000-byte file is hashed as 65536 and then 34464.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto count = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i < count; ++i) {
            // Without the cast, a byte of 0x80 or more would sign-extend where char is signed and
            // flip the hash's upper bits too.
            key.hash ^= static_cast<unsigned char>(block[i]);
            key.hash *= 0x100000001b3ull;
        }
        key.size += count;
    }
    return key;
}

std::string EntryName(const FileKey& key) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.json", static_cast<unsigned long long>(key.hash));
    return name;
}

nlohmann::json ToJson(const SongAnalysis& analysis, const FileKey& key) {
    nlohmann::json beats = nlohmann::json::array();
    // Each beat is a [seconds, strength] pair that ReadEntry takes back by position, so the order
    // must match there.
    for (const SongBeat& beat : analysis.beats) beats.push_back({beat.seconds, beat.strength});
    return {{"version", SongAnalysisCache::kVersion},
            {"size", key.size},
            {"seconds", analysis.seconds},
            {"tempo", analysis.tempo},
            {"beats", beats}};
}

// The stored analysis, or none when the entry is missing, torn or not this version's.
std::optional<SongAnalysis> ReadEntry(const fs::path& file, const FileKey& key) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    try {
        const nlohmann::json json = nlohmann::json::parse(in);
        // A missing key or a wrong type throws here and below, and the catch turns it into a miss.
        if (json.at("version").get<int>() != SongAnalysisCache::kVersion ||
            json.at("size").get<std::uint64_t>() != key.size)
            return std::nullopt;
        SongAnalysis analysis;
        analysis.seconds = json.at("seconds").get<double>();
        analysis.tempo = json.at("tempo").get<double>();
        for (const nlohmann::json& beat : json.at("beats"))
            analysis.beats.push_back({beat.at(0).get<double>(), beat.at(1).get<float>()});
        return analysis;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void WriteEntry(const fs::path& folder, const fs::path& file, const SongAnalysis& analysis,
                const FileKey& key) {
    std::error_code error;
    // A failure here is not checked, since the stream below then fails to open and reports it.
    fs::create_directories(folder, error);
    // A name of this process's and thread's own, so two writers never share a temporary file.
    const fs::path temporary =
        file.string() + ".tmp" + std::to_string(::getpid()) + "-" +
        std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ToJson(analysis, key).dump();
        // Flushing brings out a failed open or a full disk before the rename can publish a partial
        // entry.
        if (!out.flush()) {
            fs::remove(temporary, error);
            Log::Warning("song analysis: cannot write " + file.string());
            return;
        }
    }
    // Both names are in one folder, so this replaces an older entry in one step.
    fs::rename(temporary, file, error);
    if (error) {
        fs::remove(temporary, error);
        Log::Warning("song analysis: cannot store " + file.string());
    }
}

}  // namespace

SongAnalysisCache::SongAnalysisCache(fs::path folder) : folder_(std::move(folder)) {}

fs::path SongAnalysisCache::DefaultFolder() {
    fs::path base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".cache";
    if (base.empty()) return Application::temporaryCachePath() / "song-analysis";
    return base / Application::productName() / "song-analysis";
}

fs::path SongAnalysisCache::EntryFor(const std::string& path) const {
    return folder_ / EntryName(KeyOf(path));
}

CachedSongAnalysis SongAnalysisCache::Get(const std::string& path,
                                          AsyncOperation* operation) const {
    const FileKey key = KeyOf(path);
    const fs::path file = folder_ / EntryName(key);
    if (std::optional<SongAnalysis> stored = ReadEntry(file, key))
        return {std::move(*stored), true};
    const std::shared_ptr<AudioClip> clip = AudioDecoder::OpenFile(path);
    // A cancelled or failed analysis throws here, so nothing is stored for it.
    CachedSongAnalysis made{AnalyseSong(*clip, operation), false};
    WriteEntry(folder_, file, made.analysis, key);
    return made;
}

AsyncResult<SongAnalysis> SongAnalysisCache::LoadAsync(std::string path) {
    return Engine::Current().workers().Run([path = std::move(path)](AsyncOperation& operation) {
        return SongAnalysisCache(DefaultFolder()).Get(path, &operation).analysis;
    });
}

}  // namespace stage
