/*
 * A host message passes through GetSelectedImgPath and StartLoadingImage to SetImagesPath, which
 * splits and caps the list, stores it in ExportController and starts the SetImageSprite task; a
 * caller with its own callback enters at SetImagesPath. Decoded photos land in the slots of a
 * shared DecodedPhotos, and the task walks those slots by index, building sprites and reporting
 * through `events`. SetImagesPath raises loadGeneration_ for each request, and the task compares
 * its own number after each wait, so a superseded one leaves before it replaces the record's
 * sprites. ExportController::instance must be set before a list arrives.
 */
#include "src/slideshow/image_controller.h"

#include <memory>
#include <optional>
#include <utility>

#include "engine/core/log.h"
#include "engine/media/photo_texture.h"
#include "engine/platform/application.h"
#include "src/export/export_controller.h"
#include "src/shared/logger_helper.h"
#include "src/shared/utility.h"
#include "src/slideshow/transition_manager_optimized.h"

STAGE_REGISTER(ImageController) {
    type.Field("imageStatus", &ImageController::imageStatus)
        .Field("isLazyMode", &ImageController::isLazyMode)
        .Operation("GetSelectedImgPath", &ImageController::GetSelectedImgPath)
        .Operation("OnImageSpriteLoaded", &ImageController::OnImageSpriteLoaded);
}

namespace {

// The photos of one load as the workers hand them back in order; the task that shows the
// progress takes them one by one.
struct DecodedPhotos {
    std::vector<std::optional<stage::LoadedPhotoTexture>> photos;
    stage::AsyncResult<std::vector<stage::LoadedPhotoTexture>> batch;
};

}  // namespace

void ImageController::Awake() {
    // The first controller to wake keeps the slot; a later one does not displace it.
    if (!instance) instance = *this;
}

// The result is never empty: n marks give n + 1 pieces, and an empty text gives one empty path.
// For "a?b", the mark at 1 yields "a", then start is 2, no mark is found and the rest, "b", ends
// the loop.
std::vector<std::string> ImageController::SplitPaths(const std::string& json) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (true) {
        std::size_t mark = json.find('?', start);
        // For the last piece `mark` is npos, so the count is far too large and substr stops at the
        // end of the text. A text ending in "?" leaves start equal to its size, which substr still
        // accepts and returns as an empty piece.
        paths.push_back(json.substr(start, mark - start));
        if (mark == std::string::npos) break;
        start = mark + 1;
    }
    return paths;
}

void ImageController::GetSelectedImgPath(const std::string& imgPath) {
    try {
        LoggerHelper::Print("Image path is : " + imgPath);
        events->listChosen.Invoke();
        ExportController::instance->isImageSelect = true;
        StartTask(StartLoadingImage(imgPath));
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on GetSelectedImgPath() ") + e.what());
    }
}

// The path text is taken by value because the task goes on after the caller's string may be gone.
stage::Task ImageController::StartLoadingImage(std::string imgPath) {
    Utility::SetTimeScaleTo1();
    co_await stage::WaitForSeconds{0.001};
    SetImagesPath(imgPath, [this] { OnImageSpriteLoaded(); });
}

void ImageController::OnImageSpriteLoaded() {
    // The animation starts before the event, so listeners to showRestarted find it already under
    // way.
    TransitionManagerOptimized::instance->StartAnimation();
    events->showRestarted.Invoke();
}

void ImageController::SetImagesPath(const std::string& json,
                                    std::function<void()> onImageLoadingComplated) {
    imageStatus = ImageStatus::Loading;
    // Every request supersedes the load before it, even one that turns out empty.
    const std::uint64_t generation = ++loadGeneration_;
    try {
        if (json.empty()) {
            LoggerHelper::Print("Json Images path is empty");
            // Nothing will load, so nothing would take the loading panel down.
            events->listEmpty.Invoke();
            return;
        }
        std::vector<std::string> paths = SplitPaths(json);
        if (std::string refusal = TooManyPhotos(paths.size()); !refusal.empty()) {
            // Counted before the resize, which would otherwise make the difference zero: with five
            // paths over the limit, leftOut is 5.
            const std::size_t leftOut = paths.size() - kMaximumPhotos;
            paths.resize(kMaximumPhotos);
            const std::string notice = refusal + "; the first " + std::to_string(kMaximumPhotos) +
                                       " are taken, " + std::to_string(leftOut) + " left out";
            stage::Log::Warning(notice);
            LoggerHelper::_ShowAndroidToastMessage(notice);
        }
        ExportController::instance->imagesPath = std::move(paths);
        // The task carries this request's number, which stops matching loadGeneration_ as soon as
        // another request arrives.
        StartTask(SetImageSprite(std::move(onImageLoadingComplated), generation));
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on ExportController SetImagesPath() ") +
                            e.what());
    }
}

// Moves linearly with elapsed time: from 2 to 3 over 2 seconds, the value after 0.5 seconds is
// 2.25. A duration of zero or less skips the loop, so nothing is divided by it and only vEnd is
// reported.
stage::Task ImageController::ChangeSpeed(float vStart, float vEnd, float duration) {
    float elapsed = 0;
    while (elapsed < duration) {
        events->progressMoved.Invoke(vStart + (vEnd - vStart) * (elapsed / duration));
        co_await stage::NextFrame{};
        elapsed += stage::Time::deltaTime();
    }
    // The loop ends without reporting the exact end value, so it is sent here.
    events->progressMoved.Invoke(vEnd);
}

stage::Task ImageController::SetImageSprite(std::function<void()> callback,
                                            std::uint64_t generation) {
    // A count, not a flag, because a superseded load can still be winding down while the newer one
    // runs; its exit must not make isLoading() false. The guard below lowers the count on every
    // way out of the task.
    ++loadsRunning_;
    struct Running {
        int& count;
        ~Running() { --count; }
    } running{loadsRunning_};

    // A copy, since a newer list may replace imagesPath while this task is suspended.
    const std::vector<std::string> paths = ExportController::instance->imagesPath;
    const std::size_t count = paths.size();
    events->loadStarted.Invoke(count);

    // The workers decode every photo at once, ahead of the counter below; they are handed back
    // in the user's order, whatever order they finish in.
    auto decoded = std::make_shared<DecodedPhotos>();
    // The slots must exist before the batch starts, because the callback stores each photo with
    // at(index), which throws when out of range.
    decoded->photos.resize(count);
    stage::PhotoLoadOptions options;
    options.maxSize = kMaximumPhotoSize;
    // The callback holds only a weak pointer: the batch is itself a member of DecodedPhotos, and a
    // strong one could keep the two alive through each other. A photo that arrives after the task
    // has let go is dropped.
    decoded->batch = stage::PhotoTexture::LoadBatch(
        paths, options,
        [weak = std::weak_ptr<DecodedPhotos>(decoded)](std::size_t index,
                                                       stage::LoadedPhotoTexture& photo) {
            if (auto photos = weak.lock()) photos->photos.at(index) = std::move(photo);
        },
        kResidency.initiallyResident());
    // A superseded load leaves the workers the photos they have not started.
    struct CancelOnExit {
        std::shared_ptr<DecodedPhotos> decoded;
        ~CancelOnExit() {
            if (!decoded->batch.isDone()) decoded->batch.RequestCancel();
        }
    } cancel{decoded};

    co_await stage::WaitForSeconds{0.01};
    if (Superseded(generation)) co_return;

    std::vector<std::shared_ptr<stage::Sprite>> sprites;
    const auto residency = stage::PhotoResidency::Create(kResidency);
    const bool lazy = stage::Application::isAndroid() && isLazyMode;
    for (std::size_t i = 0; i < count; ++i) {
        // A finished batch with an empty slot means this photo will not come, so the wait must end
        // on isDone() too; the empty slot is then handled as a failed photo below.
        while (!decoded->photos[i] && !decoded->batch.isDone()) {
            if (Superseded(generation)) co_return;
            co_await stage::NextFrame{};
        }
        if (Superseded(generation)) co_return;
        // Caught per photo, so one failure costs one sprite and not the load. If the third of five
        // fails, four sprites result while photosCounted still reaches 5 of 5, so a sprite's index
        // need not match its path's index.
        try {
            if (!decoded->photos[i]) throw std::runtime_error("the photo was not decoded");
            stage::LoadedPhotoTexture& photo = *decoded->photos[i];
            if (!photo.texture) LoggerHelper::Print("Couldn't load texture from " + paths[i]);
            if (!photo.texture) throw std::runtime_error(photo.error);
            sprites.push_back(stage::Sprite::FromTexture(photo.texture));
            if (auto resident =
                    std::dynamic_pointer_cast<stage::ResidentPhotoTexture>(photo.texture))
                residency->Add(resident);
        } catch (const std::exception& e) {
            LoggerHelper::Print("Found an error on SetImageSprite() " + std::to_string(count) +
                                " Error 1 : " + e.what());
        }
        decoded->photos[i].reset();  // the sprite holds the texture now
        const int pause = stage::Random::Range(1, 3);
        if (lazy) {
            // The slider task runs beside this one for the same pause: photo 2 moves it from 2 to
            // 3 while the loop waits.
            StartTask(ChangeSpeed(static_cast<float>(i), static_cast<float>(i + 1),
                                  static_cast<float>(pause)));
            co_await stage::WaitForSeconds{static_cast<double>(pause)};
            if (Superseded(generation)) co_return;
        }
        events->photosCounted.Invoke(i + 1, count);
    }

    events->almostReady.Invoke();
    co_await stage::WaitForSeconds{0.6};
    if (Superseded(generation)) co_return;

    // No wait lies between the last check and these writes. The sprites go in first so that
    // photosReady listeners and the callback find them; those listeners still see the status as
    // Loading, while the callback sees Loaded.
    ExportController::instance->selectedImagesSprites = std::move(sprites);
    events->photosReady.Invoke();
    imageStatus = ImageStatus::Loaded;
    if (callback) callback();
}
