/*
 * Carries a song request from its path to playback. The request methods meet in RequestSong, which
 * numbers the request and starts LoadMusicFromGivenPath; that coroutine silences the source, waits
 * for the clip and its beats, and gives up if a newer number has been issued. A clip that loads
 * goes to the source first, then to the ExportController record, and only then does the show
 * restart. A second coroutine, UnMuteWhenLoad, watches audioState and the photo status frame by
 * frame and decides when the music is heard. Start has to find a live ExportController.
 */
#include "src/music/audio_manager.h"

#include <charconv>
#include <exception>
#include <utility>

#include "engine/audio/song_analysis_cache.h"
#include "engine/content/asset_database.h"
#include "engine/core/log_excerpt.h"
#include "engine/web/web_request.h"
#include "src/editor/ui_manager.h"
#include "src/export/export_controller.h"
#include "src/export/export_record.h"
#include "src/shared/logger_helper.h"
#include "src/shared/utility.h"
#include "src/slideshow/image_controller.h"
#include "src/slideshow/transition_manager_optimized.h"

STAGE_REGISTER(AudioManager) {
    type.Field("audioClip", &AudioManager::audioClip)
        .Field("audioSourceAndroid", &AudioManager::audioSourceAndroid)
        .Field("isPlayDefaultAudio", &AudioManager::isPlayDefaultAudio)
        .Field("audioState", &AudioManager::audioState)
        .Field("isImageLoaded", &AudioManager::isImageLoaded)
        .Operation("GetSelectedMusicPathFromAndroid",
                   &AudioManager::GetSelectedMusicPathFromAndroid)
        .Operation("CurrentAudioRestart", &AudioManager::CurrentAudioRestart)
        .Operation("OnAudioLoaded", &AudioManager::OnAudioLoaded)
        .Operation("PlayAudio", &AudioManager::PlayAudio)
        .Operation("StopAudio", &AudioManager::StopAudio)
        .Operation("PauseAudio", &AudioManager::PauseAudio)
        .Operation("UnPauseAudio", &AudioManager::UnPauseAudio)
        .Operation("MuteAudio", &AudioManager::MuteAudio)
        .Operation("UnmuteAudio", &AudioManager::UnmuteAudio)
        .Operation("LoopEnable", &AudioManager::LoopEnable)
        .Operation("LoopDisable", &AudioManager::LoopDisable)
        .Operation("SetSongStart", &AudioManager::SetSongStart);
}

namespace {

// The photos count as ready when there is no photo loader to wait for.
bool PhotosReady() {
    ImageController* photos = ImageController::instance.Get();
    return !photos || photos->imageStatus == ImageStatus::Loaded;
}

void SetCover(bool shown) {
    if (UIManager* ui = UIManager::instance.Get()) {
        if (stage::GameObject* cover = ui->previewLoadingPanel.Get()) cover->SetActive(shown);
    }
}

}  // namespace

void AudioManager::Awake() {
    // The first live instance stays registered; a later copy does not replace it.
    if (!instance) instance = *this;
}

void AudioManager::Start() {
    ExportController& record = *ExportController::instance;
    // The record begins with the default song's clip and an empty path. CurrentAudioRestart reads
    // that empty path as "no song was chosen", so the two must stay in step.
    record.selectionAudioClip = SharedClip();
    if (!record.audioPath.empty()) record.audioPath.clear();
}

std::shared_ptr<stage::AudioClip> AudioManager::SharedClip() const {
    stage::AudioClip* clip = audioClip.Get();
    if (!clip) return nullptr;
    // The shared handle that already owns the clip is returned. Building a new shared_ptr from the
    // raw pointer would give the clip a second owner count and delete it twice.
    if (loadedClip_.get() == clip) return loadedClip_;
    // The default song is content: the database hands out the clip it already holds.
    if (!clip->contentPath().empty())
        return stage::AssetDatabase::Main().Load<stage::AudioClip>(clip->contentPath());
    // A clip that is neither the last loaded song nor content has no owner known here, so the
    // caller gets null.
    return nullptr;
}

void AudioManager::GetSelectedMusicPath(const std::string& musicPath, bool shoudlPlay,
                                        std::function<void()> isAudioLoaded) {
    if (UIManager* ui = UIManager::instance.Get()) ui->ShowLoadingPanel();
    Utility::SetTimeScaleTo1();
    LoggerHelper::Print("GetSelectedMusicPath() music path is : " + stage::LogExcerpt(musicPath));
    RequestSong(musicPath);
}

void AudioManager::GetSelectedMusicPathFromAndroid(const std::string& musicPath) {
    Utility::SetTimeScaleTo1();
    LoggerHelper::Print("Selected Music path is " + stage::LogExcerpt(musicPath));
    if (musicPath.empty()) LoggerHelper::Print("Found music path null.!");
    RequestSong(musicPath);
}

void AudioManager::RequestSong(const std::string& path) {
    isPlayDefaultAudio = false;
    // Each request carries its own number while the member moves on. If request 1 is still loading
    // when request 2 starts, the member is 2, so request 1 sees 1 != 2 on resuming and writes
    // nothing.
    StartTask(LoadMusicFromGivenPath(path, ++loadGeneration_));
}

void AudioManager::CurrentAudioRestart() {
    const std::string& path = ExportController::instance->audioPath;
    if (path.empty()) {
        LoggerHelper::Print("Playing default music");
        return;
    }
    LoggerHelper::Print("Playing last selected audio, Path is :- " + stage::LogExcerpt(path));
    // The copy detaches the path from the record's audioPath, a field that a finished load
    // overwrites.
    GetSelectedMusicPath(std::string(path), true, {});
}

void AudioManager::OnAudioLoaded() {
    // With the photos not yet in, the show is not restarted from here.
    if (!isImageLoaded) return;
    LoggerHelper::Print("Audio has been loaded now again playing Slideshow");
    TransitionManagerOptimized::instance->StartAnimation();
}

// The path is taken by value because the coroutine outlives the call that started it; a reference
// could dangle after the first co_await.
stage::Task AudioManager::LoadMusicFromGivenPath(std::string path, std::uint64_t generation) {
    // Going back to Loading also holds an UnMuteWhenLoad left waiting by an earlier song: it
    // cannot unmute until this request ends.
    audioState = AudioState::Loading;
    loading_ = true;
    loadFailure_.clear();
    MuteAudio();
    StopAudio();
    if (UIManager* ui = UIManager::instance.Get()) {
        ui->ShowLoadingPanel();
        if (stage::GameObject* replay = ui->replayPanel.Get()) replay->SetActive(false);
    }
    stage::Log::Info("Music Path: " + stage::LogExcerpt(path));

    // A web address goes through a web request; a local path is read as the file it names.
    std::shared_ptr<stage::AudioClip> clip;
    // Stays null for a web address or when the beats fail. The null is published too, so the
    // previous song's beats never remain beside a new clip.
    std::shared_ptr<const stage::SongAnalysis> analysis;
    std::string failure;
    if (Utility::IsWebUrl(path)) {
        stage::WebRequest request = stage::WebRequest::GetAudioClip(path);
        co_await request.operation();
        if (request.result() == stage::WebRequestResult::Success) {
            clip = request.audioClip();
        } else {
            failure = request.error();
        }
        // The clip or the error has been taken out by now, so the request is released on both
        // outcomes.
        request.Release();
    } else if (path.empty()) {
        failure = "no song path was given";
    } else {
        // Both loads are started before either is awaited, so the beats need not wait for the clip
        // to finish.
        auto load = stage::AudioClip::LoadAsync(path);
        auto beats = stage::SongAnalysisCache::LoadAsync(path);
        co_await load;
        co_await beats;
        if (load.failed()) {
            failure = load.error();
        } else {
            clip = load.result();
        }
        // Without its beats the song still plays; the cuts stay even.
        if (beats.failed())
            stage::Log::Warning("music player: " + stage::LogExcerpt(path) +
                                ": no beats: " + beats.error());
        else
            analysis = std::make_shared<const stage::SongAnalysis>(beats.result());
    }
    // A newer request took over while this one loaded: it decides what plays.
    if (generation != loadGeneration_) co_return;
    // Only the newest request gets this far. A superseded one leaves loading_ true, since its
    // successor is still to report.
    loading_ = false;
    if (!clip) {
        stage::Log::Warning("music player: " + stage::LogExcerpt(path) + ": " + failure);
        loadFailure_ = failure;
        KeepPlayingAfterFailedLoad();
        co_return;
    }

    // loadedClip_ and audioClip must name the same clip, or SharedClip would not recognise the
    // song as the loaded one.
    loadedClip_ = clip;
    audioClip = clip;
    stage::AudioSource& source = *audioSourceAndroid;
    LoggerHelper::Print("Audio has been loaded.!");
    source.SetClip(clip);
    // Must be set on success and on failure alike: UnMuteWhenLoad loops, muting every frame, until
    // it sees Loaded.
    audioState = AudioState::Loaded;
    StartTask(UnMuteWhenLoad());
    source.Play();
    ExportController& record = *ExportController::instance;
    // The record gets clip, path and beats together before OnAudioLoaded, so whatever the restart
    // reads there belongs to the new song.
    record.selectionAudioClip = clip;
    record.audioPath = path;
    record.songAnalysis = analysis;
    // Restarting the show comes last: should it fail, the song still plays and unmutes.
    try {
        OnAudioLoaded();
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error while loading LoadMusicFromGivenPath1()") +
                            e.what());
    }
}

void AudioManager::KeepPlayingAfterFailedLoad() {
    // Loaded here means that nothing is pending, not that the request succeeded; loadFailure_
    // holds the reason it failed.
    audioState = AudioState::Loaded;
    if (stage::AudioSource* source = audioSourceAndroid.Get()) {
        // The load stopped the source at its start, so the old song has to be played again.
        // Without a clip there is nothing to resume.
        if (source->clip) source->Play();
    }
    StartTask(UnMuteWhenLoad());
    // Photos that are still loading take the loading panel down themselves when they finish.
    ImageController* photos = ImageController::instance.Get();
    if (!(photos && photos->isLoading())) {
        if (UIManager* ui = UIManager::instance.Get()) ui->HideLoadingPanel();
    }
}

// Several of these can wait at once, one for each load that ended before the photos were in; they
// all finish on the same condition, and repeating the unmute does no harm. When both are ready at
// the first check, the cover goes up and down without a frame between.
stage::Task AudioManager::UnMuteWhenLoad() {
    SetCover(true);
    while (true) {
        if (audioState == AudioState::Loaded && PhotosReady()) {
            SetCover(false);
            UnmuteAudio();
            co_return;
        }
        // Muting again each frame overrides an UnmuteAudio call made from elsewhere during the
        // wait.
        MuteAudio();
        co_await stage::NextFrame{};
    }
}

void AudioManager::PlayAudio() {
    LoggerHelper::Print("Play music...");
    audioSourceAndroid->Play();
}

void AudioManager::StopAudio() {
    LoggerHelper::Print("Stop music...");
    audioSourceAndroid->Stop();
}

void AudioManager::PauseAudio() {
    LoggerHelper::Print("Paused music...");
    audioSourceAndroid->Pause();
}

void AudioManager::UnPauseAudio() {
    audioSourceAndroid->UnPause();
}
void AudioManager::MuteAudio() {
    audioSourceAndroid->SetMute(true);
}
void AudioManager::UnmuteAudio() {
    audioSourceAndroid->SetMute(false);
}
void AudioManager::LoopEnable() {
    audioSourceAndroid->SetLoop(true);
}
void AudioManager::LoopDisable() {
    audioSourceAndroid->SetLoop(false);
}

void AudioManager::SetSongStart(const std::string& seconds) {
    // Decimal with a point whatever the locale, as the host writes numbers.
    double value = -1;
    const char* end = seconds.data() + seconds.size();
    const auto [stop, error] = std::from_chars(seconds.data(), end, value);
    // The whole text must be a number: "12.5" passes, "12.5s" stops at the "s", and an empty text
    // is a parse error. The negated comparison also turns away "nan", which from_chars accepts,
    // and "inf" fails the upper limit.
    if (error != std::errc() || stop != end || !(value >= 0) ||
        value > ExportRecord::kLatestSongStartSeconds) {
        LoggerHelper::Print("SetSongStart() not a song start in seconds: " +
                            stage::LogExcerpt(seconds));
        return;
    }
    LoggerHelper::Print("SetSongStart() the video starts the song at " + seconds + " s");
    ExportController::instance->songStart = static_cast<float>(value);
    // The start is stored either way; without photos it simply waits for the next show.
    if (isImageLoaded && TransitionManagerOptimized::instance)
        TransitionManagerOptimized::instance->StartAnimation();
}
