// Sound files as content assets, and AudioSource.clip set by content path.
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_content.h"
#include "engine/content/asset_loaders.h"
#include "engine/content/content_error.h"
#include "engine/content/field_codecs.h"
#include "tests/engine/audio/tone_file_writer.h"

namespace {

// Encodes a half-second stereo tone in the given format and returns the file's bytes as a string,
// the form in which LoadAssetFromBytes takes content.
std::string ToneText(const std::string& extension) {
    audiotest::TempDir dir;
    const auto path = dir / ("tone." + extension);
    audiotest::WriteTone(path, {extension, 44100, 2, 0.5, 440, 0.5});
    auto bytes = audiotest::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

TEST(AudioContent, SoundFilesLoadAsClipsByExtension) {
    stage::RegisterAudioContent();  // already done at start-up; a second call is harmless
    for (const char* extension : {"mp3", "wav", "flac", "ogg", "m4a"}) {
        const std::string path = std::string("songs/default.") + extension;
        auto asset = stage::LoadAssetFromBytes(path, ToneText(extension), {});
        auto* clip = dynamic_cast<stage::AudioClip*>(asset.get());
        // An assertion rather than an expectation, because the lines below dereference the clip.
        ASSERT_NE(clip, nullptr) << path << " made a " << asset->TypeName();
        // The asset's name drops both the folder and the extension, while contentPath keeps the
        // whole path.
        EXPECT_EQ(clip->name(), "default");
        EXPECT_EQ(clip->contentPath(), path);
        EXPECT_NEAR(clip->length(), 0.5, 0.05) << path;
    }
}

TEST(AudioContent, AFileThatIsNotSoundIsAContentProblem) {
    try {
        stage::LoadAssetFromBytes("songs/broken.mp3", "this is not a song", {});
        // Reached only if nothing was thrown; an exception of another type escapes the handler and
        // fails the test as well.
        FAIL() << "a text file should not load as a clip";
    } catch (const stage::ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("songs/broken.mp3"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("not a readable audio file"), std::string::npos)
            << e.what();
    }
}

TEST(AudioContent, AClipFieldIsSetByContentPath) {
    const std::string song = ToneText("mp3");
    // The callback answers any path with the same MP3 bytes, so the field is resolved without a
    // content folder on disk.
    stage::ReadContext context("scenes/main.json", [&](const std::string& path) {
        return stage::LoadAssetFromBytes(path, song, {});
    });
    stage::Ref<stage::AudioClip> field;
    // The codec is looked up by runtime type and writes through an untyped pointer, so the typeid
    // must name exactly the type of the field passed in.
    stage::FieldCodecs::Global().Read(typeid(stage::Ref<stage::AudioClip>),
                                      stage::Json("songs/default.mp3"), &field, context);
    EXPECT_FALSE(context.HasProblems());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->contentPath(), "songs/default.mp3");
    ASSERT_EQ(context.dependencies().size(), 1u);  // the file being read keeps the clip alive
}

}  // namespace
