// A projector with its three shapes (raw images, render textures and loading covers) and
// its camera, on the slideshow fixture's engine in the scene `scene`; the covers it
// announces are kept in order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/ui/raw_image.h"
#include "src/slideshow/projector.h"
#include "tests/src/slideshow/slideshow_fixture.h"

namespace slideshowtest {

// Builds a projector wired to a camera and to three parallel sets of raw images, render textures
// and covers, in which one index stands for the same shape throughout. The constructor body does
// the wiring and runs no frames after it, so a test steps the engine itself. Tests then read the
// outcome from the recorded covers and from which image is active.
class ProjectorRig : public slideshowtest::SlideshowFixture {
  public:
    explicit ProjectorRig(const std::string& scene) : SlideshowFixture(scene) {
        // Subscribed before the projector is created, so a cover announced while it is being added
        // is recorded too.
        Projector::events->previewCoverChanged.Add([this](stage::Ref<stage::GameObject> cover) {
            announcedCovers.push_back(cover.Get());
        });
        camera = &stage::GameObject::Create("Projector Camera").AddComponent<stage::Camera>();
        auto& canvas = stage::GameObject::Create("Canvas", stage::TransformKind::Rect);
        projector = &stage::GameObject::Create("Projector").AddComponent<Projector>();
        projector->MainCamera = camera;
        const char* names[3] = {"Portrait", "Square", "Landscape"};
        for (int i = 0; i < 3; ++i) {
            auto& image = stage::GameObject::Create(names[i], canvas, stage::TransformKind::Rect)
                              .AddComponent<stage::RawImage>();
            images[i] = &image;
            // The widths are 8, 9 and 10, so a texture's size alone tells which shape it belongs
            // to.
            textures[i] =
                stage::RenderTexture::Create(8 + i, 8, stage::DepthBuffer::None, names[i]);
            covers[i] = &stage::GameObject::Create(std::string(names[i]) + " cover", canvas,
                                                   stage::TransformKind::Rect);
        }
        // Index 0 is portrait, 1 square and 2 landscape, matching the order of the names above.
        projector->PreviewProjector_Portrait = images[0];
        projector->PreviewProjector_Square = images[1];
        projector->PreviewProjector_Landscape = images[2];
        projector->_myRenderTexture_Portrait = textures[0];
        projector->_myRenderTexture_Square = textures[1];
        projector->_myRenderTexture_Landscape = textures[2];
        projector->loadingPanelP = covers[0];
        projector->loadingPanelS = covers[1];
        projector->loadingPanelL = covers[2];
    }
    // Gives the index of the single active image, or -2 when none or several are active: with
    // images 0 and 2 on, count is 2 and the result is -2.
    int ActiveShape() const {
        int active = -1, count = 0;
        for (int i = 0; i < 3; ++i)
            if (images[i]->gameObject().activeSelf()) active = i, ++count;
        return count == 1 ? active : -2;
    }

    std::vector<stage::GameObject*> announcedCovers;
    stage::Camera* camera;
    Projector* projector;
    stage::RawImage* images[3];
    std::shared_ptr<stage::RenderTexture> textures[3];
    stage::GameObject* covers[3];
};

}  // namespace slideshowtest
