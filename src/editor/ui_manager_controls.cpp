// UIManager's controls inside the panels: motion, the beat switch and the two effect sliders,
// the total length, random transitions, the particle object's text, the resolution, the
// watermark and play, pause and replay. Each changes the live preview and writes the choice
// into ExportController, which the render scene reads.
//
// The steps that need the catalogue (random mode, the transition parent) or the watermark are
// left out in a scene without them. The watermark belongs to the render side and is reached by
// its class name (NamedComponent).
#include <charconv>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/core/utf8_text.h"
#include "src/app/package_manager.h"
#include "src/beat/synchronize_particle.h"
#include "src/beat/synchronize_particle_noice.h"
#include "src/beat/synchronize_scale.h"
#include "src/catalogue/button_generator.h"
#include "src/catalogue/catalogue_row.h"
#include "src/catalogue/player_prefs_helper.h"
#include "src/catalogue/transaction_manager.h"
#include "src/editor/named_component.h"
#include "src/editor/ui_manager.h"
#include "src/editor/ui_video_duration.h"
#include "src/export/export_controller.h"
#include "src/music/audio_manager.h"
#include "src/shared/logger_helper.h"
#include "src/slideshow/particle_effect_data.h"
#include "src/slideshow/projector.h"
#include "src/slideshow/transition_manager_optimized.h"

// The quoted strings are the names the methods are registered under, separate from the C++
// identifiers. Renaming a method here does not rename its string, so whatever looks an operation
// up by name depends on the string staying as it is.
void UIManager::DescribeControls(stage::TypeBuilder<UIManager>& type) {
    type.Operation("MotionX", &UIManager::MotionX)
        .Operation("MotionY", &UIManager::MotionY)
        .Operation("MotionD", &UIManager::MotionD)
        .Operation("StartMotionEffect", &UIManager::StartMotionEffect)
        .Operation("DisableMotionEffect", &UIManager::DisableMotionEffect)
        .Operation("SetMotionSpeed", &UIManager::SetMotionSpeed)
        .Operation("HandleMotionEffect", &UIManager::HandleMotionEffect)
        .Operation("HandleBeat", &UIManager::HandleBeat)
        .Operation("StartBeat", &UIManager::StartBeat)
        .Operation("DisableBeat", &UIManager::DisableBeat)
        .Operation("ApplyBeatSettingForParticles", &UIManager::ApplyBeatSettingForParticles)
        .Operation("SimulationController", &UIManager::SimulationController)
        .Operation("OnDurationChange", &UIManager::OnDurationChange)
        .Operation("OnChangeRandomToggle", &UIManager::OnChangeRandomToggle)
        .Operation("OnClickRandomButton", &UIManager::OnClickRandomButton)
        .Operation("SetUIForRandomeTransition", &UIManager::SetUIForRandomeTransition)
        .Operation("OnEditTextClick", &UIManager::OnEditTextClick)
        .Operation("OpenEditTextAndroid", &UIManager::OpenEditTextAndroid)
        .Operation("ChangeText", &UIManager::ChangeText)
        .Operation("ChangeText2", &UIManager::ChangeText2)
        .Operation("SetLastExportResolution", &UIManager::SetLastExportResolution)
        .Operation("SelectResolution", &UIManager::SelectResolution)
        .Operation("OpenRemoveWatermark", &UIManager::OpenRemoveWatermark)
        .Operation("RemoveWatermark", &UIManager::RemoveWatermark)
        .Operation("Play_Press", &UIManager::Play_Press)
        .Operation("PauseVideo", &UIManager::PauseVideo)
        .Operation("PlayVideo", &UIManager::PlayVideo)
        .Operation("OnNothingHasChanged", &UIManager::OnNothingHasChanged);
}

namespace {

// Dereferences the record without a check, so an ExportController must exist before a caller runs.
// Start() in the navigation part relies on the same condition.
ExportController& Record() {
    return *ExportController::instance;
}

// Without a PackageManager the request is dropped silently, so the buttons that only talk to the
// host do nothing then.
void CallHost(const std::string& methodName) {
    if (PackageManager* bridge = PackageManager::instance.Get())
        bridge->CallStaticAndroidMethod(methodName);
}

// Takes the AudioManager method as a pointer to member, so pausing and resuming share one null
// check. A scene without music skips the call and the rest of the handler still runs.
void WithMusic(void (AudioManager::*action)()) {
    if (AudioManager* music = AudioManager::instance.Get()) (music->*action)();
}

void RestartSlideshow() {
    if (TransitionManagerOptimized* player = TransitionManagerOptimized::instance.Get())
        player->StartAnimation();
}

void FadePreview() {
    if (Projector* projector = Projector::instance.Get()) projector->PlayFadeInOut();
}

// The registry of the live particle object, or none between objects.
SynchronizablePlugins* LiveParticlePlugins() {
    // The result points into the live ParticleEffectData itself, so it is good only while that
    // object lives. Callers fetch it again on each slider change instead of keeping it.
    ParticleEffectData* live = ParticleEffectData::instance.Get();
    return live ? &live->AllUsedSynchronizablePlugins : nullptr;
}

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

}  // namespace

// --- motion

void UIManager::MotionX() {
    // Start() calls this method, so the editor opens with motion on and a motionType already in
    // the record. Sprite 0 is the "on" picture and sprite 1 the "off" one. The name given to the
    // preview animator and the one stored must be the same constant, because the render scene
    // plays record.motionType by name.
    isMotionEnable = true;
    motionButton->SetSprite(motionOnOffSprite.at(0));
    _Motion->Play(AppConstant::MotionX);
    Record().motionEnabled = true;
    Record().motionType = AppConstant::MotionX;
}

void UIManager::MotionY() {
    isMotionEnable = true;
    motionButton->SetSprite(motionOnOffSprite.at(0));
    _Motion->Play(AppConstant::MotionY);
    Record().motionEnabled = true;
    Record().motionType = AppConstant::MotionY;
}

void UIManager::MotionD() {
    isMotionEnable = true;
    motionButton->SetSprite(motionOnOffSprite.at(0));
    _Motion->Play(AppConstant::MotionD);
    Record().motionEnabled = true;
    Record().motionType = AppConstant::MotionD;
}

// Turns motion on without choosing a direction. The record's motionType is not written, so it
// still holds the choice of the last MotionX, MotionY or MotionD call.
void UIManager::StartMotionEffect() {
    isMotionEnable = true;
    motionButton->SetSprite(motionOnOffSprite.at(0));
    _Motion->Play("Motion");
    Record().motionEnabled = true;
}

void UIManager::DisableMotionEffect() {
    LoggerHelper::Print("Motion Disable.!");
    isMotionEnable = false;
    motionButton->SetSprite(motionOnOffSprite.at(1));
    // The preview animator is sent to its "Off" state and stays enabled, so a later Play can start
    // motion again. The record keeps motionType and motionSpeed; the render scene checks
    // motionEnabled first and then reads neither.
    _Motion->Play("Off");
    Record().motionEnabled = false;
}

void UIManager::SetMotionSpeed(const std::string& value) {
    LoggerHelper::Print("Motion Value - " + value);
    stage::Log::Info("Motion Value - " + value);
    // from_chars reads "." as the decimal point whatever the machine's locale. The whole text
    // must be the number, and an infinity or NaN would stop or run away the animation.
    float speed = 0;
    // from_chars works on a pointer range and needs no terminating zero. It reports where it
    // stopped, which the check below compares with the end of the text.
    const char* begin = value.data();
    const char* end = begin + value.size();
    auto [stop, error] = std::from_chars(begin, end, speed, std::chars_format::general);
    // "1.5" passes. "1,5" and "1.5x" stop before the end, " 1.5" fails on the leading space, and
    // "inf" parses but is not finite. Zero and negative numbers are accepted. A refused text
    // returns before the animator or the record is touched, so both keep the earlier speed.
    if (value.empty() || error != std::errc() || stop != end || !std::isfinite(speed)) return;
    _Motion->SetSpeed(speed);
    // The text for the log is made from the parsed number: 1.5 becomes "1.500000", then "1.5"; 10
    // becomes "10.000000", then "10.", then "10". The decimal point stops the stripping, so the
    // zero of 10 survives. The record gets the unshortened float.
    std::string shown = std::to_string(speed);
    shown.erase(shown.find_last_not_of('0') + 1);
    if (!shown.empty() && shown.back() == '.') shown.pop_back();
    LoggerHelper::Print("Motion Float Value - " + shown);
    stage::Log::Info("Motion Float Value - " + shown);
    Record().motionSpeed = speed;
}

void UIManager::HandleMotionEffect() {
    // Only asks the host to show its motion screen. The preview and the record stay as they are
    // until one of the motion operations is called.
    CallHost("ShowMotionEffect");
}

// --- beat

void UIManager::HandleBeat() {
    // Decides by the editor's own flag, not by the record. Start() clears the flag but leaves
    // record.beatEnabled alone, so the first press after a start goes to StartBeat() whatever the
    // record holds.
    if (isBeatEnable)
        DisableBeat();
    else
        StartBeat();
}

namespace {

// The transition parent's SynchronizeScale (the intake's scene reference), or none.
SynchronizeScale* TransitionBeatScale() {
    // Both the intake and its parent reference can be missing, and the parent may carry no
    // SynchronizeScale. In all these cases the callers skip the preview and still write the
    // record.
    ButtonGenerator* intake = ButtonGenerator::instance.Get();
    stage::GameObject* parent = intake ? intake->parentOfTransition.Get() : nullptr;
    return parent ? parent->GetComponent<SynchronizeScale>() : nullptr;
}

}  // namespace

void UIManager::StartBeat() {
    isBeatEnable = true;
    beatButton->SetSprite(beatOnOffSprite.at(0));
    if (SynchronizeScale* scale = TransitionBeatScale()) scale->SetEnabled(true);
    // Written even when the preview has nothing to scale, because the render scene applies it to
    // the SynchronizeScale of its own transition parent.
    Record().beatEnabled = true;
}

void UIManager::DisableBeat() {
    LoggerHelper::Print("Beat Disable.!");
    isBeatEnable = false;
    beatButton->SetSprite(beatOnOffSprite.at(1));
    if (SynchronizeScale* scale = TransitionBeatScale()) scale->SetEnabled(false);
    Record().beatEnabled = false;
}

void UIManager::ApplyBeatSettingForParticles() {
    SynchronizablePlugins* plugins = LiveParticlePlugins();
    // With no live particle object the slider move changes nothing, the record included.
    if (!plugins) return;
    try {
        ExportController& record = Record();
        // The sign is dropped, so a slider at -0.4 and one at 0.4 both store 0.4.
        record.beatValue = std::fabs(sliderBeat->value());
        // Marks the value as the user's own. Start() clears this flag, and until it is set the
        // particle objects keep their templates' beat values.
        record.beatValueChosen = true;
        // Must come after the two writes above, since it takes the values from the record. It
        // passes on the simulation value as well, which is why Start() fills that in from its
        // slider beforehand.
        record.ApplyUserParticleSettings(*plugins);
    } catch (const std::exception& e) {
        stage::Log::Error(std::string("Found an error on ApplyBeatSettingForParticles() ") +
                          e.what());
    }
}

// Works as ApplyBeatSettingForParticles() does, but keeps the sign of the slider and has no guard
// of its own, so an exception goes on to the caller.
void UIManager::SimulationController() {
    SynchronizablePlugins* plugins = LiveParticlePlugins();
    if (!plugins) return;
    ExportController& record = Record();
    record.simulationValue = sliderSimulation->value();
    record.simulationValueChosen = true;
    record.ApplyUserParticleSettings(*plugins);
}

// --- duration

void UIManager::OnDurationChange() {
    const float value = durationSlider->value();
    // The record keeps the fraction and only the label is rounded: 12.4 is stored as 12.4 and
    // shown as "12". This write is the reason the slideshow's own length is set on the slider
    // without notifying.
    Record().slideCompleteDuration = value;
    sliderCurrentDuration->SetText(std::to_string(static_cast<long>(std::nearbyint(value))));
}

// --- random transitions

void UIManager::OnChangeRandomToggle() {
    // The random-mode switches live with the transition catalogue.
    if (TransactionManager* catalogue = TransactionManager::instance.Get()) {
        // The toggle is read before SetUIForRandomeTransition() runs, because that call overwrites
        // it from the record. Without a catalogue nothing here changes the record, so the toggle
        // falls back to the stored mode.
        if (randomToggle->isOn())
            catalogue->EnableRandom();
        else
            catalogue->DiableRandom();
    }
    FadePreview();
    SetUIForRandomeTransition();
}

void UIManager::OnClickRandomButton() {
    // Flipped silently because the handler is called directly on the next line; a notifying change
    // could run it a second time.
    randomToggle->SetIsOnWithoutNotify(!randomToggle->isOn());
    OnChangeRandomToggle();
}

void UIManager::SetUIForRandomeTransition() {
    // The record decides and the toggle follows. The silent set keeps this refresh from going back
    // into OnChangeRandomToggle(), which calls this method itself.
    const bool on = Record().isRandomTransitionEnabled();
    randomToggle->SetIsOnWithoutNotify(on);
    if (ThemeButtons* random = randomTransitionBtn.Get()) {
        if (on) {
            // The random button becomes the selected transition button, as a tapped one does.
            catalogue::MoveSelectionMark(selectedTransitionBtn, transitionOnOffSprite, *random);
        } else if (stage::Image* border = random->borderImage.Get()) {
            // Switching random mode off only gives the random button its unselected border.
            // selectedTransitionBtn is not changed here; the mark moves when a transition is
            // selected.
            border->SetSprite(transitionOnOffSprite.at(1));
        }
    }
    stage::Log::Info(std::string("DD... Random status is : ") + TrueFalse(on));
}

// --- the particle object's text

void UIManager::OnEditTextClick() {
    try {
        ParticleEffectData& live = *ParticleEffectData::instance;
        // An effect without text has nothing to edit, so the host shows a notice and the music
        // plays on. Otherwise the music is paused here and ChangeText() resumes it when the new
        // text arrives.
        if (!live.ParticleText.empty()) {
            WithMusic(&AudioManager::PauseAudio);
            isEditTextADResponseReceived = false;
            OpenEditTextAndroid();
        } else {
            CallHost("ShowNoEditableText");
        }
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on OnEditTextClick() ") + e.what());
    }
}

void UIManager::OpenEditTextAndroid() {
    // Sends the text from the record, so the host's editor receives the last text kept, already
    // cut to the title length.
    if (PackageManager* bridge = PackageManager::instance.Get())
        bridge->CallStaticAndroidMethodWithDataContext("SetTextData", Record().inputedText);
}

void UIManager::ChangeText(const std::string& text) {
    try {
        // The music resumes before the text is applied. ChangeText2() catches its own exceptions,
        // so trouble with the text does not leave the song paused. Calling ChangeText2() directly
        // changes the text without touching the music.
        WithMusic(&AudioManager::UnPauseAudio);
        ChangeText2(text);
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error ChangeText() ") + e.what());
    }
}

void UIManager::ChangeText2(const std::string& text) {
    try {
        // Beyond what a title can show, a text only costs shaping and drawing time (a 100k
        // character one made the export six times slower) and shows nothing more.
        std::string title = text;
        if (const std::size_t characters = stage::Utf8CharacterCount(text);
            characters > kMaxTitleCharacters) {
            // The limit counts characters but resize() counts bytes, so the offset of the first
            // character to drop is looked up. A two-byte letter such as "é" is then kept or
            // dropped whole, not split. A text of exactly kMaxTitleCharacters is left as it is.
            title.resize(stage::Utf8CharacterOffset(text, kMaxTitleCharacters));
            stage::Log::Warning("the particle text has " + std::to_string(characters) +
                                " characters; a title shows at most " +
                                std::to_string(kMaxTitleCharacters) + ": the first " +
                                std::to_string(kMaxTitleCharacters) + " are kept");
        }
        // Stored before the live object is looked up, so the text is kept even between particle
        // objects. The render scene sets this same string on its own particle copy.
        Record().inputedText = title;
        if (ParticleEffectData* live = ParticleEffectData::instance.Get()) live->SetText(title);
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error ChangeText() ") + e.what());
    }
}

// --- resolution

void UIManager::SetLastExportResolution() {
    // Clears the toggles first so that one is lit at the end. The silent setter keeps
    // SelectResolution() from running halfway through and saving a state that is only passing.
    for (stage::Toggle* toggle : {sdToggle.Get(), hdToggle.Get(), fhdToggle.Get()})
        if (toggle) toggle->SetIsOnWithoutNotify(false);
    const VideoResolution stored = PlayerPrefsHelper::instance->GetVideoResolution();
    Record().videoResolution = stored;
    const char* name = "FULLHD";
    if (stored == VideoResolution::SD) {
        sdToggle->SetIsOnWithoutNotify(true);
        name = "SD";
    } else if (stored == VideoResolution::HD) {
        hdToggle->SetIsOnWithoutNotify(true);
        name = "HD";
    } else {
        // Any stored value other than SD or HD ends here and is shown as FULLHD.
        fhdToggle->SetIsOnWithoutNotify(true);
    }
    LoggerHelper::Print(std::string("Selected Resolution is : ") + name);
}

void UIManager::SelectResolution() {
    // Has no initial value, which is fine because each path either assigns it or returns. The
    // first lit toggle wins in the order SD, HD, FULLHD. With none lit, the record and the saved
    // preference stay as they were.
    VideoResolution chosen;
    if (sdToggle->isOn())
        chosen = VideoResolution::SD;
    else if (hdToggle->isOn())
        chosen = VideoResolution::HD;
    else if (fhdToggle->isOn())
        chosen = VideoResolution::FULLHD;
    else
        return;
    Record().videoResolution = chosen;
    // The preference number is one above the enum's value, so an enum value of 0 is saved as 1.
    // The record holds the enum itself. Saving it lets SetLastExportResolution() restore the
    // choice at the next start.
    PlayerPrefsHelper::instance->SetVideoResolution(static_cast<int>(chosen) + 1);
}

// --- watermark

void UIManager::OpenRemoveWatermark() {
    LoggerHelper::Print("OpenRemoveWatermark");
}

void UIManager::RemoveWatermark() {
    // A false result is taken to mean that no such component is in the scene, and is only logged.
    if (!NamedComponent::Call("WatermarkManager", "DisableWatermarkLogo"))
        stage::Log::Warning("RemoveWatermark: no WatermarkManager in the scene");
}

// --- play, pause and replay

void UIManager::Play_Press() {
    stage::Log::Info(std::string("Playpressed... Random status is : ") +
                     TrueFalse(Record().isRandomTransitionEnabled()));
    UIVideoDuration* bar = UIVideoDuration::instance.Get();
    // The finished state is tested before the time scale, because at the end a press must restart
    // the show and not pause or resume it. Without a bar, the time scale alone decides.
    if (bar && bar->isExecutionFinished) {
        FadePreview();
        RestartSlideshow();
        replayPanel->SetActive(false);
        replaybtn->SetActive(true);
    } else if (stage::Time::timeScale() != 0) {
        // The music is paused separately from the clock, and the resume branch below undoes the
        // same three steps. At time scale 0 the playback bar stands still too, since it runs in
        // game time.
        WithMusic(&AudioManager::PauseAudio);
        replayPanel->SetActive(true);
        stage::Time::SetTimeScale(0);
    } else {
        WithMusic(&AudioManager::UnPauseAudio);
        replayPanel->SetActive(false);
        stage::Time::SetTimeScale(1);
    }
}

void UIManager::PauseVideo() {
    // Stops game time only. The music and the replay panel are left alone, unlike in Play_Press().
    stage::Time::SetTimeScale(0);
}

void UIManager::PlayVideo() {
    stage::Time::SetTimeScale(1);
}

void UIManager::OnNothingHasChanged() {
    // Runs the show again from its start with the settings already in place, without the fade that
    // Play_Press() uses for a replay.
    replayPanel->SetActive(false);
    RestartSlideshow();
}
