// Pictures of background loads: a scene loaded in the background, and a bundle's template
// loaded asynchronously, have their pictures decoded on workers, not on the main thread; the
// scene then draws exactly as a synchronous load of it does; a picture already loaded is
// shared, not decoded again; a broken picture fails the load with the message a synchronous
// load gives.
//
// The decoding thread is seen by wrapping the registered picture loaders (the registry lets
// a later registration replace an earlier one), so the real decoder still does the work.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "engine/content/asset_loaders.h"
#include "engine/content/bundle.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/content_scene_loader.h"
#include "engine/picture/picture.h"
#include "engine/picture/png_codec.h"
#include "engine/render/material.h"
#include "engine/render/pixel_readback.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

constexpr const char* kPictureExtensions[] = {".png", ".jpg", ".jpeg"};

// Records which thread decoded each picture, for as long as it lives.
class DecodeRecorder {
  public:
    DecodeRecorder() {
        for (const char* extension : kPictureExtensions) {
            AssetLoader original = AssetLoaders::Global().FindExtension(extension);
            const WorkerSafety safety = AssetLoaders::Global().SafetyOfExtension(extension);
            originals_.push_back({extension, original, safety});
            AssetLoaders::Global().RegisterExtension(
                extension,
                [this, original](const AssetLoadRequest& request) {
                    {
                        std::lock_guard lock(mutex_);
                        threads_.emplace(request.path, std::this_thread::get_id());
                    }
                    return original(request);
                },
                safety);
        }
    }
    ~DecodeRecorder() {
        for (const Registration& registration : originals_)
            AssetLoaders::Global().RegisterExtension(registration.extension, registration.loader,
                                                     registration.safety);
    }

    // Every decode of each path, by thread.
    std::multimap<std::string, std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        threads_.clear();
    }

  private:
    struct Registration {
        std::string extension;
        AssetLoader loader;
        WorkerSafety safety;
    };
    std::vector<Registration> originals_;
    mutable std::mutex mutex_;
    std::multimap<std::string, std::thread::id> threads_;
};

// A picture of four coloured quadrants, so that a wrong or missing texture shows.
std::string QuadrantPng(int width, int height, Rgba8 a, Rgba8 b, Rgba8 c, Rgba8 d) {
    Picture image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba8 colour = y < height / 2 ? (x < width / 2 ? a : b) : (x < width / 2 ? c : d);
            std::uint8_t* p = &image.pixels[static_cast<std::size_t>((y * width + x) * 4)];
            p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = colour.a;
        }
    std::vector<std::uint8_t> png = EncodePng(image);
    return std::string(png.begin(), png.end());
}

// A raw image of the photo on the left half, an image of a sheet's sprite on the right half,
// and a material naming a third picture; the sheet and the material are files of their own,
// so their pictures are found through them.
constexpr const char* kPicturesScene = R"({"kind": "scene", "roots": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
    {"name": "Photo", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0.5, 1], "sizeDelta": [0, 0]}},
      {"type": "RawImage", "fields": {"texture": "pictures/photo.png"}}]},
    {"name": "Icon", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0.5, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
      {"type": "Image", "fields": {"sprite": "sprites/icons.json#dot", "material": "materials/pattern.json"}}]}
  ]}
]})";
constexpr const char* kIcons = R"({"kind": "sprites", "texture": "pictures/sheet.png",
  "sprites": [{"name": "dot", "rect": [0, 0, 8, 8]}]})";
constexpr const char* kPattern = R"({"kind": "material", "shader": "UI/Default",
  "textures": {"_Pattern": "pictures/pattern.png"}})";
constexpr const char* kBrokenScene = R"({"kind": "scene", "roots": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
    {"name": "Photo", "components": [{"type": "RectTransform"}, {"type": "RawImage", "fields": {"texture": "pictures/photo.png"}}]},
    {"name": "Torn", "components": [{"type": "RectTransform"}, {"type": "RawImage", "fields": {"texture": "pictures/torn.png"}}]}
  ]}
]})";

class BackgroundPictureTest : public ContentTest {
  protected:
    BackgroundPictureTest() : loader(database) {
        const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
            white{255, 255, 255, 255};
        folder.Write("pictures/photo.png", QuadrantPng(40, 20, red, green, blue, white));
        folder.Write("pictures/sheet.png", QuadrantPng(16, 16, blue, blue, green, green));
        folder.Write("pictures/pattern.png", QuadrantPng(4, 4, white, red, red, white));
        // A PNG signature and header cut off in the middle.
        std::string torn = QuadrantPng(16, 16, red, red, red, red);
        folder.Write("pictures/torn.png", torn.substr(0, 40));
        folder.Write("sprites/icons.json", kIcons);
        folder.Write("materials/pattern.json", kPattern);
        folder.Write("scenes/Pictures.json", kPicturesScene);
        folder.Write("scenes/Broken.json", kBrokenScene);
        engine.scenes().SetLoader(&loader);
    }

    // Loads `name` in the background, lets it activate and waits until it has.
    AsyncOperation LoadInBackground(const std::string& name) {
        auto load = engine.scenes().LoadSceneInBackground(name);
        load.AllowActivation();
        FramesUntilDone(load.operation());
        return load.operation();
    }
    std::vector<std::thread::id> ThreadsThatDecoded(const std::string& path) const {
        std::vector<std::thread::id> threads;
        const auto all = decodes.threads();
        auto [begin, end] = all.equal_range(path);
        for (auto it = begin; it != end; ++it) threads.push_back(it->second);
        return threads;
    }
    template <class T>
    T* Find(const std::string& object) {
        GameObject* found = GameObject::FindByName(object);
        return found ? found->GetComponent<T>() : nullptr;
    }

    const std::thread::id mainThread = std::this_thread::get_id();
    DecodeRecorder decodes;
    ContentSceneLoader loader;
};

TEST_F(BackgroundPictureTest, PicturesDecodeOnWorkersAndTheSceneDrawsAsASynchronousLoadDoes) {
    engine.Service<RenderSystem>().StartHeadless(40, 20);
    AsyncOperation load = LoadInBackground("Pictures");
    ASSERT_TRUE(load.isDone());
    ASSERT_FALSE(load.failed()) << load.error() << "\n" << log.Text();

    // Named directly, through a sprite sheet, and through a material: each decoded once, off
    // the main thread.
    for (const char* path : {"pictures/photo.png", "pictures/sheet.png", "pictures/pattern.png"}) {
        SCOPED_TRACE(path);
        auto threads = ThreadsThatDecoded(path);
        ASSERT_EQ(threads.size(), 1u);
        EXPECT_NE(threads[0], mainThread);
    }
    auto* photo = Find<RawImage>("Photo");
    auto* icon = Find<Image>("Icon");
    ASSERT_NE(photo, nullptr);
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(IsAlive(photo->texture()));
    EXPECT_EQ(photo->texture()->width(), 40);
    EXPECT_EQ(photo->texture()->contentPath(), "pictures/photo.png");
    ASSERT_TRUE(IsAlive(icon->sprite()));
    EXPECT_EQ(icon->sprite()->texture()->contentPath(), "pictures/sheet.png");
    ASSERT_NE(icon->material()->GetTexture("_Pattern"), nullptr);
    EXPECT_EQ(icon->material()->GetTexture("_Pattern")->contentPath(), "pictures/pattern.png");
    // The database keeps them as it keeps what it loads itself.
    EXPECT_TRUE(database.IsLoaded("pictures/photo.png"));
    EXPECT_TRUE(database.IsLoaded("pictures\\sheet.png"));

    Frames(1);
    const Picture background = ReadPixels(engine.Service<RenderSystem>().screenTarget());

    // The same scene loaded synchronously from a database of its own decodes on the main
    // thread and draws the same picture.
    AssetDatabase other(std::make_shared<DirectorySource>(folder.path()));
    ContentSceneLoader otherLoader(other);
    engine.scenes().SetLoader(&otherLoader);
    decodes.Clear();
    engine.scenes().LoadScene("Pictures");
    Frames(2);
    ASSERT_THAT(ThreadsThatDecoded("pictures/photo.png"), ::testing::ElementsAre(mainThread));
    const Picture synchronous = ReadPixels(engine.Service<RenderSystem>().screenTarget());

    ASSERT_EQ(background.pixels.size(), synchronous.pixels.size());
    EXPECT_TRUE(background.pixels == synchronous.pixels);
    // And it is the photo that is drawn, not an empty screen on both sides: the left half
    // holds the photo's quadrants.
    auto at = [&](int x, int y) {
        const std::uint8_t* p =
            &background.pixels[static_cast<std::size_t>((y * background.width + x) * 4)];
        return Rgba8{p[0], p[1], p[2], p[3]};
    };
    std::set<std::tuple<int, int, int>> leftColours;
    for (int y : {2, 17})
        for (int x : {2, 17}) leftColours.insert({at(x, y).r, at(x, y).g, at(x, y).b});
    EXPECT_EQ(leftColours.size(), 4u);
    engine.scenes().SetLoader(&loader);
}

TEST_F(BackgroundPictureTest, APictureAlreadyLoadedIsSharedNotDecodedAgain) {
    std::shared_ptr<Texture> loaded = database.Load<Texture>("pictures/photo.png");
    decodes.Clear();
    AsyncOperation load = LoadInBackground("Pictures");
    ASSERT_FALSE(load.failed()) << load.error();
    EXPECT_THAT(ThreadsThatDecoded("pictures/photo.png"), ::testing::IsEmpty());
    EXPECT_EQ(ThreadsThatDecoded("pictures/sheet.png").size(), 1u);
    ASSERT_NE(Find<RawImage>("Photo"), nullptr);
    EXPECT_EQ(Find<RawImage>("Photo")->texture().Get(), loaded.get());
}

TEST_F(BackgroundPictureTest, ABrokenPictureFailsTheLoadWithTheMessageASynchronousLoadGives) {
    const std::string prefix = "Scene 'Broken' couldn't be loaded: ";
    auto message = [&] {
        for (const LogEntry& entry : log.entries())
            if (entry.message.rfind(prefix, 0) == 0) return entry.message;
        return std::string{};
    };
    AsyncOperation load = LoadInBackground("Broken");
    EXPECT_TRUE(load.failed());
    const std::string background = message();
    EXPECT_THAT(background, ::testing::HasSubstr("scenes/Broken.json"));
    EXPECT_THAT(background,
                ::testing::HasSubstr("roots[0].children[1].components[1].fields.texture"));
    EXPECT_THAT(background, ::testing::HasSubstr("'pictures/torn.png' could not be loaded"));
    ASSERT_THAT(ThreadsThatDecoded("pictures/torn.png"), ::testing::SizeIs(1));
    EXPECT_NE(ThreadsThatDecoded("pictures/torn.png")[0], mainThread);
    EXPECT_EQ(GameObject::FindByName("Torn"), nullptr);

    AssetDatabase other(std::make_shared<DirectorySource>(folder.path()));
    ContentSceneLoader otherLoader(other);
    engine.scenes().SetLoader(&otherLoader);
    log.Clear();
    engine.scenes().LoadScene("Broken");
    Frames(1);
    EXPECT_EQ(message(), background);
    engine.scenes().SetLoader(&loader);
}

TEST_F(BackgroundPictureTest, ABundlesTemplateLoadedAsynchronouslyDecodesItsPicturesOnWorkers) {
    ScratchFolder pack;
    pack.Write("pictures/card.png", QuadrantPng(8, 8, {}, {}, {}, {}));
    pack.Write("templates/card.json",
               R"({"kind": "template", "name": "Card", "root": {"name": "Card",
      "components": [{"type": "RectTransform"}, {"type": "RawImage", "fields": {"texture": "pictures/card.png"}}]}})");
    const std::filesystem::path file = folder.path() / "cards.bundle";
    PackBundle(pack.path(), file);
    decodes.Clear();  // packing checks the template, so it loaded the picture once

    Ref<Bundle> bundle = Bundle::Open(file);
    auto loading = bundle->LoadTemplateAsync("Card");
    FramesUntilDone(loading);
    ASSERT_FALSE(loading.failed()) << loading.error();
    ASSERT_THAT(ThreadsThatDecoded("pictures/card.png"), ::testing::SizeIs(1));
    EXPECT_NE(ThreadsThatDecoded("pictures/card.png")[0], mainThread);
    const auto* image = loading.result()->root().GetComponent<RawImage>();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(IsAlive(image->texture()));
    EXPECT_EQ(image->texture()->width(), 8);
    bundle->Unload(true);
}

}  // namespace
}  // namespace stage::testing
