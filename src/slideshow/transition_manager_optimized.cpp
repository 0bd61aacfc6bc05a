#include "src/slideshow/transition_manager_optimized.h"

#include <cmath>

#include "engine/core/rect_transform.h"
#include "src/editor/ui_manager.h"
#include "src/music/song_playback.h"
#include "src/shared/app_constant.h"
#include "src/shared/logger_helper.h"
#include "src/shared/utility.h"
#include "src/slideshow/planned_slide_changes.h"
#include "src/slideshow/slide_images.h"

STAGE_REGISTER(TransitionManagerOptimized) {
    type.Field("firstImgPrefab", &TransitionManagerOptimized::firstImgPrefab)
        .Field("repeatTranstionPrefab", &TransitionManagerOptimized::repeatTranstionPrefab)
        .Field("placeToInstiante", &TransitionManagerOptimized::placeToInstiante)
        .Field("slideChangeTime", &TransitionManagerOptimized::slideChangeTime)
        .Field("sceneAudioSource", &TransitionManagerOptimized::sceneAudioSource)
        .Operation("StartAnimation", &TransitionManagerOptimized::StartAnimation)
        .Operation("PlayNextAnimation", &TransitionManagerOptimized::PlayNextAnimation)
        .Operation("CancelInvokeSlideShow", &TransitionManagerOptimized::CancelInvokeSlideShow)
        .Operation("SetVideoDuration", &TransitionManagerOptimized::SetVideoDuration)
        .Operation("SetRandomPrefab", &TransitionManagerOptimized::SetRandomPrefab);
}

namespace {

constexpr const char* kNextSlide = "PlayNextAnimation";

bool ActiveSceneIs(const char* name) {
    return stage::Engine::Current().scenes().activeScene().name() == name;
}

// Sets a slider's minimum and value without firing its change handler: the duration
// slider's handler writes the record, and the timing written here must not echo back.
void SetSliderSilently(stage::Slider& slider, float minimum, float value) {
    // Moving the value into the new range first keeps the range change from clamping it,
    // which would notify.
    if (slider.value() < minimum) slider.SetValueWithoutNotify(minimum);
    slider.SetMinValue(minimum);
    slider.SetValueWithoutNotify(value);
}

}  // namespace

void TransitionManagerOptimized::Awake() {
    instance = this;
}

void TransitionManagerOptimized::Start() {
    audioSource = sceneAudioSource;
    if (!audioSource) LoggerHelper::Print("Slideshowmanager.Start(). Not found audiosource.!");
}

void TransitionManagerOptimized::StartAnimation() {
    CancelInvoke(kNextSlide);
    stage::Time::SetTimeScale(1);
    spriteIndexToLoad = 0;
    ExportController& record = *ExportController::instance;
    SongPlayback::Play(*audioSource, record.songStart);
    Utility::DestroyAllChild(*placeToInstiante);
    lastInstiantedObj.Reset();
    lastlastInstiantedObj.Reset();
    try {
        lastInstiantedObj = MakeSlide(firstImgPrefab, 0);
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on StartAnimation() first slide ") +
                            e.what());
    }
    // The first photo counts as shown even when its slide could not be built, so that the
    // show still ends on time.
    spriteIndexToLoad = 1;
    SetVideoDuration();
    audioSource->SetFade(SongPlayback::FadeFor(TotalSeconds, record.fadeOutSeconds));
    slideChanges = PlannedSlideChanges(record);
    startedAt = stage::Time::time();
    if (slideChanges.empty())
        InvokeRepeating(kNextSlide, slideChangeTime, slideChangeTime);
    else
        ScheduleNextSlide();
    OnAnimationStart.Invoke();
    if (record.isRandomTransitionEnabled()) lstOfRandomAnimation = record.lstOfRandomAnimation;
    if (ActiveSceneIs(AppConstant::PREVIEW)) {
        UIManager::instance->replayPanel->SetActive(false);
        UIManager::instance->HideLoadingPanel();
    }
    if (ActiveSceneIs(AppConstant::RENDERING) && onRenderStart) onRenderStart();
    if (record.isRandomTransitionEnabled()) SetRandomPrefab();
}

void TransitionManagerOptimized::CancelInvokeSlideShow() {
    CancelInvoke(kNextSlide);
}

void TransitionManagerOptimized::SetVideoDuration() {
    ExportController& record = *ExportController::instance;
    // The show has one slide per photo that loaded, so the slides share the length among
    // those: a photo that failed shortens no video. Until any has loaded, the paths count.
    const std::size_t count = record.selectedImagesSprites.empty()
                                  ? record.imagesPath.size()
                                  : record.selectedImagesSprites.size();
    const float minimum = AppConstant::VIDEODUARAION * static_cast<float>(count);
    // Without photos there is no slide time to derive: the timing stays as it was, so no
    // division by zero reaches the record.
    if (count > 0) {
        if (record.slideCompleteDuration == 0)
            record.slideCompleteDuration = slideChangeTime * static_cast<float>(count);
        // More photos than the length can give their two seconds each raise the length to
        // that floor, so the record, the slider and its label tell one length.
        if (record.slideCompleteDuration < minimum) record.slideCompleteDuration = minimum;
        slideChangeTime = record.slideCompleteDuration / static_cast<float>(count);
        record.slideDuration = slideChangeTime;
    }
    TotalSeconds = record.slideCompleteDuration;
    try {
        record.SetVideoLength(TotalSeconds);
        if (ActiveSceneIs(AppConstant::PREVIEW)) {
            UIManager& editor = *UIManager::instance;
            SetSliderSilently(*editor.durationSlider, minimum, TotalSeconds);
            editor.minCurrentDuration->SetText(std::to_string(static_cast<long long>(minimum)) +
                                               "s");
            // Halves round to the even neighbour (the default rounding mode).
            editor.sliderCurrentDuration->SetText(
                std::to_string(static_cast<long long>(std::nearbyint(TotalSeconds))));
        }
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on SetVideoDuration() ") + e.what());
    }
}

void TransitionManagerOptimized::SetRandomPrefab() {
    if (lstOfRandomAnimation.empty()) {
        LoggerHelper::Print("Found Random Prefab Null...");
        return;
    }
    repeatTranstionPrefab = lstOfRandomAnimation.front().second;
    lstOfRandomAnimation.pop_front();
}

void TransitionManagerOptimized::PlayNextAnimation() {
    ExportController& record = *ExportController::instance;
    // Reaching or passing the count ends the show, so a show whose photos changed under it
    // still ends (and a recording still stops).
    if (spriteIndexToLoad < 0 ||
        static_cast<std::size_t>(spriteIndexToLoad) >= record.selectedImagesSprites.size()) {
        if (ActiveSceneIs(AppConstant::PREVIEW)) {
            if (onPreviewEnd) onPreviewEnd();
        } else if (ActiveSceneIs(AppConstant::RENDERING)) {
            if (onRenderEnd) onRenderEnd();
        }
        CancelInvoke(kNextSlide);
        return;
    }
    if (stage::GameObject* older = lastlastInstiantedObj.Get()) stage::Engine::Destroy(*older);
    try {
        stage::GameObject& slide =
            MakeSlide(repeatTranstionPrefab, static_cast<std::size_t>(spriteIndexToLoad));
        if (lastInstiantedObj) lastlastInstiantedObj = lastInstiantedObj;
        lastInstiantedObj = slide;
    } catch (const std::exception& e) {
        LoggerHelper::Print("Found an error on PlayNextAnimation() slide " +
                            std::to_string(spriteIndexToLoad) + " " + e.what());
    }
    spriteIndexToLoad += 1;
    if (!slideChanges.empty()) ScheduleNextSlide();
    if (record.isRandomTransitionEnabled()) SetRandomPrefab();
}

void TransitionManagerOptimized::ScheduleNextSlide() {
    // Photo k comes at change k - 1 of the plan, the end at the total length. Each wait is
    // counted from the start, so the frames' rounding never adds up. A change is due two and a
    // half frames before its beat, so that the first frame to show the new photo is the frame
    // nearest the beat as the video plays it: the recording hears the song one frame ahead of
    // the picture (its first frame's sound is left out), a new slide's first frame shows its
    // entrance at its start (nothing of it yet), and the half frame makes the nearest frame win
    // rather than the next.
    constexpr double kLead = 2.5 * SongPlayback::kFrameSeconds;
    const auto next = static_cast<std::size_t>(spriteIndexToLoad);
    const double due =
        next - 1 < slideChanges.size() ? slideChanges[next - 1] - kLead : TotalSeconds;
    Invoke(kNextSlide, static_cast<float>(due - (stage::Time::time() - startedAt)));
}

stage::GameObject& TransitionManagerOptimized::MakeSlide(
    const stage::Ref<stage::Template>& slideTemplate, std::size_t index) {
    const auto& photos = ExportController::instance->selectedImagesSprites;
    if (index >= photos.size())
        throw std::out_of_range("there is no photo " + std::to_string(index) + " of " +
                                std::to_string(photos.size()));
    stage::GameObject& slide = slideTemplate->Instantiate(&placeToInstiante->gameObject());
    if (index > 0) slide.SetName(slide.name() + " " + std::to_string(index));
    if (stage::RectTransform* rect = slide.rectTransform()) Utility::SetDefaultSettingToGo(*rect);
    // A template without SlideImages shows no photo; the slide still plays.
    if (SlideImages* images = slide.GetComponent<SlideImages>())
        for (const stage::Ref<stage::Image>& image : images->ImageList)
            if (stage::Image* target = image.Get()) target->SetSprite(photos.at(index));
    return slide;
}
