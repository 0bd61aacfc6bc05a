// TransitionPreviewManager — plays a fixed reel of (template, picture) pairs set in the scene,
// once, with the slide mechanics of the slideshow player: one slide every `slideChangeTime`
// seconds of game time, each drawn over the previous one, at most the two newest alive. The
// reel stops on its last slide, or early at a pair without a template.
//
// The first one made becomes `instance`. Main thread.
#pragma once

#include <unordered_map>
#include <vector>

#include "engine/content/template.h"
#include "engine/core/stage.h"
#include "engine/render/sprite.h"

// One pair of the reel: the transition template and the picture it shows.
struct TransitionDetails {
    stage::Ref<stage::Template> transition;
    stage::Ref<stage::Sprite> sprite;
};

class TransitionPreviewManager : public stage::Component {
    STAGE_COMPONENT(TransitionPreviewManager, stage::Component)

  public:
    static inline stage::PerEngineRef<TransitionPreviewManager> instance;

    stage::Ref<stage::Transform> placeToInstiante;
    std::vector<TransitionDetails> transitionDetails;
    // Picture → template, rebuilt from the reel at every start; a picture may occur only once.
    std::unordered_map<stage::ObjectId, stage::Ref<stage::Template>, stage::ObjectIdHash>
        lstOfTransition;
    stage::Ref<stage::GameObject> lastInstiantedObj;
    stage::Ref<stage::GameObject> lastlastInstiantedObj;
    float slideChangeTime = 2;

    void StartAnimation();
    void DestroyPreviewAnimation();
    void CancelInvokeSlideShow();

    int spriteIndex() const { return spriteIndexToLoad; }

  protected:
    void Awake() override;

  private:
    void PlayNextAnimation();

    int spriteIndexToLoad = 0;
};
