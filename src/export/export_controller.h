// ExportController — the record of the user's choices that the editor scene and the render
// scene share: photos, song, canvas shape, transition and particle templates, motion, beat,
// text, image look, durations, the random-transition plan, the cuts on the beat with the
// song's analysis, where the song starts, its fade at the end, and the video resolution.
//
// The first one made becomes `instance` and survives scene loads; a later scene's copy
// destroys its own object at once, so the first record lives for the whole run. The editor
// writes it while the user edits, the render scene reads it, and DoCleanUp resets the
// per-video part after each recording; what it keeps carries into the next editor visit.
//
// Ownership: the record owns the photo sprites and the song clip it holds (they outlive the
// scenes that show them); templates are weak handles into the built-in content or a loaded
// bundle. Main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/song_analysis.h"
#include "engine/content/template.h"
#include "engine/core/stage.h"
#include "engine/render/sprite.h"
#include "src/beat/synchronizable_plugins.h"
#include "src/shared/app_constant.h"
#include "src/shared/shared_types.h"
#include "src/slideshow/cut_plan.h"

class ExportController : public stage::Component {
    STAGE_COMPONENT(ExportController, stage::Component)

  public:
    // One entry of the random-transition plan: a transition's id and its template.
    using RandomTransition = std::pair<int, stage::Ref<stage::Template>>;

    static inline stage::Ref<ExportController> instance;

    CanvasMode currentCanvasMode = CanvasMode::P;
    VideoResolution videoResolution = VideoResolution::FULLHD;
    bool motionEnabled = AppConstant::MOTIONENABLED;
    bool beatEnabled = AppConstant::BEATENABLED;
    bool isImageSelect = false;
    std::string motionType = AppConstant::MotionX;
    float motionSpeed = AppConstant::MotionSpeed;
    int themeToLoad = 0;
    std::vector<std::string> imagesPath;
    std::vector<std::shared_ptr<stage::Sprite>> selectedImagesSprites;  // in slide order
    std::shared_ptr<stage::AudioClip> selectionAudioClip;
    std::string audioPath;
    float beatValue = 0;
    float simulationValue = 0;
    float VideoMinutes = 0;
    float VideoSeconds = 0;  // the whole length, not the part after the minutes
    stage::Ref<stage::Template> exportableTransition;
    stage::Ref<stage::Template> exportableParticle;
    stage::Ref<stage::Template> exportableLyricsTemplate;
    float slideDuration = AppConstant::VIDEODUARAION;
    float slideCompleteDuration = 0;
    std::string appName;
    int countOfWhenAdShouldShow = AppConstant::BUTTONCOUNTFORAD;
    std::string inputedText;
    bool _isRandomEnabled = false;
    float grayScaleLevel = 0;
    stage::Color imgAlpha = stage::Color::white();
    std::deque<RandomTransition> lstOfRandomAnimation;  // used front to back
    // The seed of the render's random choices (the particle systems' own seeds among them):
    // one record and one seed give the same video in every run.
    std::uint64_t seed = 0;
    // "Cut to beat": photo changes on the strong beats of `songAnalysis` (the analysis of the
    // song at `audioPath`; none until it is made, and the changes are even until then).
    CutMode cutMode = CutMode::Even;
    std::shared_ptr<const stage::SongAnalysis> songAnalysis;
    float songStart = 0;  // seconds into the song where the video starts it
    float fadeOutSeconds = 1;

    bool isRandomTransitionEnabled() const { return _isRandomEnabled; }
    void SetRandomTransitionEnabled(bool enabled) { _isRandomEnabled = enabled; }

    // Records the video's length and logs it as minutes and seconds ("02:05" for 125).
    void SetVideoLength(float totalSeconds);
    // Resets the per-video part after a recording and frees what nothing uses any more.
    void DoCleanUp();
    // Writes the editor's beat and simulation values into a particle object's registered
    // beat effects (the speed effects always, the others only when they follow the editor).
    void ApplyPaticlesSettings(SynchronizablePlugins& currentParticle);
    // The simulation slider's writes: the flagged speed effects' peak and the flagged noise
    // effects' threshold and beat noise take the value's magnitude.
    void ApplySimulationSettings(SynchronizablePlugins& currentParticle);
    // What the user set on the beat and simulation sliders in this visit to the editor, written
    // into one particle object: the beat slider's writes, then the simulation slider's, each
    // only once the user has moved that slider. The editor's sliders, a particle object that
    // starts or registers an effect (a newly chosen one in the editor, the render scene's copy)
    // all go through here, so every particle object shows the same settings whatever order
    // the sliders were moved in, and the video shows what the preview showed.
    void ApplyUserParticleSettings(SynchronizablePlugins& currentParticle);

    // Whether the user moved the beat or the simulation slider in this visit to the editor;
    // until then particle objects keep the values of their templates. A new visit starts with
    // the sliders where the scene puts them, and with both false.
    bool beatValueChosen = false;
    bool simulationValueChosen = false;

  protected:
    void Awake() override;
    void Start() override;
};
