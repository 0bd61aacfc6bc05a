// AudioManager — the editor's music player: the song of the slideshow.
//
// It starts with the default song set in the scene and loads a chosen song from a local file
// (or a web address) that the user data or the host's music picker supplies, then plays it.
// The music stays muted under the preview's loading cover until both the song and the photos
// are ready. A song that loaded is published in ExportController (clip and path), so that the
// render scene records the same song. A song read from a file is analysed too (its beats,
// from the analysis cache, on a worker while it loads), for the cuts on the beat. Editor
// controls pause, resume, stop and mute it; the host sets where in the song the video starts.
//
// Newest wins: a song request made while an earlier one is loading supersedes it; the earlier
// load, whenever it finishes, writes nothing. A load that fails keeps the old song playing,
// publishes nothing, takes the cover down and unmutes, so the editor never hangs under it.
// Local paths are read as files, never parsed as addresses ("#", "%" and spaces are just
// characters of a file name). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/stage.h"
#include "src/shared/shared_types.h"

class AudioManager : public stage::Component {
    STAGE_COMPONENT(AudioManager, stage::Component)

  public:
    static inline stage::Ref<AudioManager> instance;

    stage::Ref<stage::AudioClip> audioClip;  // the current song; the scene sets the default
    stage::Ref<stage::AudioSource> audioSourceAndroid;
    bool isPlayDefaultAudio = true;
    AudioState audioState = AudioState::Loading;
    bool isImageLoaded = false;  // set by the user-data intake

    // A load request from the app itself (the intake). The song always plays once loaded;
    // `shoudlPlay` and `isAudioLoaded` change nothing, and the load reports to OnAudioLoaded.
    void GetSelectedMusicPath(const std::string& musicPath, bool shoudlPlay = true,
                              std::function<void()> isAudioLoaded = {});
    // Host message: the song picked in the host's music picker.
    void GetSelectedMusicPathFromAndroid(const std::string& musicPath);
    // Loads the last chosen song again; the default song is left as it is.
    void CurrentAudioRestart();
    // A song has loaded: with the photos in as well, the show restarts with it.
    void OnAudioLoaded();

    void PlayAudio();
    void StopAudio();
    void PauseAudio();
    void UnPauseAudio();
    void MuteAudio();
    void UnmuteAudio();
    void LoopEnable();
    void LoopDisable();
    // Host message: seconds into the song where the video starts it ("12.5"); the preview
    // restarts from there. A text that is no such number is logged and changes nothing.
    void SetSongStart(const std::string& seconds);

    // Whether a song request is still loading.
    bool isLoading() const { return loading_; }
    // Why the last song request failed to load; empty once a song loads or while one loads.
    const std::string& loadFailure() const { return loadFailure_; }

  protected:
    void Awake() override;
    void Start() override;

  private:
    void RequestSong(const std::string& path);
    stage::Task LoadMusicFromGivenPath(std::string path, std::uint64_t generation);
    // Every frame until both the song and the photos are ready: keeps the music muted under
    // the preview's loading cover, then takes the cover down and unmutes.
    stage::Task UnMuteWhenLoad();
    // What a load that failed leaves: the song that was there plays on, unmuted once the
    // photos are in, and no cover stays up for it.
    void KeepPlayingAfterFailedLoad();
    // The clip of `audioClip` as a shared handle for the record (the loaded song, or the
    // default song as the content loaded it).
    std::shared_ptr<stage::AudioClip> SharedClip() const;

    std::shared_ptr<stage::AudioClip> loadedClip_;  // owns the last song that loaded
    std::uint64_t loadGeneration_ = 0;
    bool loading_ = false;
    std::string loadFailure_;
};
