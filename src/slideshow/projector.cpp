/*
 * Switches the preview between three canvas shapes and fades the one on show. SetNewCanvasMode
 * starts from a letter and ActiveCurrentSettedCanvas from the mode in the record; both end in
 * EnableShape, which stores the mode, hides the other two previews and connects the camera to the
 * chosen one. That preview is remembered in currentActivatedRawImage, which the fades act on. The
 * camera, the previews and the record are dereferenced unchecked, so they must be assigned before
 * a shape is enabled.
 */
#include "src/slideshow/projector.h"

#include "engine/anim/tweens.h"
#include "src/export/export_controller.h"
#include "src/shared/app_constant.h"
#include "src/shared/logger_helper.h"

STAGE_REGISTER(Projector) {
    type.Field("MainCamera", &Projector::MainCamera)
        .Field("PreviewProjector_Portrait", &Projector::PreviewProjector_Portrait)
        .Field("_myRenderTexture_Portrait", &Projector::_myRenderTexture_Portrait)
        .Field("loadingPanelP", &Projector::loadingPanelP)
        .Field("PreviewProjector_Square", &Projector::PreviewProjector_Square)
        .Field("_myRenderTexture_Square", &Projector::_myRenderTexture_Square)
        .Field("loadingPanelS", &Projector::loadingPanelS)
        .Field("PreviewProjector_Landscape", &Projector::PreviewProjector_Landscape)
        .Field("_myRenderTexture_Landscape", &Projector::_myRenderTexture_Landscape)
        .Field("loadingPanelL", &Projector::loadingPanelL)
        .Operation("SetNewCanvasMode", &Projector::SetNewCanvasMode)
        .Operation("PortraitEnable", &Projector::PortraitEnable)
        .Operation("SquareEnable", &Projector::SquareEnable)
        .Operation("LandScapeEnable", &Projector::LandScapeEnable)
        .Operation("ActiveCurrentSettedCanvas", &Projector::ActiveCurrentSettedCanvas)
        .Operation("DisableAllProjector", &Projector::DisableAllProjector)
        .Operation("PlayFadeInOut", &Projector::PlayFadeInOut)
        .Operation("FadeInEffect", &Projector::FadeInEffect)
        .Operation("FadeOutEffect", &Projector::FadeOutEffect);
}

void Projector::Awake() {
    // Only the first projector to wake takes the slot.
    if (!instance) instance = this;
}

// The match is exact, so "p" or an empty text is only logged, and the current shape and the
// recorded mode stay.
void Projector::SetNewCanvasMode(const std::string& type) {
    LoggerHelper::Print("Enabling Canvas : " + type);
    if (type == "P") {
        PortraitEnable();
    } else if (type == "S") {
        SquareEnable();
    } else if (type == "L") {
        LandScapeEnable();
    } else {
        LoggerHelper::Print("Found null in VideType");
    }
}

void Projector::PortraitEnable() {
    // The two previews to hide come first, then the texture, preview and cover of the shape to
    // show; the first two share a type with the shown one, so a mix-up would still compile.
    EnableShape(CanvasMode::P, PreviewProjector_Square, PreviewProjector_Landscape,
                _myRenderTexture_Portrait, PreviewProjector_Portrait, loadingPanelP);
}

void Projector::SquareEnable() {
    EnableShape(CanvasMode::S, PreviewProjector_Landscape, PreviewProjector_Portrait,
                _myRenderTexture_Square, PreviewProjector_Square, loadingPanelS);
}

void Projector::LandScapeEnable() {
    EnableShape(CanvasMode::L, PreviewProjector_Square, PreviewProjector_Portrait,
                _myRenderTexture_Landscape, PreviewProjector_Landscape, loadingPanelL);
}

void Projector::EnableShape(CanvasMode mode, stage::Ref<stage::RawImage> firstHidden,
                            stage::Ref<stage::RawImage> secondHidden,
                            stage::Ref<stage::RenderTexture> renderTexture,
                            stage::Ref<stage::RawImage> rawImage,
                            stage::Ref<stage::GameObject> loadingCover) {
    // Recorded here for every route, so ActiveCurrentSettedCanvas can restore the shape later:
    // after "L" the record holds CanvasMode::L and that call enables landscape again.
    ExportController::instance->currentCanvasMode = mode;
    firstHidden->gameObject().SetActive(false);
    secondHidden->gameObject().SetActive(false);
    ChangeTextureAndCanvas(renderTexture, rawImage);
    // The music player and the photo loader cover the preview with this panel, so it must
    // always be the cover of the shape that is shown.
    if (stage::Engine::Current().scenes().activeScene().name() == AppConstant::PREVIEW)
        events->previewCoverChanged.Invoke(loadingCover);
}

void Projector::ActiveCurrentSettedCanvas() {
    const CanvasMode mode = ExportController::instance->currentCanvasMode;
    switch (mode) {
        case CanvasMode::P:
            LoggerHelper::Print("Enabling Canvas : P");
            PortraitEnable();
            return;
        case CanvasMode::S:
            LoggerHelper::Print("Enabling Canvas : S");
            SquareEnable();
            return;
        case CanvasMode::L:
            LoggerHelper::Print("Enabling Canvas : L");
            LandScapeEnable();
            return;
    }
    // Reached only for a value outside the enum's three cases, which has no letter and is
    // therefore printed as a number.
    LoggerHelper::Print("Enabling Canvas : " + std::to_string(static_cast<int>(mode)));
    stage::Log::Error("Not found proper case for ActiverCurrentSettedCanvas()");
}

void Projector::ChangeTextureAndCanvas(stage::Ref<stage::RenderTexture> renderTexture,
                                       stage::Ref<stage::RawImage> rawImage) {
    // The camera draws into the same texture that the preview displays. Both must change together,
    // or the visible preview would show a texture the camera no longer fills.
    MainCamera->SetTargetTexture(renderTexture);
    rawImage->SetTexture(stage::Ref<stage::Texture>(renderTexture));
    rawImage->gameObject().SetActive(true);
    // From here on the fades act on this preview.
    currentActivatedRawImage = rawImage;
}

// Only hides the previews: the camera's target, the recorded mode and currentActivatedRawImage
// stay, so ActiveCurrentSettedCanvas can bring the same shape back.
void Projector::DisableAllProjector() {
    PreviewProjector_Landscape->gameObject().SetActive(false);
    PreviewProjector_Portrait->gameObject().SetActive(false);
    PreviewProjector_Square->gameObject().SetActive(false);
}

void Projector::PlayFadeInOut() {
    // Before any shape is enabled there is no preview to fade.
    stage::RawImage* preview = currentActivatedRawImage.Get();
    if (!preview) return;
    // Made fully transparent at once, so the fade has its whole range to cover; a preview already
    // at alpha 1 would show no change. Only the fade in follows, and FadeOutEffect has to be
    // called separately.
    preview->SetColor(stage::Color{1, 1, 1, 0});
    FadeInEffect();
}

void Projector::FadeInEffect() {
    FadeTo(1, 1.0f);
}

void Projector::FadeOutEffect() {
    FadeTo(0, 0.8f);
}

void Projector::FadeTo(float alpha, float seconds) {
    stage::RawImage* preview = currentActivatedRawImage.Get();
    // The fade methods can be called directly as operations, without the check in PlayFadeInOut,
    // so a missing preview is handled here as well.
    if (!preview) return;
    // A new fade replaces one still running, so two fades never fight over the alpha.
    stage::Tweens::Kill(*preview);
    // Independent of the time scale, so the fade still runs its given seconds while game time is
    // slowed or stopped.
    stage::Tweens::Alpha(*preview, alpha, seconds).SetIgnoreTimeScale();
}
