// SynchronizeColor — on each beat, a colour picked at random from `colors` (white when the
// list is empty); between beats, every target eases back to `defaultColor`.
//
// Single-target mode (`shouldChangeParticleMatColor` false): the first of a UI image, a UI
// text, a particle system (its renderer's own material, "_TintColor") or a light found on its
// object at start. Images, texts and materials ramp to the beat colour over `timeToBeat`; a
// light takes it at once.
//
// List mode: the listed images, texts and lights take the colour at once, and the own
// materials of the listed particle systems ramp to it one after another, so a pulse runs
// through the particle layers; the lights change when the last ramp ends.
#pragma once

#include <vector>

#include "engine/fx/light.h"
#include "engine/fx/particle_system.h"
#include "engine/render/material.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "src/beat/sound_syncer.h"

class SynchronizeColor : public SoundSyncer {
    STAGE_COMPONENT(SynchronizeColor, SoundSyncer)

  public:
    static constexpr const char* kTintColor = "_TintColor";

    bool shouldChangeParticleMatColor = false;
    std::vector<stage::Color> colors;
    stage::Color defaultColor;
    std::vector<stage::Ref<stage::Image>> _ImageList;
    std::vector<stage::Ref<stage::Text>> _TextList;
    std::vector<stage::Ref<stage::ParticleSystem>> _ParticleSystem;
    std::vector<stage::Ref<stage::Light>> _Lights;
    bool _IsAffectedToUserSetting = false;

    void OnStart() override;
    void OnBeat() override;
    void OnUpdate() override;
    stage::Task MoveToColor(stage::Color _target);

    // The index of the colour picked last.
    int lastPick() const { return num; }

  private:
    stage::Color GetColor();
    // The own material of the renderer on a particle system's object.
    static stage::Material* OwnMaterialOf(stage::ParticleSystem& system);
    static stage::Color Eased(stage::Color current, stage::Color rest, float s) {
        return current + (rest - current) * s;
    }

    int num = 0;
    stage::Ref<stage::Image> img;
    stage::Ref<stage::Text> txt;
    stage::Ref<stage::ParticleSystem> particle;
    stage::Ref<stage::Material> mat;
    stage::Ref<stage::Light> light;
    std::vector<stage::Ref<stage::Material>> _MaterialList;
};
