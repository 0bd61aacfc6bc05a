/*
 * Connects sound files to the content layer, so that a path with a known extension loads as a
 * streamed clip and scene fields can refer to clips. One loader serves all the extensions, and the
 * static at the end triggers the registration.
 */
#include "engine/audio/audio_content.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_decoder.h"
#include "engine/content/asset_loaders.h"
#include "engine/content/field_codecs.h"

namespace stage {

void RegisterAudioContent() {
    static std::once_flag once;
    std::call_once(once, [] {
        FieldCodecs::Global().RegisterAssetRef<AudioClip>("AudioClip");
        auto load = [](const AssetLoadRequest& request) -> std::shared_ptr<Asset> {
            const auto* first = reinterpret_cast<const std::uint8_t*>(request.bytes.data());
            // The clip streams from its own copy of the file's bytes.
            auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
                first, first + request.bytes.size());
            // Only decode errors become content problems with a null asset; other exceptions pass
            // through to the caller.
            try {
                auto clip = AudioDecoder::OpenMemory(std::move(bytes), request.path);
                // The asset is named by its stem, "default" for "assets/songs/default.mp3", while
                // the stream bytes keep the full path for log messages.
                clip->SetName(std::filesystem::path(request.path).stem().string());
                return clip;
            } catch (const AudioDecodeError& e) {
                request.context.Problem(e.what());
                return nullptr;
            }
        };
        for (const char* extension :
             {".mp3", ".wav", ".ogg", ".oga", ".opus", ".m4a", ".aac", ".flac"}) {
            AssetLoaders::Global().RegisterExtension(extension, load);
        }
    });
}

namespace {
// The comma expression exists only to run the registration during static initialisation; its value
// is not used.
[[maybe_unused]] const bool registered = (RegisterAudioContent(), true);
}  // namespace

}  // namespace stage
