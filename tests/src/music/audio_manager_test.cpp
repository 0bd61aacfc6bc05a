// The editor's music player: muted under the preview cover until both the song and the photos
// are ready (in either order), the newest song request wins, a failed load keeps the old song
// playing, publishes nothing and leaves no cover up, and local paths are files.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/audio/audio_clip.h"
#include "tests/src/slideshow/photo_and_music_fixture.h"

namespace photomusictest {
namespace {

class AudioManagerTest : public PhotoAndMusicTest {
  protected:
    bool SongLoaded() const { return !player->isLoading() && source->clip; }
    void LoadPhotos() {
        photos->SetImagesPath(Photo("grey.jpg"), {});
        ASSERT_TRUE(FramesUntil([&] { return photos->imageStatus == ImageStatus::Loaded; }));
    }
    std::string ClipName() const { return source->clip ? source->clip->name() : std::string(); }
};

TEST_F(AudioManagerTest, TheSongStaysMutedUnderTheCoverUntilThePhotosAreInToo) {
    // Song first: it plays, muted, under the cover, until the photos arrive.
    photos->imageStatus = ImageStatus::Loading;
    player->GetSelectedMusicPath(Song("first.wav"), false, {});
    ASSERT_TRUE(FramesUntil([&] { return SongLoaded(); }));
    Frames(3);
    EXPECT_EQ(player->audioState, AudioState::Loaded);
    EXPECT_TRUE(source->isPlaying()) << "the song plays even when asked not to";
    EXPECT_TRUE(source->mute);
    EXPECT_TRUE(ui->previewLoadingPanel->activeSelf());
    LoadPhotos();
    Frames(1);
    EXPECT_FALSE(source->mute);
    EXPECT_FALSE(ui->previewLoadingPanel->activeSelf());
    EXPECT_EQ(record->audioPath, (folder / "first.wav").string());
    EXPECT_EQ(record->selectionAudioClip.get(), source->clip.Get());

    // Photos first: the new song unmutes as soon as it is in.
    player->GetSelectedMusicPathFromAndroid(Song("second.mp3"));
    EXPECT_TRUE(source->mute) << "muted while it loads";
    ASSERT_TRUE(FramesUntil([&] { return SongLoaded() && !source->mute; }));
    EXPECT_EQ(record->audioPath, (folder / "second.mp3").string());
    EXPECT_TRUE(log.Contains("Selected Music path is "));
}

TEST_F(AudioManagerTest, TheLaterSongRequestWinsWhateverFinishesLast) {
    photos->imageStatus = ImageStatus::Loaded;
    const std::string slow = Song("slow.mp3", 40), quick = Song("quick.wav", 0.5);
    player->GetSelectedMusicPath(slow, true, {});
    player->GetSelectedMusicPath(quick, true, {});
    ASSERT_TRUE(FramesUntil([&] { return SongLoaded(); }));
    // Give the slow decode every chance to land afterwards.
    FramesFor(std::chrono::seconds(1));
    const double seconds = source->clip->length();
    EXPECT_NEAR(seconds, 0.5, 0.05) << "the quick song is the one on the source";
    EXPECT_EQ(record->audioPath, quick);
    EXPECT_EQ(record->selectionAudioClip.get(), source->clip.Get());
}

TEST_F(AudioManagerTest, AFailedLoadKeepsTheOldSongPlayingAndPublishesNothing) {
    photos->imageStatus = ImageStatus::Loaded;
    const std::string good = Song("good.wav");
    player->GetSelectedMusicPath(good, true, {});
    ASSERT_TRUE(FramesUntil([&] { return SongLoaded() && !source->mute; }));
    const stage::AudioClip* before = source->clip.Get();

    for (const std::string& bad :
         {(folder / "missing.mp3").string(), std::string(), Photo("grey.jpg")}) {
        SCOPED_TRACE(bad);
        player->GetSelectedMusicPathFromAndroid(bad);
        ASSERT_TRUE(FramesUntil([&] { return !player->isLoading(); }));
        Frames(2);
        EXPECT_EQ(source->clip.Get(), before);
        EXPECT_TRUE(source->isPlaying());
        EXPECT_FALSE(source->mute);
        EXPECT_FALSE(ui->previewLoadingPanel->activeSelf());
        EXPECT_FALSE(ui->loadingPanel->activeSelf()) << "no cover stays up for a failed song";
        EXPECT_EQ(record->audioPath, good) << "the failed path is not published";
        EXPECT_EQ(record->selectionAudioClip.get(), before);
    }
    EXPECT_TRUE(log.Contains("Found music path null.!"));
}

TEST_F(AudioManagerTest, AFailingShowRestartStillLeavesTheSongUnmutedAndPlaying) {
    // With the photos in, a loaded song restarts the show; there is no slideshow player here,
    // so the restart fails.
    LoadPhotos();
    player->isImageLoaded = true;
    player->GetSelectedMusicPath(Song("song.wav"), true, {});
    ASSERT_TRUE(FramesUntil([&] { return SongLoaded() && !source->mute; }));
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(player->audioState, AudioState::Loaded);
    EXPECT_TRUE(log.Contains("Found an error while loading LoadMusicFromGivenPath1()"));
}

TEST_F(AudioManagerTest, LocalPathsAreFilesEvenWithMarksThatAddressesWouldParse) {
    photos->imageStatus = ImageStatus::Loaded;
    const std::string odd = Song("my song #1 at 100% ?.wav");
    player->GetSelectedMusicPath(odd, true, {});
    ASSERT_TRUE(FramesUntil([&] { return SongLoaded(); }));
    EXPECT_EQ(record->audioPath, odd);

    // The default song is left alone by a restart request.
    record->audioPath.clear();
    player->CurrentAudioRestart();
    EXPECT_FALSE(player->isLoading());
    EXPECT_TRUE(log.Contains("Playing default music"));
}

// A song read from a file is analysed as it loads (into the analysis cache), and its analysis
// is published with it for the cuts on the beat; a song that fails to load publishes none.
TEST_F(AudioManagerTest, ASongFromAFileComesWithItsAnalysis) {
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    player->GetSelectedMusicPath(Song("tone.wav", 3), true, {});
    ASSERT_TRUE(FramesUntil([&] { return SongLoaded(); }));
    ASSERT_TRUE(record->songAnalysis);
    EXPECT_NEAR(record->songAnalysis->seconds, 3, 0.01);
    EXPECT_TRUE(std::filesystem::exists(folder / "cache"));
    const auto analysed = record->songAnalysis;

    player->GetSelectedMusicPath((folder / "missing.mp3").string(), true, {});
    ASSERT_TRUE(FramesUntil([&] { return !player->isLoading(); }));
    EXPECT_EQ(record->songAnalysis, analysed) << "the failed song publishes nothing";
    ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace photomusictest
