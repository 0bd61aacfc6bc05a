/*
 * Carries the settings kept in ExportController over to one live particle object. Start claims
 * `instance` and applies the tint, grayscale, effect settings, text and canvas variant in turn.
 * Later edits through the Change methods write the record before the images, so the next particle
 * object starts with the same look. The record must exist by the time Start runs, as it is
 * dereferenced there without a check.
 */
#include "src/slideshow/particle_effect_data.h"

#include "engine/ui/tone_effect.h"
#include "src/export/export_controller.h"
#include "src/shared/logger_helper.h"

STAGE_REGISTER(ParticleEffectData) {
    type.Field("PortraitParticle", &ParticleEffectData::PortraitParticle)
        .Field("LandscapeParticle", &ParticleEffectData::LandscapeParticle)
        .Field("SquareParticle", &ParticleEffectData::SquareParticle)
        .Field("ParticleText", &ParticleEffectData::ParticleText)
        .Field("images", &ParticleEffectData::images)
        .Operation("ChangeImageGrayScale", &ParticleEffectData::ChangeImageGrayScale)
        .Operation("ResetImageSettings", &ParticleEffectData::ResetImageSettings);
}

namespace {

// Null when the image's object has no tone effect; both callers test for that and log it.
stage::ToneEffect* ToneEffectOf(stage::Image& image) {
    return image.gameObject().GetComponent<stage::ToneEffect>();
}

}  // namespace

void ParticleEffectData::Awake() {
    // The new object takes the slot only when it starts, so that its own settings are applied
    // before anyone reaches it.
    instance = nullptr;
}

void ParticleEffectData::Start() {
    instance = *this;
    ApplyLastSettings();
    ApplyUserParticleSettings();
    const ExportController& record = *ExportController::instance;
    // An empty text in the record leaves the labels with the text the template came with.
    if (!record.inputedText.empty()) SetText(record.inputedText);
    ShowVariantFor(record.currentCanvasMode);
}

void ParticleEffectData::ShowVariantFor(CanvasMode mode) {
    // A template without one of the variants still shows the one it has.
    auto show = [](stage::Ref<stage::GameObject>& on, stage::Ref<stage::GameObject>& off1,
                   stage::Ref<stage::GameObject>& off2) {
        if (stage::GameObject* object = on.Get()) object->SetActive(true);
        if (stage::GameObject* object = off1.Get()) object->SetActive(false);
        if (stage::GameObject* object = off2.Get()) object->SetActive(false);
    };
    switch (mode) {
        case CanvasMode::L:
            show(LandscapeParticle, SquareParticle, PortraitParticle);
            return;
        case CanvasMode::S:
            show(SquareParticle, PortraitParticle, LandscapeParticle);
            return;
        case CanvasMode::P:
            show(PortraitParticle, LandscapeParticle, SquareParticle);
            return;
    }
    // Reached only for a value outside the three modes; the variants then keep whatever active
    // state they had.
    LoggerHelper::Print("Not Found valid ParticleEffectData Canvas type.!");
}

void ParticleEffectData::ApplyUserParticleSettings() {
    // Unlike the other uses of the record, this one tolerates its absence: EffectRegistered can
    // call it at times other than Start, and without a record the effects simply keep their own
    // values.
    if (ExportController* record = ExportController::instance.Get())
        record->ApplyUserParticleSettings(AllUsedSynchronizablePlugins);
}

void ParticleEffectData::ApplyLastSettings() {
    const ExportController& record = *ExportController::instance;
    ApplyImgAlpha(record.imgAlpha);
    ApplyGrayscaleValue(record.grayScaleLevel);
}

void ParticleEffectData::SetText(const std::string& text) {
    for (auto& entry : ParticleText) {
        // Entries whose label is missing are skipped, so a gap in the list does not stop the
        // remaining labels.
        if (stage::Text* label = entry.Get()) label->SetText(text);
    }
}

void ParticleEffectData::ApplyImgAlpha(stage::Color value) {
    for (auto& entry : images) {
        if (stage::Image* image = entry.Get()) image->SetColor(value);
    }
}

void ParticleEffectData::ApplyGrayscaleValue(float value) {
    for (auto& entry : images) {
        stage::Image* image = entry.Get();
        if (!image) continue;
        if (stage::ToneEffect* tone = ToneEffectOf(*image)) {
            // The factor is passed on as given, with no clamping here.
            tone->SetEffectFactor(value);
        } else {
            LoggerHelper::Print("Not found UI effect component on Image ApplyGrayscaleValue()");
        }
    }
}

void ParticleEffectData::ChangeImageGrayScale(float val) {
    // Stored first and unconditionally, so the value is kept even when this object has no images
    // to show it on.
    ExportController::instance->grayScaleLevel = val;
    ApplyGrayscaleValue(val);
}

void ParticleEffectData::ChangeImageAlpha(stage::Color val) {
    ExportController::instance->imgAlpha = val;
    ApplyImgAlpha(val);
}

// Since the record is untouched, a later ApplyLastSettings brings the user's tint and grayscale
// back.
void ParticleEffectData::ResetImageSettings() {
    for (auto& entry : images) {
        stage::Image* image = entry.Get();
        if (!image) continue;
        if (stage::ToneEffect* tone = ToneEffectOf(*image)) {
            tone->SetEffectFactor(0);
        } else {
            LoggerHelper::Print("Not found UI effect component on Image ResetImageSettings()");
        }
        // Outside the tone check, so an image without a tone effect still returns to white.
        image->SetColor(stage::Color::white());
    }
}
