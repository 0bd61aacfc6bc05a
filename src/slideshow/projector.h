// Projector — the three canvas shapes of the composition (portrait, square, landscape).
//
// The projector camera renders the slideshow into the render texture of the active shape, and
// that shape's raw image shows the texture (the editor's live preview, or the canvas the
// recorder takes). Enabling a shape records it in ExportController.currentCanvasMode, hides the
// other two raw images, points the camera at the shape's texture and, in the editor scene,
// announces the shape's loading cover (`events`), which the editor takes as its preview
// loading panel.
//
// The first projector made becomes `instance`. The fades run in real time (they go on at time
// scale 0) and do nothing before a shape has been enabled. Main thread.
#pragma once

#include <string>

#include "engine/core/stage.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/ui/raw_image.h"
#include "src/shared/app_event.h"
#include "src/shared/shared_types.h"

class Projector : public stage::Component {
    STAGE_COMPONENT(Projector, stage::Component)

  public:
    static inline stage::PerEngineRef<Projector> instance;

    // Class-wide per engine: in the editor scene, the cover over the preview is now this
    // shape's loading cover.
    struct Events {
        AppEvent<stage::Ref<stage::GameObject>> previewCoverChanged;
    };
    static inline stage::PerEngine<Events> events;

    stage::Ref<stage::Camera> MainCamera;
    stage::Ref<stage::RawImage> PreviewProjector_Portrait;
    stage::Ref<stage::RenderTexture> _myRenderTexture_Portrait;
    stage::Ref<stage::GameObject> loadingPanelP;
    stage::Ref<stage::RawImage> PreviewProjector_Square;
    stage::Ref<stage::RenderTexture> _myRenderTexture_Square;
    stage::Ref<stage::GameObject> loadingPanelS;
    stage::Ref<stage::RawImage> PreviewProjector_Landscape;
    stage::Ref<stage::RenderTexture> _myRenderTexture_Landscape;
    stage::Ref<stage::GameObject> loadingPanelL;
    // Empty until a shape is first enabled.
    stage::Ref<stage::RawImage> currentActivatedRawImage;

    // "P", "S" or "L" exactly; anything else is logged and changes nothing.
    void SetNewCanvasMode(const std::string& type);
    void PortraitEnable();
    void SquareEnable();
    void LandScapeEnable();
    // Enables the shape that ExportController.currentCanvasMode holds.
    void ActiveCurrentSettedCanvas();
    void ChangeTextureAndCanvas(stage::Ref<stage::RenderTexture> renderTexture,
                                stage::Ref<stage::RawImage> rawImage);
    void DisableAllProjector();
    // Makes the preview transparent, then fades it in over 1 s.
    void PlayFadeInOut();
    void FadeInEffect();
    void FadeOutEffect();

  protected:
    void Awake() override;

  private:
    void EnableShape(CanvasMode mode, stage::Ref<stage::RawImage> firstHidden,
                     stage::Ref<stage::RawImage> secondHidden,
                     stage::Ref<stage::RenderTexture> renderTexture,
                     stage::Ref<stage::RawImage> rawImage,
                     stage::Ref<stage::GameObject> loadingCover);
    void FadeTo(float alpha, float seconds);
};
