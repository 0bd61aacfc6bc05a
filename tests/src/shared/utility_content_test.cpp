// Utility's picture loaders, and the shader re-binding of a content bundle's materials.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/bundle.h"
#include "engine/content/bundle_writer.h"
#include "engine/core/stage.h"
#include "engine/picture/png_codec.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "src/shared/utility.h"

namespace {

// Gives each test a running engine, a log capture and a scratch folder that is deleted afterwards.
// One test writes picture files and compares how the loaders answer good, broken and missing ones;
// the other writes material files, packs them into a bundle, opens it, and checks which shader
// each material holds after ReShaderMapping.
class UtilityContentTest : public ::testing::Test {
  protected:
    UtilityContentTest()
        : engine(std::make_unique<stage::FixedClock>(1.0 / 30.0), stage::EngineOptions{1}) {
        std::filesystem::create_directories(folder);
    }
    ~UtilityContentTest() override { std::filesystem::remove_all(folder); }

    std::string Write(const std::string& name, const std::string& text) {
        auto path = folder / name;
        // The name may contain folders, as "pack/materials/ui.json" does, and an ofstream does not
        // create them.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    stage::LogCapture log;
    stage::Engine engine;
    // The process id and the test's name together give each test a folder of its own, even when
    // tests run in parallel processes.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("utility-content-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(UtilityContentTest, PicturesLoadAtTheirSizeAndMissingOrBrokenFilesGiveNone) {
    // Four bytes for each of the 6 × 4 pixels make 96, all set to 200.
    stage::Picture picture{6, 4, std::vector<std::uint8_t>(6 * 4 * 4, 200)};
    const std::string png = (folder / "photo.png").string();
    stage::WritePngFile(picture, png);

    auto texture = Utility::LoadPNG(png);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 6);
    EXPECT_EQ(texture->height(), 4);

    auto sprite = Utility::LoadSprite(png);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->rect().width, 6);
    EXPECT_EQ(sprite->rect().height, 4);
    // The pivot is in pixels from the sprite's corner, so the middle of a 6 × 4 picture is (3, 2).
    EXPECT_EQ(sprite->pivot(), stage::Vector2(3, 2));

    auto crisp = Utility::LoadSpriteAtOnce(png);
    EXPECT_EQ(crisp->texture()->filter(), stage::FilterMode::Point);

    // The name ends in .png but the content is plain text, so the loaders must judge by the bytes
    // and not by the extension.
    const std::string text = Write("notes.png", "this is not a picture");
    EXPECT_FALSE(Utility::LoadPNG(text));
    EXPECT_FALSE(Utility::LoadPNG((folder / "missing.png").string()));
    EXPECT_FALSE(Utility::LoadSprite((folder / "missing.png").string()));
    // LoadSpriteAtOnce reports failure by throwing where the other two return nothing, so its
    // callers need a handler instead of a null check.
    EXPECT_THROW(Utility::LoadSpriteAtOnce((folder / "missing.png").string()), std::exception);
    EXPECT_THROW(Utility::LoadSpriteAtOnce(text), std::exception);
}

TEST_F(UtilityContentTest,
       ReShaderMappingRebindsKnownNamesReplacesOldParticleShadersAndWarnsOnTheRest) {
    // The name in the file is `shader`, the name expected after the mapping is `after`. Two
    // different old names end at the same Mobile/Particles/Additive.
    struct Case {
        const char* file;
        const char* shader;
        const char* after;
    } cases[] = {
        {"materials/ui.json", "UI/Default", "UI/Default"},
        {"materials/alpha.json", "Particles/Alpha Blended", "Mobile/Particles/Alpha Blended"},
        {"materials/soft.json", "Particles/Additive (Soft)", "Mobile/Particles/Additive"},
        {"materials/legacy.json", "Legacy Shaders/Particles/Alpha Blended",
         "Mobile/Particles/Additive"},
        {"materials/custom.json", "Custom/Wobble", "Custom/Wobble"},
    };
    // Every material also stores _EffectAmount 0.5, which shows later that changing the shader
    // keeps the material's values.
    for (const Case& c : cases)
        Write("pack/" + std::string(c.file), std::string(R"({"kind": "material", "shader": ")") +
                                                 c.shader +
                                                 R"(", "floats": {"_EffectAmount": 0.5}})");
    Write("pack/manifest.json", R"({"name": "shaders"})");
    const auto bundlePath = folder / "shaders.bundle";
    stage::PackBundle(folder / "pack", bundlePath);
    stage::Ref<stage::Bundle> bundle = stage::Bundle::Open(bundlePath);
    ASSERT_TRUE(bundle);

    Utility::ReShaderMapping(*bundle);

    for (const Case& c : cases) {
        // The materials are fetched only after the mapping, so the bundle must hand out the same
        // ones that were re-bound. Paths are relative to the packed folder.
        auto material = std::dynamic_pointer_cast<stage::Material>(bundle->LoadAsset(c.file));
        ASSERT_TRUE(material) << c.file;
        EXPECT_EQ(material->shader()->name(), c.after) << c.file;
        EXPECT_EQ(material->GetFloat("_EffectAmount"), 0.5f) << "values stay";
        if (std::string(c.after) != "Custom/Wobble") {
            // Compares the shader objects, not just their names: a bundle's own copy with the
            // right name would fail.
            EXPECT_EQ(material->shader(), stage::Shader::Find(c.after))
                << "bound to the app's own shader";
        }
    }
    // The warning names the material after its file, custom.json without the extension.
    EXPECT_EQ(log.Count("unable to refresh shader: Custom/Wobble in material custom"), 1u)
        << log.Text();
    // One warning in total means that the four known shaders were mapped silently.
    EXPECT_EQ(log.Count("unable to refresh shader"), 1u);
}

}  // namespace
