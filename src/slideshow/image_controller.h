// ImageController — turns the user's photo path list into the sprites the slideshow plays.
//
// A list arrives as one text of local paths joined by "?" (the user-data intake, or the host's
// `GetSelectedImgPath` after the user picked or re-ordered photos). The photos decode on the
// engine's workers in parallel, ahead of the progress screen, which still counts them one by
// one in the user's order; each becomes a sprite over its whole texture, capped at 1080 pixels
// on its longer side. A photo that does not load is logged and skipped. At the end the editor
// opens, `imageStatus` becomes Loaded and the caller's callback runs.
//
// Only the photos near the slide on show keep their pixels (a PhotoResidency over the list's
// textures): the others are decoded to check that they load and then let go, and come back
// on the workers shortly before their slide. A list longer than the longest video can show
// (kMaximumPhotos: the longest length at the shortest time a photo gets) is cut to its first
// kMaximumPhotos, and the log says how many were left out.
//
// It knows nothing of the screen that shows its progress: it tells `events` what happens (a
// list chosen, the count of photos in, the photos ready), and the editor shows it.
//
// Newest wins: a list that arrives while an older one is loading supersedes it. The older load
// stops at its next step without writing sprites, setting the status or calling back, and the
// newest calls back exactly once. The sprites stay in ExportController, so the render scene
// plays the same photos after this scene has gone. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/stage.h"
#include "engine/media/photo_residency.h"
#include "engine/render/sprite.h"
#include "src/shared/app_constant.h"
#include "src/shared/app_event.h"
#include "src/shared/shared_types.h"
#include "src/shared/video_limits.h"

class ImageController : public stage::Component {
    STAGE_COMPONENT(ImageController, stage::Component)

  public:
    static inline stage::PerEngineRef<ImageController> instance;

    // What a load goes through, for whoever shows it (the editor's loading panel, photo
    // progress screen and menus), class-wide per engine.
    struct Events {
        AppEvent<> listChosen;  // the host sent a list: the show and the song stop for it
        AppEvent<> listEmpty;   // an empty list: nothing will load
        AppEvent<std::size_t> loadStarted;                 // a load of this many photos begins
        AppEvent<std::size_t, std::size_t> photosCounted;  // this many of that many are in
        AppEvent<float> progressMoved;  // the paced progress (ChangeSpeed) stands here
        AppEvent<> almostReady;         // every photo is in; the sprites follow shortly
        AppEvent<> photosReady;         // the sprites are in the record
        AppEvent<> showRestarted;       // a host-sent list plays (OnImageSpriteLoaded)
    };
    static inline stage::PerEngine<Events> events;

    ImageStatus imageStatus = ImageStatus::Loading;
    bool isLazyMode = false;  // paced loading with a progress animation (Android only)

    // The longest side a photo is decoded to, in pixels.
    static constexpr int kMaximumPhotoSize = 1080;
    // The longest video, in seconds (the duration slider's end), and so the most photos it
    // can show at the shortest slide time (see VideoLimits).
    static constexpr int kLongestVideoSeconds = VideoLimits::kLongestVideoSeconds;
    static constexpr std::size_t kMaximumPhotos = VideoLimits::kMaximumPhotos;
    // Which photos keep their pixels around the slide on show.
    static constexpr stage::PhotoResidencyOptions kResidency{};

    // The refusal of a list of `count` photos, or empty when the longest video shows them all.
    static std::string TooManyPhotos(std::size_t count) {
        return VideoLimits::TooManyPhotos(count);
    }

    // Host message: a new photo list picked in the host app; the show restarts with it.
    void GetSelectedImgPath(const std::string& imgPath);
    // Starts a load of `json` (paths joined by "?"); `onImageLoadingComplated` runs once when
    // this load, and no newer one, has finished.
    void SetImagesPath(const std::string& json, std::function<void()> onImageLoadingComplated);
    // Completion of a host-sent list: the show restarts with the new photos.
    void OnImageSpriteLoaded();
    // Moves the progress slider from `vStart` to `vEnd` over `duration` game seconds.
    stage::Task ChangeSpeed(float vStart, float vEnd, float duration);

    // Whether a load is running (the music player keeps its cover while it is).
    bool isLoading() const { return loadsRunning_ > 0; }

    // "a?b?c" → {"a", "b", "c"}; empty pieces stay as empty paths.
    static std::vector<std::string> SplitPaths(const std::string& json);

  protected:
    void Awake() override;

  private:
    stage::Task StartLoadingImage(std::string imgPath);
    stage::Task SetImageSprite(std::function<void()> callback, std::uint64_t generation);
    bool Superseded(std::uint64_t generation) const { return generation != loadGeneration_; }

    std::uint64_t loadGeneration_ = 0;
    int loadsRunning_ = 0;
};
