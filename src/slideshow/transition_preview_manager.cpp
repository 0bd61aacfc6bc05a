/*
 * Runs the reel off one repeating timed call: StartAnimation clears the stage, builds slide 0 and
 * schedules PlayNextAnimation, which builds one slide per tick and cancels its own schedule when
 * it has nothing more to show. The two share spriteIndexToLoad, the index of the next pair, and
 * the references to the two latest slides. All slides are children of placeToInstiante, so
 * emptying that object clears the show.
 */
#include "src/slideshow/transition_preview_manager.h"

#include <stdexcept>

#include "engine/content/field_codecs.h"
#include "engine/core/rect_transform.h"
#include "src/shared/utility.h"
#include "src/slideshow/slide_images.h"

STAGE_REGISTER(TransitionPreviewManager) {
    // A static initialiser runs once, so the record is registered a single time, ahead of the
    // transitionDetails field whose elements it describes.
    static const bool codecs = [] {
        stage::FieldCodecs::Global()
            .RegisterRecord<TransitionDetails>("TransitionDetails")
            .Field("transition", &TransitionDetails::transition)
            .Field("sprite", &TransitionDetails::sprite);
        return true;
    }();
    (void)codecs;
    type.Field("placeToInstiante", &TransitionPreviewManager::placeToInstiante)
        .Field("transitionDetails", &TransitionPreviewManager::transitionDetails)
        .Field("slideChangeTime", &TransitionPreviewManager::slideChangeTime)
        .Operation("StartAnimation", &TransitionPreviewManager::StartAnimation)
        .Operation("DestroyPreviewAnimation", &TransitionPreviewManager::DestroyPreviewAnimation)
        .Operation("CancelInvokeSlideShow", &TransitionPreviewManager::CancelInvokeSlideShow)
        .Operation("PlayNextAnimation", &TransitionPreviewManager::PlayNextAnimation);
}

namespace {

// Must equal the operation name registered above, since the timer is started and cancelled by this
// string.
constexpr const char* kNextSlide = "PlayNextAnimation";

void ShowPicture(stage::GameObject& slide, const stage::Ref<stage::Sprite>& picture) {
    if (SlideImages* images = slide.GetComponent<SlideImages>())
        for (const stage::Ref<stage::Image>& image : images->ImageList)
            if (stage::Image* target = image.Get()) target->SetSprite(picture);
}

}  // namespace

void TransitionPreviewManager::Awake() {
    if (!instance) instance = this;
}

void TransitionPreviewManager::StartAnimation() {
    lstOfTransition.clear();
    // A repeated picture throws before the running show is touched, so its slides and schedule
    // stay.
    for (const TransitionDetails& pair : transitionDetails)
        if (!lstOfTransition.emplace(pair.sprite.id(), pair.transition).second)
            throw std::invalid_argument(
                "TransitionPreviewManager: a picture occurs twice in the reel");
    CancelInvoke(kNextSlide);
    stage::Time::SetTimeScale(1);
    spriteIndexToLoad = 0;
    DestroyPreviewAnimation();
    // An empty reel throws here, after the old show has been cancelled and cleared.
    const TransitionDetails& first = transitionDetails.at(0);
    stage::GameObject& slide = first.transition->Instantiate(&placeToInstiante->gameObject());
    ShowPicture(slide, first.sprite);
    lastInstiantedObj = slide;
    spriteIndexToLoad = 1;
    // The first call comes after a full interval: at 2 s, three pairs appear at 0, 2 and 4 s, and
    // the tick at 6 s cancels.
    InvokeRepeating(kNextSlide, slideChangeTime, slideChangeTime);
}

void TransitionPreviewManager::DestroyPreviewAnimation() {
    Utility::DestroyAllChild(*placeToInstiante);
}

void TransitionPreviewManager::CancelInvokeSlideShow() {
    CancelInvoke(kNextSlide);
}

void TransitionPreviewManager::PlayNextAnimation() {
    if (spriteIndexToLoad < 0 ||
        static_cast<std::size_t>(spriteIndexToLoad) >= transitionDetails.size()) {
        CancelInvoke(kNextSlide);
        return;
    }
    // The tick that builds slide 2 destroys slide 0 and leaves slide 1 beneath the new one.
    if (stage::GameObject* older = lastlastInstiantedObj.Get()) stage::Engine::Destroy(*older);
    const TransitionDetails& pair =
        transitionDetails.at(static_cast<std::size_t>(spriteIndexToLoad));
    if (!pair.transition) {
        CancelInvoke(kNextSlide);
        return;
    }
    stage::GameObject& slide = pair.transition->Instantiate(&placeToInstiante->gameObject());
    slide.SetName(slide.name() + " " + std::to_string(spriteIndexToLoad));
    if (stage::RectTransform* rect = slide.rectTransform()) Utility::SetDefaultSettingToGo(*rect);
    ShowPicture(slide, pair.sprite);
    if (lastInstiantedObj) lastlastInstiantedObj = lastInstiantedObj;
    lastInstiantedObj = slide;
    spriteIndexToLoad += 1;
}
