// ParticleEffectData — the root component of a particle object (a particle template made
// live). When the object starts it becomes the live particle object, shows the user's last
// text, tint and grayscale amount from the record, and shows the layout variant (portrait,
// square or landscape child) that fits the canvas shape. It gives the editor and the render
// scene the object's editable texts, its tinted images and its registry of beat effects, which
// the attachers inside the object append to when they start.
//
// The user's settings live in ExportController, not here: a new particle object shows them
// (text, tint, grayscale, and the beat and simulation sliders' values once the user moved
// them) as soon as it starts, and resetting this object's images leaves the record as it is.
// Between the creation of a new particle object and its start `instance` is empty. Main thread.
#pragma once

#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/stage.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/beat/synchronizable_plugins_holder.h"
#include "src/shared/shared_types.h"

// The registry of the object's beat effects, AllUsedSynchronizablePlugins, is the first field,
// held by the base that the attachers reach.
class ParticleEffectData : public SynchronizablePluginsHolder {
    STAGE_COMPONENT(ParticleEffectData, SynchronizablePluginsHolder)

  public:
    static inline stage::PerEngineRef<ParticleEffectData> instance;

    stage::Ref<stage::GameObject> PortraitParticle;
    stage::Ref<stage::GameObject> LandscapeParticle;
    stage::Ref<stage::GameObject> SquareParticle;
    std::vector<stage::Ref<stage::Text>> ParticleText;  // the editable texts; may be empty
    std::vector<stage::Ref<stage::Image>> images;       // take the user's tint and grayscale

    // The record's tint, then its grayscale amount.
    void ApplyLastSettings();
    // The user's beat and simulation slider values from the record, into the registry's
    // effects. Runs when the object starts and whenever an attacher registers an effect (parts
    // of the object start when they are first shown), so no effect misses them.
    void ApplyUserParticleSettings();
    // An attacher registered an effect: it takes the user's settings (above).
    void EffectRegistered() override { ApplyUserParticleSettings(); }
    // Every editable text shows `text`.
    void SetText(const std::string& text);
    // Every image takes `value` as its colour (red, green, blue and alpha).
    void ApplyImgAlpha(stage::Color value);
    // Every image's tone effect takes `value` as its factor; an image without one is logged.
    void ApplyGrayscaleValue(float value);
    // The editor's controls: store the value in the record, then apply it.
    void ChangeImageGrayScale(float val);
    void ChangeImageAlpha(stage::Color val);
    // Every image back to no grayscale and opaque white; the record keeps the user's values.
    void ResetImageSettings();

  protected:
    void Awake() override;
    void Start() override;

  private:
    // Activates the variant for `mode` and deactivates the other two.
    void ShowVariantFor(CanvasMode mode);
};
