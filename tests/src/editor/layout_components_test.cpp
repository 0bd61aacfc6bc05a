// The editor's layout helpers: a preview fitted to its shape inside any space, the canvas match
// that follows the screen's shape, and the composition's reference size per canvas shape
// (with the render textures the scene names as content).
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/asset_database.h"
#include "engine/content/content_error.h"
#include "engine/content/content_source.h"
#include "engine/core/stage.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/ui/canvas.h"
#include "src/editor/composition_reference.h"
#include "src/editor/preview_fitter.h"

namespace {

namespace fs = std::filesystem;

class LayoutTest : public ::testing::Test {
  protected:
    LayoutTest() : engine(std::make_unique<stage::FixedClock>(1.0 / 30), stage::EngineOptions{1}) {}
    stage::Engine engine;
};

TEST_F(LayoutTest, APreviewFillsTheSpaceAsFarAsItsShapeAllows) {
    struct Case {
        float spaceWidth, spaceHeight, aspect;
        stage::Vector2 size;
    };
    // The height limits the portrait: 1099 * 9 / 16 is about 618, which fits in 984. A landscape
    // 984 wide is 553.5 high and fits, but at 3200 wide it would need 1800, so there the height
    // limits it and the width becomes about 1954.
    const Case cases[] = {
        {984, 1099, 9.0f / 16, {1099 * 9.0f / 16, 1099}},   // portrait, limited by height
        {984, 1099, 1, {984, 984}},                         // square, by width
        {984, 1099, 16.0f / 9, {984, 984 * 9.0f / 16}},     // landscape, by width
        {3200, 1099, 16.0f / 9, {1099 * 16.0f / 9, 1099}},  // landscape in a wide window
    };
    for (const Case& c : cases) {
        auto& area = stage::GameObject::Create("Area", stage::TransformKind::Rect);
        area.rectTransform()->SetSizeDelta({c.spaceWidth, c.spaceHeight});
        // The preview is a child of the area because the fitter takes the space to fill from its
        // parent's rectangle.
        auto& preview = stage::GameObject::Create("Preview", area, stage::TransformKind::Rect);
        auto& fitter = preview.AddComponent<PreviewFitter>();
        // Set before the first frame runs, so the one frame below already lays the preview out
        // with this shape.
        fitter.aspectRatio = c.aspect;
        engine.RunFrame();
        // Read from the resulting rectangle rather than from the size delta, so the check holds
        // whatever anchors the fitter uses to get there.
        const stage::Rect drawn = preview.rectTransform()->rect();
        EXPECT_NEAR(drawn.width, c.size.x, 0.01f) << c.aspect;
        EXPECT_NEAR(drawn.height, c.size.y, 0.01f) << c.aspect;
        EXPECT_EQ(preview.rectTransform()->anchoredPosition(), (stage::Vector2{0, 0}));
        // Removes the area together with its child at once, so the next case starts without the
        // previous preview.
        stage::Engine::DestroyImmediate(area);
    }
}

TEST_F(LayoutTest, TheCompositionTakesTheReferenceSizeOfItsShape) {
    auto& cameraObject = stage::GameObject::Create("Projector Camera");
    auto& camera = cameraObject.AddComponent<stage::Camera>();
    auto& canvasObject = stage::GameObject::Create("Composition", stage::TransformKind::Rect);
    auto& canvas = canvasObject.AddComponent<stage::Canvas>();
    canvas.worldCamera = camera;
    canvasObject.AddComponent<CompositionReference>();
    // Each pair is a texture size and the reference expected for it. The short side becomes 1080
    // and the shape is kept: 720 x 1280 grows by 1.5 to 1080 x 1920, and 960 x 960 by 1.125 to
    // 1080 x 1080.
    const std::pair<stage::Vector2, stage::Vector2> shapes[] = {
        {{720, 1280}, {1080, 1920}}, {{960, 960}, {1080, 1080}}, {{1280, 720}, {1920, 1080}}};
    // The same camera and canvas serve the three shapes, so the component has to follow a change
    // of target texture; reading the size once at its start would fail from the second shape on.
    for (auto [target, reference] : shapes) {
        auto texture =
            stage::RenderTexture::Create(static_cast<int>(target.x), static_cast<int>(target.y));
        camera.SetTargetTexture(texture);
        engine.RunFrame();
        EXPECT_NEAR(canvas.referenceResolution.x, reference.x, 0.01f);
        EXPECT_NEAR(canvas.referenceResolution.y, reference.y, 0.01f);
    }
}

TEST_F(LayoutTest, RenderTexturesAreContentWithTheirSizeAndABadSizeIsAProblem) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path folder =
        fs::temp_directory_path() / ("render-texture-content-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before the database reads them.
    std::ofstream(folder / "good.json")
        << R"({"kind": "renderTexture", "width": 64, "height": 32})";
    std::ofstream(folder / "flat.json") << R"({"kind": "renderTexture", "width": 64, "height": 0})";
    std::ofstream(folder / "vague.json") << R"({"kind": "renderTexture", "width": "big"})";
    // The source is rooted in the folder, so the files are loaded by their bare names.
    stage::AssetDatabase database(std::make_shared<stage::DirectorySource>(folder));
    auto good = database.Load<stage::RenderTexture>("good.json");
    EXPECT_EQ(good->width(), 64);
    EXPECT_EQ(good->height(), 32);
    // A height of 0 is a number but not a usable size, so it has to be refused when the content is
    // loaded, before a texture is made from it.
    EXPECT_THROW(database.Load("flat.json"), stage::ContentError);
    // Caught by hand because the message matters. The file has a faulty width and no height, and
    // the error must still mention the height rather than stop at the first problem.
    try {
        database.Load("vague.json");
        ADD_FAILURE() << "a width that is not a number loaded";
    } catch (const stage::ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("height"), std::string::npos) << e.what();
    }
    fs::remove_all(folder);
}

}  // namespace
