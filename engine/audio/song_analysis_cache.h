// stage — song analyses kept on disk, one per song file's content, so a song is analysed once
// and the preview and the export (in any process) read the same beats.
//
// An entry is named by a hash of the file's bytes (FNV-1a, 64 bits) and holds the analysis as
// JSON together with the file's size and the analysis version; a file whose bytes change gets
// another name, so a stale entry is never read, and an entry that does not read back (torn,
// another version, another size) is analysed again and replaced. Entries are written to a
// temporary name and renamed, so a reader never sees half an entry.
//
// Thread: any; two threads may analyse the same song at once, and the last rename wins with
// an equal entry. LoadAsync runs on the engine's worker pool and completes on the main thread.
#pragma once

#include <filesystem>
#include <string>

#include "engine/audio/song_analysis.h"
#include "engine/core/async_operation.h"

namespace stage {

struct CachedSongAnalysis {
    SongAnalysis analysis;
    bool reused = false;  // read from the cache rather than analysed now
};

class SongAnalysisCache {
  public:
    // Bump when the analysis gives other beats for the same file.
    static constexpr int kVersion = 3;

    explicit SongAnalysisCache(std::filesystem::path folder);
    // "song-analysis" in the user's cache folder (XDG_CACHE_HOME, or ~/.cache) under the
    // product's name; the application's scratch folder when there is none.
    static std::filesystem::path DefaultFolder();

    const std::filesystem::path& folder() const { return folder_; }
    // The entry file the song at `path` has now (reads the file to hash it).
    std::filesystem::path EntryFor(const std::string& path) const;

    // The analysis of the song at `path`, from the cache or made now and stored. Throws
    // AudioDecodeError when the song cannot be decoded; a cache folder that cannot be written
    // only costs the next run the analysis again (logged as a warning).
    CachedSongAnalysis Get(const std::string& path, AsyncOperation* operation = nullptr) const;

    // Get() with DefaultFolder() on the worker pool. Needs a running Engine.
    static AsyncResult<SongAnalysis> LoadAsync(std::string path);

  private:
    std::filesystem::path folder_;
};

}  // namespace stage
