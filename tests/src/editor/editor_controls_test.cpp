// The editor's controls in the shipped "MainMenu", one table per panel, driven by scripted
// taps, drags and keys on the fixed clock with the host app simulated: each control changes
// the preview and the record, and the host gets the calls its screens answer.
#include <gmock/gmock.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/ui/toggle.h"
#include "src/beat/synchronize_color.h"
#include "src/beat/synchronize_scale.h"
#include "src/catalogue/button_generator.h"
#include "src/catalogue/particle_manager.h"
#include "src/catalogue/transaction_manager.h"
#include "src/editor/ui_video_duration.h"
#include "src/export/apply_export_setting.h"
#include "src/export/watermark_manager.h"
#include "tests/src/editor/editor_controls_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(EditorControlsTest, MotionPanel) {
    UIManager& editor = OpenEditor();
    stage::Animator& motion = *editor._Motion;
    EXPECT_EQ(motion.currentState(), "MotionX") << "motion X is the default at every start";
    EXPECT_TRUE(editor.isMotionEnable);
    EXPECT_EQ(editor.motionButton->sprite(), editor.motionOnOffSprite[0]);

    // The host's motion screen answers with these messages.
    struct Row {
        const char* operation;
        const char* state;
        bool enabled;
        const char* motionType;
    };
    const Row table[] = {
        {"DisableMotionEffect", "Off", false, "MotionX"},
        {"MotionY", "MotionY", true, "MotionY"},
        {"MotionD", "MotionD", true, "MotionD"},
        {"StartMotionEffect", "Motion", true, "MotionD"},
        {"MotionX", "MotionX", true, "MotionX"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.operation);
        host->SendHostMessage("UIManager", row.operation);
        Frames(1);
        EXPECT_EQ(motion.currentState(), row.state);
        EXPECT_EQ(editor.isMotionEnable, row.enabled);
        EXPECT_EQ(Record().motionEnabled, row.enabled);
        EXPECT_EQ(Record().motionType, row.motionType);
        EXPECT_EQ(editor.motionButton->sprite(), editor.motionOnOffSprite[row.enabled ? 0 : 1]);
    }

    // Only a finite number with "." as the point sets the speed.
    struct Speed {
        const char* text;
        float expected;
    };
    const Speed speeds[] = {{"1.5", 1.5f}, {"abc", 1.5f}, {"2,5", 1.5f},  {"inf", 1.5f},
                            {"nan", 1.5f}, {"", 1.5f},    {"1.5x", 1.5f}, {"0.25", 0.25f}};
    for (const Speed& speed : speeds) {
        SCOPED_TRACE(speed.text);
        const std::size_t parsedBefore = log.Count("Motion Float Value - ");
        host->SendHostMessage("UIManager", "SetMotionSpeed", speed.text);
        Frames(1);
        EXPECT_FLOAT_EQ(motion.speed, speed.expected);
        EXPECT_FLOAT_EQ(Record().motionSpeed, speed.expected);
        EXPECT_TRUE(log.Contains(std::string("Motion Value - ") + speed.text));
        const bool parsed = std::string(speed.text) == "1.5" || std::string(speed.text) == "0.25";
        EXPECT_EQ(log.Count("Motion Float Value - ") > parsedBefore, parsed);
    }
    EXPECT_TRUE(log.Contains("Motion Float Value - 0.25"));
}

TEST_F(EditorControlsTest, TransitionsPanel) {
    UIManager& editor = OpenEditor();
    editor.OpenTransitionPanel();
    Frames(12);

    // One tap sends nothing, a double tap opens the host's motion screen once, a third quick
    // tap adds nothing.
    input.Tap("Motion Chip");
    Frames(20);
    EXPECT_THAT(HostCalls("ShowMotionEffect"), IsEmpty());
    input.DoubleTap("Motion Chip");
    EXPECT_THAT(HostCalls("ShowMotionEffect"), ElementsAre("ShowMotionEffect(activity)"));
    input.Tap("Motion Chip");
    EXPECT_EQ(HostCalls("ShowMotionEffect").size(), 1u);

    // The beat switch flips the record, its picture and the slides' scale pulse.
    auto& intake = stage::GameObject::Create("ButtonGenerator").AddComponent<ButtonGenerator>();
    intake.parentOfTransition =
        TransitionManagerOptimized::instance->placeToInstiante->gameObject();
    SynchronizeScale& pulse = *intake.parentOfTransition->GetComponent<SynchronizeScale>();
    ASSERT_FALSE(editor.isBeatEnable);
    EXPECT_FALSE(pulse.enabled());
    for (bool expected : {true, false, true}) {
        input.Tap("Beat Chip");
        EXPECT_EQ(pulse.enabled(), expected);
        EXPECT_EQ(editor.isBeatEnable, expected);
        EXPECT_EQ(Record().beatEnabled, expected);
        EXPECT_EQ(editor.beatButton->sprite(), editor.beatOnOffSprite[expected ? 0 : 1]);
    }

    // The random button shows the record's random mode, and marks itself when it is on.
    ThemeButtons& random = *editor.randomTransitionBtn;
    for (bool on : {true, false}) {
        Record().SetRandomTransitionEnabled(on);
        editor.SetUIForRandomeTransition();
        EXPECT_EQ(editor.randomToggle->isOn(), on);
        EXPECT_EQ(random.borderImage->sprite(), editor.transitionOnOffSprite[on ? 0 : 1]);
        EXPECT_EQ(editor.selectedTransitionBtn.Get(), &random);
        EXPECT_TRUE(
            log.Contains(std::string("DD... Random status is : ") + (on ? "True" : "False")));
    }
}

TEST_F(EditorControlsTest, TheRandomToggleReplansTheQueueAndThePreviewPlaysFromIt) {
    UIManager& editor = OpenEditor();
    PlayPhotos(4);
    editor.OpenTransitionPanel();
    Frames(12);
    TransitionManagerOptimized& player = *TransitionManagerOptimized::instance;
    const auto& builtIn = TransactionManager::instance->builtInEntries();
    ASSERT_GT(builtIn.size(), 2u) << "the shipped catalogue has transitions to draw from";
    auto templateOf = [&builtIn](int id) {
        for (const auto& entry : builtIn)
            if (entry.id == id) return entry.prefab;
        return stage::Ref<stage::Template>();
    };

    std::deque<ExportController::RandomTransition> firstPlan;
    for (std::uint64_t seed : {7u, 8u}) {
        SCOPED_TRACE(seed);
        stage::Random::InitState(seed);
        input.Tap("Random");
        ASSERT_TRUE(Record().isRandomTransitionEnabled());
        EXPECT_TRUE(editor.randomToggle->isOn());
        EXPECT_EQ(editor.selectedTransitionBtn.Get(), editor.randomTransitionBtn.Get());

        // A new plan, one transition for each change of photo, drawn from the built-in row.
        const auto plan = Record().lstOfRandomAnimation;
        ASSERT_EQ(plan.size(), 3u);
        for (const auto& [id, prefab] : plan) {
            EXPECT_TRUE(prefab) << id;
            EXPECT_EQ(prefab, templateOf(id)) << id;
        }
        if (seed == 7u)
            firstPlan = plan;
        else
            EXPECT_NE(plan, firstPlan) << "switching random on again draws a new plan";

        // The preview restarted from the first photo and takes the plan's transitions in order.
        EXPECT_EQ(player.spriteIndex(), 1);
        const int slideFrames = static_cast<int>(std::ceil(player.slideChangeTime * 30)) + 1;
        for (std::size_t change = 0; change < plan.size(); ++change) {
            EXPECT_EQ(player.repeatTranstionPrefab, plan[change].second) << change;
            EXPECT_EQ(player.lstOfRandomAnimation.size(), plan.size() - change - 1);
            Frames(slideFrames);
            EXPECT_EQ(player.spriteIndex(), static_cast<int>(change) + 2);
        }
        EXPECT_EQ(Record().lstOfRandomAnimation, plan) << "the record keeps the plan for export";

        // Off again: the preview goes back to the chosen transition.
        input.Tap("Random");
        EXPECT_FALSE(Record().isRandomTransitionEnabled());
        EXPECT_FALSE(editor.randomToggle->isOn());
        EXPECT_EQ(player.spriteIndex(), 1);
        if (Record().exportableTransition)
            EXPECT_EQ(player.repeatTranstionPrefab, Record().exportableTransition);
    }
}

TEST_F(EditorControlsTest, ParticlesPanel) {
    UIManager& editor = OpenEditor();
    editor.OpenParticlePanel();
    Frames(12);
    stage::Slider& beat = SliderNamed("Beat Slider");
    stage::Slider& simulation = SliderNamed("Simulation Slider");
    const float simulationAtStart = simulation.value();
    ASSERT_GT(simulationAtStart, 0);
    EXPECT_FLOAT_EQ(Record().simulationValue, simulationAtStart)
        << "the record starts from what the simulation slider shows";

    // With no particle object the sliders change nothing.
    input.Drag("Beat Slider", {60, 0});
    EXPECT_FLOAT_EQ(Record().beatValue, 0);

    // The beat slider writes its value into the live object's effects; the particles keep
    // the simulation slider's speed, never a value nobody chose.
    LiveParticle live = MakeParticle();
    input.Drag("Beat Slider", {-40, 0});
    EXPECT_FLOAT_EQ(Record().beatValue, std::fabs(beat.value()));
    EXPECT_FLOAT_EQ(live.followsSpeed->bias, Record().beatValue);
    EXPECT_FLOAT_EQ(live.followsNoise->bias, Record().beatValue);
    EXPECT_FLOAT_EQ(live.followsSpeed->max, simulationAtStart);
    EXPECT_FLOAT_EQ(live.ownNoise->bias, 7) << "an effect that keeps its own values";

    // The simulation slider: the record keeps the sign, the effects that follow the editor
    // take the magnitude. Once the beat slider has moved, its writes come again with every
    // slider change, so the speed effects it reaches follow the magnitude too.
    live.ownSpeed->max = 7;
    simulation.SetMinValue(-4);
    struct Row {
        float value;
        float magnitude;
    };
    for (Row row : {Row{-2, 2}, Row{3, 3}, Row{0.5f, 0.5f}}) {
        SCOPED_TRACE(row.value);
        simulation.SetValue(row.value);
        EXPECT_FLOAT_EQ(Record().simulationValue, row.value);
        EXPECT_FLOAT_EQ(live.followsSpeed->max, row.magnitude);
        EXPECT_FLOAT_EQ(live.ownSpeed->max, row.magnitude);
        EXPECT_FLOAT_EQ(live.followsNoise->bias, row.magnitude);
        EXPECT_EQ(live.followsNoise->_beatNoice,
                  (stage::Vector3{row.magnitude, row.magnitude, row.magnitude}));
        EXPECT_FLOAT_EQ(live.ownNoise->bias, 7);
    }
    simulation.SetValue(-2);
    beat.SetValue(12);
    EXPECT_FLOAT_EQ(live.followsSpeed->max, 2) << "the beat slider keeps the speed's magnitude";
}

// What the beat and simulation sliders write, as one list of numbers per particle object: each
// speed effect's threshold and peak, each noise effect's threshold and beat noise, and every
// other registered effect's threshold.
std::vector<float> SliderWrittenValues(const SynchronizablePlugins& plugins) {
    std::vector<float> values;
    for (const auto& entry : plugins._SynchronizeParticle)
        if (const SynchronizeParticle* effect = entry.Get())
            values.insert(values.end(), {effect->bias, effect->max});
    for (const auto& entry : plugins._SynchronizeParticleNoice)
        if (const SynchronizeParticleNoice* effect = entry.Get())
            values.insert(values.end(), {effect->bias, effect->_beatNoice.x});
    for (const auto& entry : plugins._SynchronizeColors)
        if (const SynchronizeColor* effect = entry.Get()) values.push_back(effect->bias);
    for (const auto& entry : plugins._SynchronizeScale)
        if (const SynchronizeScale* effect = entry.Get()) values.push_back(effect->bias);
    return values;
}

// The sliders' values reach every particle object the user sees after moving them: one chosen
// later in the editor, and the render scene's copy, whatever order the sliders were moved in.
TEST_F(EditorControlsTest, TheSlidersValuesReachANewlyChosenParticleAndTheRenderScenesCopy) {
    UIManager& editor = OpenEditor();
    PlayPhotos(2);
    editor.OpenParticlePanel();
    Frames(12);
    ParticleManager& particles = *ParticleManager::instance;
    particles.LoadParticleById(1);
    Frames(12);
    const std::vector<float> untouched =
        SliderWrittenValues(ParticleEffectData::instance->AllUsedSynchronizablePlugins);
    ASSERT_FALSE(untouched.empty()) << "the first built-in effect follows the sliders";

    stage::Slider& simulation = SliderNamed("Simulation Slider");
    stage::Slider& beat = SliderNamed("Beat Slider");
    simulation.SetValue(3.5f);
    beat.SetValue(14);
    particles.LoadParticleById(8);  // speed, noise and scale effects follow the sliders
    Frames(12);                     // the shown variant's attachers start a frame after the object
    ParticleEffectData* chosen = ParticleEffectData::instance.Get();
    ASSERT_NE(chosen, nullptr);
    const SynchronizablePlugins& preview = chosen->AllUsedSynchronizablePlugins;
    ASSERT_FALSE(preview._SynchronizeParticle.empty());
    ASSERT_FALSE(preview._SynchronizeParticleNoice.empty());
    for (const auto& entry : preview._SynchronizeParticle) {
        EXPECT_FLOAT_EQ(entry->bias, 14) << "the beat strength";
        EXPECT_FLOAT_EQ(entry->max, 3.5f) << "the particle amount";
    }
    for (const auto& entry : preview._SynchronizeParticleNoice)
        EXPECT_FLOAT_EQ(entry->_beatNoice.x, 3.5f) << "the particle amount";
    const std::vector<float> shown = SliderWrittenValues(preview);

    // The same values whichever slider moved last.
    beat.SetValue(14.5f);
    simulation.SetValue(3);
    beat.SetValue(14);
    simulation.SetValue(3.5f);
    EXPECT_EQ(SliderWrittenValues(preview), shown);

    // The render scene builds its copy from the record, as its set-up does.
    stage::GameObject& renderParent = stage::GameObject::Create("Render particles");
    ApplyExportSetting& setUp =
        stage::GameObject::Create("Set-up").AddComponent<ApplyExportSetting>();
    setUp.parentOfParticle = renderParent.transform();
    setUp.GenerateParticle();
    Frames(12);
    ASSERT_NE(ParticleEffectData::instance.Get(), chosen) << "the copy is the live object now";
    EXPECT_EQ(SliderWrittenValues(ParticleEffectData::instance->AllUsedSynchronizablePlugins),
              shown);

    // A new visit to the editor starts with the sliders where the scene puts them: objects
    // made then show their templates' values.
    Record().beatValueChosen = Record().simulationValueChosen = false;
    stage::Engine::Destroy(renderParent);
    particles.LoadParticleById(1);
    Frames(12);
    EXPECT_EQ(SliderWrittenValues(ParticleEffectData::instance->AllUsedSynchronizablePlugins),
              untouched);
}

TEST_F(EditorControlsTest, DurationPanel) {
    UIManager& editor = OpenEditor();
    PlayPhotos(4);
    editor.OnSelectDuration();
    Frames(12);
    TransitionManagerOptimized& player = *TransitionManagerOptimized::instance;
    ASSERT_FLOAT_EQ(player.slideChangeTime, 2);
    Frames(70);  // into the second slide
    ASSERT_EQ(player.spriteIndex(), 2);

    // Dragging changes the number and the record; the release restarts with the new length.
    stage::Slider& duration = SliderNamed("Duration Slider");
    const float before = duration.value();
    stage::Vector2 from = stage::InputScript::ScreenPointOf("Duration Slider");
    auto& events = stage::EventSystem::Current();
    events.PointerDown(0, from);
    Frames(1);
    events.PointerMove(0, from + stage::Vector2{120, 0});
    Frames(1);
    ASSERT_GT(duration.value(), before);
    EXPECT_FLOAT_EQ(Record().slideCompleteDuration, duration.value());
    EXPECT_EQ(editor.sliderCurrentDuration->text(),
              std::to_string(static_cast<int>(std::nearbyint(duration.value()))));
    EXPECT_EQ(player.spriteIndex(), 2) << "no restart while the finger is down";
    events.PointerUp(0, from + stage::Vector2{120, 0});
    Frames(1);
    EXPECT_EQ(player.spriteIndex(), 1) << "the preview restarted from the first photo";
    EXPECT_FLOAT_EQ(player.slideChangeTime, Record().slideCompleteDuration / 4);
    EXPECT_FALSE(editor.replayPanel->activeSelf());
}

// The slider, its label and the record tell one length, and no slide is shorter than two
// seconds: more photos raise a length under their floor; photos that failed to load leave
// their time to the others.
TEST_F(EditorControlsTest, TheLengthFollowsThePhotoCountWithinItsFloor) {
    UIManager& editor = OpenEditor();
    TransitionManagerOptimized& player = *TransitionManagerOptimized::instance;
    stage::Slider& duration = *editor.durationSlider;
    struct Step {
        int paths, loaded;
        float lengthBefore;
        float length, slide;
        const char* minimum;
    };
    const Step steps[] = {
        {2, 2, 5, 5, 2.5f, "4s"},    // over the floor: kept
        {4, 4, 5, 8, 2, "8s"},       // more photos: raised to two seconds each
        {3, 2, 6, 6, 3, "4s"},       // one of three failed: two slides share the six seconds
        {6, 6, 9.5f, 12, 2, "12s"},  // grows again
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.paths);
        Record().slideCompleteDuration = step.lengthBefore;
        Record().selectedImagesSprites.clear();
        PlayPhotos(step.loaded);
        Record().imagesPath.assign(step.paths, "photo.jpg");
        player.StartAnimation();
        EXPECT_FLOAT_EQ(Record().slideCompleteDuration, step.length);
        EXPECT_FLOAT_EQ(duration.value(), step.length);
        EXPECT_EQ(editor.sliderCurrentDuration->text(),
                  std::to_string(static_cast<int>(std::nearbyint(step.length))));
        EXPECT_EQ(editor.minCurrentDuration->text(), step.minimum);
        EXPECT_FLOAT_EQ(player.slideChangeTime, step.slide);
        EXPECT_FLOAT_EQ(Record().VideoSeconds, step.length);
    }
}

TEST_F(EditorControlsTest, TextPanel) {
    UIManager& editor = OpenEditor();
    editor.OpenEditTextPanel();
    Frames(12);
    Record().inputedText = "Summer";

    input.Tap("Edit Text");
    EXPECT_THAT(HostCalls("SetTextData"), IsEmpty());
    EXPECT_TRUE(log.Contains("Found an error on OnEditTextClick() ")) << "no particle object";

    LiveParticle live = MakeParticle(2);
    input.Tap("Edit Text");
    EXPECT_THAT(HostCalls("SetTextData"), ElementsAre("SetTextData(activity, \"Summer\")"));
    host->SendHostMessage("UIManager", "ChangeText", "Happy birthday");
    Frames(1);
    EXPECT_EQ(Record().inputedText, "Happy birthday");
    for (auto& text : live.data->ParticleText) EXPECT_EQ(text->text(), "Happy birthday");

    // A text no title can show is cut at a character, not inside one, and the log says so.
    struct Long {
        std::string unit;
        std::size_t bytesPerCharacter;
    };
    for (const Long& c : {Long{"a", 1}, Long{"\xC3\xA9", 2}, Long{"\xF0\x9F\x8E\x89", 4}}) {
        std::string text;
        for (int i = 0; i < 100000; ++i) text += c.unit;
        host->SendHostMessage("UIManager", "ChangeText", text);
        Frames(1);
        EXPECT_EQ(Record().inputedText.size(),
                  UIManager::kMaxTitleCharacters * c.bytesPerCharacter);
        EXPECT_EQ(Record().inputedText, text.substr(0, Record().inputedText.size()));
        for (auto& shown : live.data->ParticleText) EXPECT_EQ(shown->text(), Record().inputedText);
        EXPECT_TRUE(log.Contains(stage::LogLevel::Warning,
                                 "the particle text has 100000 characters; a title shows at "
                                 "most 200: the first 200 are kept"));
    }

    engine.Destroy(live.data->gameObject());
    Frames(1);
    MakeParticle(0);
    input.Tap("Edit Text");
    EXPECT_THAT(HostCalls("ShowNoEditableText"), ElementsAre("ShowNoEditableText(activity)"));
    EXPECT_EQ(HostCalls("SetTextData").size(), 1u);
}

TEST_F(EditorControlsTest, TheStartReadsTheStoredResolutionAndEachChoiceIsStored) {
    struct Row {
        int stored;  // 0: none
        const char* on;
        VideoResolution resolution;
    };
    const Row table[] = {{0, "FHD", VideoResolution::FULLHD},
                         {1, "SD", VideoResolution::SD},
                         {2, "HD", VideoResolution::HD},
                         {7, "FHD", VideoResolution::FULLHD}};
    auto& store = stage::SettingsStore::Main();
    for (const Row& row : table) {
        SCOPED_TRACE(row.stored);
        if (row.stored)
            store.SetInt("VIDEORESOLUTION", row.stored);
        else
            store.DeleteKey("VIDEORESOLUTION");
        UIManager& editor = OpenEditor();
        EXPECT_EQ(Record().videoResolution, row.resolution);
        EXPECT_EQ(editor.sdToggle->isOn(), std::string(row.on) == "SD");
        EXPECT_EQ(editor.hdToggle->isOn(), std::string(row.on) == "HD");
        EXPECT_EQ(editor.fhdToggle->isOn(), std::string(row.on) == "FHD");
        if (!row.stored) EXPECT_EQ(store.GetInt("VIDEORESOLUTION"), 3);
    }

    UIManager& editor = *UIManager::instance;
    editor.ShowResolutionDialog();
    Frames(15);
    const std::pair<const char*, int> choices[] = {{"SD", 1}, {"HD", 2}, {"FHD", 3}, {"SD", 1}};
    for (auto [name, stored] : choices) {
        SCOPED_TRACE(name);
        input.Tap(name);
        EXPECT_EQ(store.GetInt("VIDEORESOLUTION"), stored);
        EXPECT_EQ(static_cast<int>(Record().videoResolution) + 1, stored);
    }
}

// Every preview shape shows the watermark the export records; the export dialog's remove
// button hides all three and stores the flag off for the export; the next editor start shows
// them again and stores it on.
TEST_F(EditorControlsTest, TheRemoveWatermarkButtonHidesThePreviewMarksForTheExport) {
    auto& store = stage::SettingsStore::Main();
    auto marks = [] {
        const WatermarkManager& manager = *WatermarkManager::instance;
        return std::vector<bool>{manager.portaitWaterMark->activeSelf(),
                                 manager.squareWaterMark->activeSelf(),
                                 manager.landscapeWaterMark->activeSelf()};
    };
    UIManager& editor = OpenEditor();
    EXPECT_EQ(store.GetInt("WatermarkStatus", -1), 1);
    EXPECT_THAT(marks(), ElementsAre(true, true, true));

    editor.ShowResolutionDialog();
    Frames(15);
    input.Tap("Remove Watermark");
    EXPECT_EQ(store.GetInt("WatermarkStatus", -1), 0);
    EXPECT_THAT(marks(), ElementsAre(false, false, false));
    EXPECT_FALSE(log.Contains("no WatermarkManager"));

    OpenEditor();
    EXPECT_EQ(store.GetInt("WatermarkStatus", -1), 1);
    EXPECT_THAT(marks(), ElementsAre(true, true, true));
}

TEST_F(EditorControlsTest, PlayPauseAndReplay) {
    UIManager& editor = OpenEditor();
    PlayPhotos(2);
    TransitionManagerOptimized& player = *TransitionManagerOptimized::instance;

    input.Tap("Tap Area");
    EXPECT_EQ(stage::Time::timeScale(), 0);
    EXPECT_TRUE(editor.replayPanel->activeSelf());
    input.Tap("Replay Button");  // on a paused preview it resumes
    EXPECT_EQ(stage::Time::timeScale(), 1);
    EXPECT_FALSE(editor.replayPanel->activeSelf());

    Frames(130);  // past the end
    UIVideoDuration& bar = *UIVideoDuration::instance;
    EXPECT_TRUE(bar.isExecutionFinished);
    EXPECT_TRUE(editor.replayPanel->activeSelf());
    EXPECT_EQ(stage::Time::timeScale(), 0);
    input.Tap("Replay Button");
    EXPECT_EQ(player.spriteIndex(), 1) << "the preview starts again from the first photo";
    EXPECT_FALSE(bar.isExecutionFinished);
    EXPECT_FALSE(editor.replayPanel->activeSelf());
    EXPECT_EQ(stage::Time::timeScale(), 1);
    EXPECT_TRUE(log.Contains("Playpressed... Random status is : False"));
}

TEST_F(EditorControlsTest, TheBackKeyClosesThePopupOrPanelFirstThenAsksTheHost) {
    UIManager& editor = OpenEditor();
    auto back = [&] { input.PressKey(stage::KeyCode::Escape); };

    editor.ShowResolutionDialog();
    Frames(15);
    back();
    EXPECT_FALSE(editor.resolutionDialog->isActive);
    EXPECT_THAT(HostCalls("GoBack"), IsEmpty());
    editor.ShowNoEditTextDialog();
    back();
    EXPECT_FALSE(editor.noEditText->activeSelf());
    EXPECT_THAT(HostCalls("GoBack"), IsEmpty());
    back();
    EXPECT_THAT(HostCalls("GoBack"), ElementsAre("GoBack(activity)"));
}

TEST_F(EditorControlsTest, TheWayHomeEndsFromAFinishedPreview) {
    UIManager& editor = OpenEditor();
    PlayPhotos(1);
    Frames(70);
    ASSERT_TRUE(editor.replayPanel->activeSelf());
    ASSERT_EQ(stage::Time::timeScale(), 0);
    Record().inputedText = "Summer";

    editor.ShowExitDialog();
    Frames(15);
    input.Tap("Leave");
    EXPECT_EQ(Record().inputedText, "");
    EXPECT_TRUE(editor.loadingPanel->activeSelf());
    EXPECT_FALSE(editor.replayPanel->activeSelf());
    Frames(10);
    EXPECT_THAT(HostCalls("GotoLauncherActivity"), IsEmpty()) << "0.5 s first";
    Frames(8);
    host->WaitForUiThread();
    auto home = host->CallsNamed("GotoLauncherActivity");
    ASSERT_EQ(home.size(), 1u);
    EXPECT_TRUE(home[0].onUiThread);
    EXPECT_TRUE(editor.previewLoadingPanel->activeSelf());
    EXPECT_EQ(editor.header->rectTransform()->anchoredPosition(), (stage::Vector2{0, 127}));
}

TEST_F(EditorControlsTest, HostScreensPauseTheMusicAndMakeTheirCalls) {
    UIManager& editor = OpenEditor();
    struct Row {
        const char* panelOperation;
        const char* control;
        const char* call;
    };
    const Row table[] = {{"OpenImagePanel", "Add Photos", "ChoosePhotos"},
                         {"OnPhotoArrangeClick", "Arrange Photos", "ArrangePhotos"},
                         {"OnSelectMusic", "Choose Song", "ChooseMusic"},
                         {"OnSelectMusic", "Default Song", "GetDefaultMusicPath"}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.control);
        engine.SendMessage("UIManager", row.panelOperation);
        Frames(25);
        input.Tap(row.control);
        EXPECT_THAT(HostCalls(row.call), ElementsAre(std::string(row.call) + "(activity)"));
    }
    EXPECT_TRUE(log.Contains("Selected Music path is ")) << "the default song is asked for again";
    (void)editor;
}

}  // namespace

// "Cut to beat" beside Random and Beat: read from the stored flag at the start, stored at each
// tap and host message, written into the record, and the preview replanned from its start.
TEST_F(EditorControlsTest, TheCutToBeatSwitchIsStoredAndReplansThePreview) {
    auto& store = stage::SettingsStore::Main();
    for (int stored : {0, 1}) {
        SCOPED_TRACE(stored);
        store.SetInt("CUTTOBEAT", stored);
        OpenEditor();
        EXPECT_EQ(Record().cutMode, stored ? CutMode::Beat : CutMode::Even);
    }
    UIManager& editor = *UIManager::instance;
    auto analysis = std::make_shared<stage::SongAnalysis>();
    analysis->seconds = 60;
    for (double t = 0.25; t < 60; t += 0.5) analysis->beats.push_back({t, 1});
    Record().songAnalysis = analysis;
    Record().slideCompleteDuration = 8;
    PlayPhotos(4);
    editor.OpenTransitionPanel();
    Frames(12);
    TransitionManagerOptimized& player = *TransitionManagerOptimized::instance;
    EXPECT_EQ(player.plannedChanges(), (std::vector<double>{1.75, 3.75, 5.75}));

    input.Tap("Cut Chip");
    EXPECT_EQ(Record().cutMode, CutMode::Even);
    EXPECT_EQ(store.GetInt("CUTTOBEAT"), 0);
    EXPECT_TRUE(player.plannedChanges().empty()) << "the preview restarted on the even clock";
    EXPECT_EQ(player.spriteIndex(), 1);

    struct Message {
        const char* text;
        CutMode mode;
    };
    for (const Message& m : {Message{"true", CutMode::Beat}, Message{"maybe", CutMode::Beat},
                             Message{"off", CutMode::Even}, Message{"beat", CutMode::Beat}}) {
        SCOPED_TRACE(m.text);
        host->SendHostMessage("CutToBeat", "SetCutToBeat", m.text);
        Frames(1);
        EXPECT_EQ(Record().cutMode, m.mode);
        EXPECT_EQ(store.GetInt("CUTTOBEAT"), m.mode == CutMode::Beat ? 1 : 0);
    }
    EXPECT_EQ(player.plannedChanges().size(), 3u);

    // The host's song start moves the plan with the song.
    host->SendHostMessage("AudioManager", "SetSongStart", "0.5");
    Frames(1);
    EXPECT_FLOAT_EQ(Record().songStart, 0.5f);
    host->SendHostMessage("AudioManager", "SetSongStart", "-2");
    Frames(1);
    EXPECT_FLOAT_EQ(Record().songStart, 0.5f) << "a start that is no time changes nothing";
}
