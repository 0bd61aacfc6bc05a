// TransitionManagerOptimized — the slideshow player of both the editor and the render scene.
//
// Every slide is an object made from a transition template under `placeToInstiante`, whose
// SlideImages show one photo of ExportController.selectedImagesSprites. Photo 0 uses the fixed
// first-slide template `firstImgPrefab`, every later photo `repeatTranstionPrefab` (in random
// mode the next template of the random queue). Slides change every `slideChangeTime` seconds
// of game time (total length / photo count), or with "Cut to beat" at the times of the cut
// plan (`slideChanges`, made at each start from the record), so time scale 0 holds the show and
// a fixed clock makes it frame-exact. A new slide is drawn over the previous one; the one before
// that is destroyed, so at most the two newest slide objects are alive.
//
// The show is over once the photo index reaches or passes the photo count: the editor is told
// through `onPreviewEnd`, the recorder through `onRenderEnd`. A slide that cannot be built (no
// template, no photo) is logged and still counts, so the show always ends on time and a
// recording is always stopped. The three slots are class-wide: the recorder and the editor fill
// them when they are created.
//
// The latest player made is `instance`. Main thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/content/template.h"
#include "engine/core/stage.h"
#include "engine/render/sprite.h"
#include "src/export/export_controller.h"
#include "src/slideshow/slide_show_event.h"

class TransitionManagerOptimized : public stage::Component {
    STAGE_COMPONENT(TransitionManagerOptimized, stage::Component)

  public:
    static inline stage::Ref<TransitionManagerOptimized> instance;

    // Called at the end of every start in the render scene (the recorder starts).
    static inline std::function<void()> onRenderStart;
    // Called when the show is over in the editor (the replay panel).
    static inline std::function<void()> onPreviewEnd;
    // Called when the show is over in the render scene (the recording stops).
    static inline std::function<void()> onRenderEnd;

    stage::Ref<stage::Template> firstImgPrefab;
    stage::Ref<stage::Template> repeatTranstionPrefab;
    stage::Ref<stage::Transform> placeToInstiante;
    float slideChangeTime = 2;
    float TotalSeconds = 0;
    stage::Ref<stage::GameObject> lastInstiantedObj;
    stage::Ref<stage::GameObject> lastlastInstiantedObj;
    // The scene's music source, named in the scene; the player restarts it at every start.
    stage::Ref<stage::AudioSource> sceneAudioSource;
    SlideShowEvent OnAnimationStart;
    std::deque<ExportController::RandomTransition> lstOfRandomAnimation;

    // Starts or restarts the show from photo 0.
    void StartAnimation();
    void CancelInvokeSlideShow();
    void SetVideoDuration();
    void SetRandomPrefab();

    int spriteIndex() const { return spriteIndexToLoad; }
    // The change times of this run's cut plan; empty when the slides change evenly.
    const std::vector<double>& plannedChanges() const { return slideChanges; }
    stage::Ref<stage::AudioSource> playingSource() const { return audioSource; }

  protected:
    void Awake() override;
    void Start() override;

  private:
    void PlayNextAnimation();
    // Makes one slide from `slideTemplate` showing photo `index`; throws when it cannot.
    stage::GameObject& MakeSlide(const stage::Ref<stage::Template>& slideTemplate,
                                 std::size_t index);

    // One slide change of the cut plan, due at its time from the start.
    void ScheduleNextSlide();

    int spriteIndexToLoad = 0;
    stage::Ref<stage::AudioSource> audioSource;
    std::vector<double> slideChanges;
    double startedAt = 0;  // game time of the start
};
