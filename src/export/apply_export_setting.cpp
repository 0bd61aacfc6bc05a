/*
 * Builds the render scene's show from the choices the editor left in ExportController. Start()
 * first fixes the random seed and clears the audio history, then sets the song, the canvas, the
 * motion and the watermark. The transition step comes last because it creates the particle object
 * and then starts the slideshow, so everything set earlier is in place by the first frame. The
 * watermark switch is the exception to the single source: it comes from the settings store.
 * ExportController, Capture and the slideshow player must exist before Start() runs.
 */
#include "src/export/apply_export_setting.h"

#include "engine/audio/audio_system.h"
#include "engine/core/random.h"
#include "engine/core/rect_transform.h"
#include "engine/store/settings_store.h"
#include "src/beat/synchronize_scale.h"
#include "src/export/capture.h"
#include "src/export/export_controller.h"
#include "src/shared/app_constant.h"
#include "src/shared/logger_helper.h"
#include "src/shared/utility.h"
#include "src/slideshow/particle_effect_data.h"
#include "src/slideshow/transition_manager_optimized.h"

// The field strings connect the scene's references to the members, and the operation strings let
// single steps be called by name. Both are separate from the C++ identifiers, so a rename in the
// code must leave them unchanged.
STAGE_REGISTER(ApplyExportSetting) {
    type.Field("parentOfTransition", &ApplyExportSetting::parentOfTransition)
        .Field("parentOfParticle", &ApplyExportSetting::parentOfParticle)
        .Field("parentOfTemplate", &ApplyExportSetting::parentOfTemplate)
        .Field("motionAnimator", &ApplyExportSetting::motionAnimator)
        .Field("projector", &ApplyExportSetting::projector)
        .Field("watermark", &ApplyExportSetting::watermark)
        .Operation("SetAudioClip", &ApplyExportSetting::SetAudioClip)
        .Operation("SetMotionSettings", &ApplyExportSetting::SetMotionSettings)
        .Operation("ManageWatermark", &ApplyExportSetting::ManageWatermark)
        .Operation("ManageTransition", &ApplyExportSetting::ManageTransition)
        .Operation("GenerateParticle", &ApplyExportSetting::GenerateParticle)
        .Operation("SetRenderTexture", &ApplyExportSetting::SetRenderTexture)
        .Operation("GeneratPlayableObject", &ApplyExportSetting::GeneratPlayableObject);
}

void ApplyExportSetting::Awake() {
    // The first component to wake stays the instance; a later one does not replace it while it
    // lives.
    if (!instance) instance = this;
}

void ApplyExportSetting::Start() {
    // Everything random from here on (the particle systems' seeds) follows the record, so
    // the same record gives the same frames in every run and process.
    stage::Random::InitState(ExportController::instance->seed);
    // The beats are heard in the output: the recording starts from silence, not from what the
    // editor played last.
    if (stage::AudioSystem* audio = stage::AudioSystem::Current()) audio->ClearOutputHistory();
    // The song is handed over before ManageTransition() starts the slideshow.
    SetAudioClip();
    projector->ActiveCurrentSettedCanvas();
    SetMotionSettings();
    ManageWatermark();
    ManageTransition();
}

void ApplyExportSetting::SetAudioClip() {
    Capture::instance->recordableAudio->SetClip(ExportController::instance->selectionAudioClip);
}

void ApplyExportSetting::SetMotionSettings() {
    ExportController& record = *ExportController::instance;
    // With motion off, or no animator in the scene, the type and speed are not read and the
    // animator stays as the scene has it.
    if (!record.motionEnabled || !motionAnimator) return;
    motionAnimator->SetEnabled(true);
    motionAnimator->Play(record.motionType);
    motionAnimator->SetSpeed(record.motionSpeed);
}

void ApplyExportSetting::ManageWatermark() {
    // A key that was never saved reads as 0, which means no watermark. Any other number turns it
    // on.
    const bool on = stage::SettingsStore::Main().GetInt(AppConstant::WATERMARKKEY, 0) != 0;
    LoggerHelper::Print(std::string("Watermark is") + (on ? "Enable" : "Disable"));
    if (watermark) watermark->SetActive(on);
}

void ApplyExportSetting::ManageTransition() {
    // The particle copy is made before the player starts, so it is already there when the
    // slideshow begins.
    GenerateParticle();
    TransitionManagerOptimized& player = *TransitionManagerOptimized::instance;
    // The chosen transition must be set before StartAnimation(). Without one the player keeps the
    // template it already has, and the show still starts.
    if (stage::Template* chosen = ExportController::instance->exportableTransition.Get())
        player.repeatTranstionPrefab = *chosen;
    else
        LoggerHelper::Print("No transition in the export record: the render scene plays its own");
    player.StartAnimation();
}

void ApplyExportSetting::GenerateParticle() {
    ExportController& record = *ExportController::instance;
    stage::Template* particle = record.exportableParticle.Get();
    if (!particle) {
        LoggerHelper::Print("Not found particle on GenerateParticle()");
        return;
    }
    stage::GameObject& copy = particle->Instantiate(&parentOfParticle->gameObject());
    // The copy is created under parentOfParticle, then its local position and rotation are reset
    // so that it sits exactly on that parent, whatever offset its template carries.
    copy.transform().SetLocalPosition({0, 0, 0});
    copy.transform().SetLocalRotation(stage::Quaternion::identity());
    // Gives the copy the user's text as ChangeText2() stored it, already cut to the title length.
    if (ParticleEffectData* data = ParticleEffectData::instance.Get())
        data->SetText(record.inputedText);
    // Only a copy laid out as a UI rectangle gets the default layout; others keep the position set
    // above.
    if (stage::RectTransform* rect = copy.rectTransform()) Utility::SetDefaultSettingToGo(*rect);
    if (parentOfTransition)
        if (SynchronizeScale* scale = parentOfTransition->GetComponent<SynchronizeScale>())
            scale->SetEnabled(record.beatEnabled);
}

void ApplyExportSetting::SetRenderTexture() {
    projector->ActiveCurrentSettedCanvas();
}

// Repeats only the last two steps of Start(). The song, the canvas, the motion and the random seed
// are left as they are.
void ApplyExportSetting::GeneratPlayableObject() {
    ManageWatermark();
    ManageTransition();
}
