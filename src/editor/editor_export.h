// EditorExport — the editor's export button: leaves for the render scene once the ad gate
// has answered.
//
// Export() starts loading "CardSlideScene" in the background with its activation held, covers
// the editor, stops the music, drops the editor's banner and runs the ad gate with the
// editor's interstitial; when the gate lets it go (no ad, an ad that failed, a closed ad, or
// an ad network that did not answer within a few real seconds) the held scene activates and
// replaces the editor. A second press while an export is on its way does nothing, so one
// press is one export. It works on the editor's UIManager (its overlays, ad choices and the
// held load) and lives beside it in "MainMenu". Main thread.
#pragma once

#include "engine/core/per_instance.h"
#include "engine/core/stage.h"
#include "src/ads/ad_gate.h"

class EditorExport : public stage::Component {
    STAGE_COMPONENT(EditorExport, stage::Component)

  public:
    static inline stage::PerEngineRef<EditorExport> instance;

    void Export();
    void GoToRenderingScreen();
    bool exporting() const { return exporting_; }

  protected:
    void Awake() override;

  private:
    stage::Task ShowAd();

    stage::PerInstance<bool> exporting_;
    stage::PerInstance<AdGate> gate_;
};
