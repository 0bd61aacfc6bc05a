// ApplyExportSetting — rebuilds the editor's composition in the render scene from the export
// record when the scene starts: the song on the recorder's source, the canvas shape, the
// motion, the watermark, the particle object with the user's text, and the transition, and
// then starts the slideshow, whose start begins the recording.
//
// Without a transition in the record the slideshow keeps the scene's own template and says
// so, so the show (and the recording) still ends. The first one made is `instance`. Main
// thread.
#pragma once

#include "engine/anim/animator.h"
#include "engine/core/stage.h"
#include "src/slideshow/projector.h"

class ApplyExportSetting : public stage::Component {
    STAGE_COMPONENT(ApplyExportSetting, stage::Component)

  public:
    static inline stage::PerEngineRef<ApplyExportSetting> instance;

    stage::Ref<stage::GameObject> parentOfTransition;
    stage::Ref<stage::Transform> parentOfParticle;
    stage::Ref<stage::Transform> parentOfTemplate;  // not used
    stage::Ref<stage::Animator> motionAnimator;
    stage::Ref<Projector> projector;
    stage::Ref<stage::GameObject> watermark;

    void SetAudioClip();
    void SetMotionSettings();
    void ManageWatermark();
    void ManageTransition();
    void GenerateParticle();
    void SetRenderTexture();
    void GeneratPlayableObject();

  protected:
    void Awake() override;
    void Start() override;
};
