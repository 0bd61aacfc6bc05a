// Test helper: writes small sound files with FFmpeg's encoders (libmp3lame for MP3, PCM for
// WAV, FLAC), so the audio tests need no committed fixtures. Also a temporary folder that
// removes itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace audiotest {

struct ToneSpec {
    std::string extension = "mp3";  // "mp3", "wav", "flac", "ogg" (Vorbis), "m4a" (AAC)
    int sampleRate = 44100;
    int channels = 2;
    double seconds = 1.0;
    double frequency = 440.0;
    double amplitude = 0.5;
};

// Writes a sine tone to `path`; throws std::runtime_error with FFmpeg's reason on failure.
void WriteTone(const std::filesystem::path& path, const ToneSpec& spec);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace audiotest
