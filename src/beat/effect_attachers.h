// The attachers: components that carry one beat effect's settings inside a particle
// template. When an attacher starts it adds its effect to its own object, copies its values
// into it, and — when flagged `_IsAffectedToUserSetting` and given `_TemplateData` — enters
// the effect in the particle object's registry, so the editor's controls reach it. After
// that it does nothing.
#pragma once

#include <vector>

#include "engine/core/stage.h"
#include "engine/fx/light.h"
#include "engine/fx/particle_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/beat/synchronizable_plugins_holder.h"
#include "src/shared/shared_types.h"

// Has no Start of its own; each derived attacher overrides it. Attach is meant to run once per
// attacher: a second call would add a second effect and, when registering, a second entry.
class EffectAttacher : public stage::Component {
    STAGE_COMPONENT(EffectAttacher, stage::Component)

  public:
    // Also copied to the effect. When false, the effect is still added and configured but stays
    // out of the registry.
    bool _IsAffectedToUserSetting = false;
    // May be empty: the effect is then added without being registered, even with the flag set.
    stage::Ref<SynchronizablePluginsHolder> _TemplateData;  // the particle object's root

  protected:
    // Adds the effect, lets `configure` copy the attacher's values, then registers it.
    template <class Effect, class Configure>
    Effect& Attach(std::vector<stage::Ref<Effect>> SynchronizablePlugins::*list,
                   Configure configure) {
        // The effect lands on the attacher's own object, and the `list` member pointer picks which
        // of the registry's typed lists will hold it.
        Effect& effect = gameObject().AddComponent<Effect>();
        // Runs before registration, so the holder is told of an effect that already has its
        // values.
        configure(effect);
        // Set after `configure`, so the attacher's flag wins over anything written there.
        effect._IsAffectedToUserSetting = _IsAffectedToUserSetting;
        if (_IsAffectedToUserSetting)
            if (SynchronizablePluginsHolder* data = _TemplateData.Get()) {
                (data->AllUsedSynchronizablePlugins.*list).emplace_back(&effect);
                // Comes after the entry is in its list, so the holder can find the new effect when
                // it is notified.
                data->EffectRegistered();
            }
        return effect;
    }
};

// Beyond the colors, it carries four separate target lists, one per component type, so a single
// attacher can name images, texts, particle systems and lights together. All start empty.
class AddInSynchronizeColor : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizeColor, EffectAttacher)
  public:
    float Beats = 0;
    bool UseWithoutSelf = false;
    std::vector<stage::Color> beatColors;
    stage::Color restColor;
    std::vector<stage::Ref<stage::Image>> _ImageList;
    std::vector<stage::Ref<stage::Text>> _TextList;
    std::vector<stage::Ref<stage::ParticleSystem>> _ParticleSystem;
    std::vector<stage::Ref<stage::Light>> _Lights;

  protected:
    void Start() override;
};

// The default levels already differ, 10 on a beat against 0 at rest.
class AddInSynchronizeFlare : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizeFlare, EffectAttacher)
  public:
    float Beats = 0;
    float beatBrightness = 10;
    float restBrightness = 0;

  protected:
    void Start() override;
};

// By default the rest amount is a tenth of the beat amount, 0.1 against 1, so rest is not zero.
class AddInSynchronizeGivenGrayscale : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizeGivenGrayscale, EffectAttacher)
  public:
    float Beats = 0;
    float BeatAmount = 1;
    float RestAmount = 0.1f;

  protected:
    void Start() override;
};

// Same default range as the grayscale attacher, 0.1 at rest and 1 on a beat.
class AddInSynchronizeImageFill : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizeImageFill, EffectAttacher)
  public:
    float Beats = 0;
    float BeatAmount = 1;
    float RestAmount = 0.1f;

  protected:
    void Start() override;
};

// Both intensities default to 0, so content has to set at least one before beat and rest differ.
class AddInSynchronizeLight : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizeLight, EffectAttacher)
  public:
    float Beats = 0;
    float beatIntensity = 0;
    float restIntensity = 0;

  protected:
    void Start() override;
};

// Both simulation values start equal at 0, leaving no difference between beat and rest until
// content sets one.
class AddInSynchronizeParticle : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizeParticle, EffectAttacher)
  public:
    float Beats = 0;
    float beatSimulation = 0;
    float restSimulation = 0;

  protected:
    void Start() override;
};

// Carries the noise levels twice, as single floats and as vectors; setting one pair leaves the
// other unchanged.
class AddInSynchronizeParticleNoice : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizeParticleNoice, EffectAttacher)
  public:
    float Beats = 0;
    float beatNoice = 0;
    float restNoice = 0;
    stage::Vector3 _beatNoice;
    stage::Vector3 _restNoice;

  protected:
    void Start() override;
};

// The low end is called `minValue` here, where the other attachers have a rest value. The default
// axis choice is XYZ.
class AddInSynchronizeParticleSize : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizeParticleSize, EffectAttacher)
  public:
    float Beats = 0;
    Axis _SelectAxis = Axis::XYZ;
    float beatSize = 0;
    float minValue = 0;

  protected:
    void Start() override;
};

// The positions are single floats, not vectors, and both default to 0.
class AddInSynchronizePosition : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizePosition, EffectAttacher)
  public:
    float Beats = 0;
    float beatPos = 0;
    float restPos = 0;

  protected:
    void Start() override;
};

// Holds speeds rather than angles, with the direction in a separate flag that is off by default.
class AddInSynchronizeRotation : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizeRotation, EffectAttacher)
  public:
    float Beats = 0;
    float beatSpeed = 0;
    float restSpeed = 0;
    bool ClockWise = false;

  protected:
    void Start() override;
};

// The default beat is 1% larger than rest on each axis: a side of 200 at rest would measure 202.
class AddInSynchronizeScale : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizeScale, EffectAttacher)
  public:
    float Beats = 0;
    stage::Vector3 beatScale{1.01f, 1.01f, 1.01f};
    stage::Vector3 restScale{1, 1, 1};
    Axis _ScaleOnAxis = Axis::XYZ;

  protected:
    void Start() override;
};

// One attacher covers several gradient properties, each pair of values having its own beat and
// rest fields.
class AddInSynchronizeUIGradient : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizeUIGradient, EffectAttacher)
  public:
    float Beats = 0;
    // These five switches are separate and all start off, so content must turn on the ones it
    // wants, and more than one can be on.
    bool IsSynchronizeOffset = false;
    bool IsSynchronizeVerticleHorizontalOffset = false;
    bool IsSynchronizeRotation = false;
    bool IsSynchronizeTwoColor = false;
    bool IsSynchronizeFourColor = false;
    float beatOffset = 0;
    float restOffset = 0;
    // The two-axis counterpart of the single offset pair above; each pair is stored separately.
    stage::Vector2 VAndHBeatOffset;
    stage::Vector2 VAndHRestOffset;
    // Content names this field "Type"; in C++ that name is the component's type query.
    RotationType rotationType = RotationType::BySpeed;
    float beatRotation = 0;
    float restRotation = 0;

  protected:
    void Start() override;
};

// Defaults match the grayscale and fill attachers: 1 on a beat, 0.1 at rest.
class AddInSynchronizeUiEffectToneMode : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizeUiEffectToneMode, EffectAttacher)
  public:
    float Beats = 0;
    float BeatAmount = 1;
    float RestAmount = 0.1f;

  protected:
    void Start() override;
};

// The vibration keeps its effect's own threshold: `Beat` is carried but not copied.
class AddInSynchronizeVibration : public EffectAttacher {
    STAGE_COMPONENT(AddInSynchronizeVibration, EffectAttacher)
  public:
    float Beat = 0;
    // Unlike `Beat`, these defaults already give a beat of 10 over a rest of 0.
    float beatVibration = 10;
    float restVibration = 0;

  protected:
    void Start() override;
};
