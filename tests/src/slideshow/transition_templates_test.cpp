// Every shipped slide template in content/templates/transitions/, placed as the slideshow
// places a slide: it loads, its root lists the images that show the photo, once its "in"
// motion has run the photo covers the whole frame on a portrait, a square and a landscape
// canvas, and a kick of a generated track, heard through the beat source, changes the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_decoder.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/content/asset_database.h"
#include "engine/content/content_source.h"
#include "engine/content/template.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "src/beat/audio_spectrum.h"
#include "src/beat/beat_trace.h"
#include "src/shared/utility.h"
#include "src/slideshow/slide_images.h"
#include "tests/engine/render/render_fixture.h"

namespace {

namespace fs = std::filesystem;
using stage::testing::PixelAt;
using stage::testing::Rgba;

const fs::path kContent = fs::path(PULSEREEL_SOURCE_DIR) / "content";

// Every template file of the folder, as content paths, so a new template is tested without
// being listed here.
std::vector<std::string> TransitionTemplates() {
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(kContent / "templates" / "transitions"))
        if (entry.path().extension() == ".json")
            paths.push_back("templates/transitions/" + entry.path().filename().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The slide parent's colour where no slide draws: a pure red no template uses, so any pixel of
// it on screen is a gap in the slide.
constexpr Rgba kBackdrop{255, 0, 0, 255};
// The test photo: a landscape picture, green on its left half and blue on its right, each
// checkered with a darker shade so that a small move or zoom changes many pixels.
constexpr Rgba kLeftColour{40, 200, 80, 255};
constexpr Rgba kRightColour{40, 90, 220, 255};
constexpr int kShade = 40;

int Distance(Rgba a, Rgba b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// A mono 16-bit WAV at 44.1 kHz, in memory: a quiet 440 Hz tone throughout, and a decaying
// 55 Hz kick at each of `kicks` (seconds).
std::vector<std::uint8_t> KickTrack(double seconds, const std::vector<double>& kicks) {
    const int rate = 44100;
    const auto n = static_cast<std::uint32_t>(seconds * rate);
    std::vector<std::uint8_t> wav;
    auto bytes = [&](const char* text) { wav.insert(wav.end(), text, text + 4); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        wav.push_back(static_cast<std::uint8_t>(v));
        wav.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    bytes("RIFF");
    u32(36 + n * 2);
    bytes("WAVE");
    bytes("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    bytes("data");
    u32(n * 2);
    for (std::uint32_t i = 0; i < n; ++i) {
        double t = i / static_cast<double>(rate);
        double v = 0.1 * std::sin(2 * M_PI * 440 * t);
        for (double kick : kicks)
            if (t >= kick)
                v += 0.8 * std::sin(2 * M_PI * 55 * (t - kick)) * std::exp(-(t - kick) / 0.1);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
    }
    return wav;
}

struct Shape {
    const char* name;
    int width, height;  // the screen, in pixels
    float referenceWidth, referenceHeight;
};
constexpr Shape kPortrait{"portrait", 216, 384, 1080, 1920};
constexpr Shape kSquare{"square", 144, 144, 1080, 1080};
constexpr Shape kLandscape{"landscape", 192, 108, 1920, 1080};

class TransitionTemplateTest : public stage::testing::RenderTest,
                               public ::testing::WithParamInterface<std::string> {
  protected:
    static constexpr double kFrame = 1.0 / 30.0;
    // The "in" motions take at most 0.8 s; this is well after.
    static constexpr int kSettledFrame = 36;
    static constexpr double kKick = 1.25;

    TransitionTemplateTest() {
        stage::AssetDatabase::Main().UseSource(
            std::make_shared<stage::DirectorySource>(kContent.string()));
    }

    std::shared_ptr<stage::Sprite> Photo() {
        const int w = 96, h = 64;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba c = x < w / 2 ? kLeftColour : kRightColour;
                if ((x / 4 + y / 4) % 2) c.g -= kShade;
                std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
                p[0] = static_cast<std::uint8_t>(c.r), p[1] = static_cast<std::uint8_t>(c.g);
                p[2] = static_cast<std::uint8_t>(c.b), p[3] = 255;
            }
        auto texture =
            stage::Texture::FromPixels({w, h, pixels.data(), 0}, stage::ColorSpace::Srgb);
        return SpriteOf(texture);
    }

    // The composition canvas of `shape` with the red slide parent, and the template's slide
    // placed in it as the slideshow does. Returns the slide's SlideImages.
    SlideImages& Place(const Shape& shape, const stage::Template& slideTemplate) {
        if (started)
            render().SetScreenSize(shape.width, shape.height);
        else
            StartScreen(shape.width, shape.height);
        started = true;
        auto& canvasObject = MakeCanvas();
        auto& canvas = *canvasObject.GetComponent<stage::Canvas>();
        canvas.scaleMode = stage::CanvasScaleMode::ScaleWithScreenSize;
        canvas.referenceResolution = {shape.referenceWidth, shape.referenceHeight};
        canvas.matchWidthOrHeight = 0.5f;
        auto& parent =
            stage::GameObject::Create("Slides", canvasObject, stage::TransformKind::Rect);
        parent.rectTransform()->SetAnchorMin({0, 0});
        parent.rectTransform()->SetAnchorMax({1, 1});
        parent.rectTransform()->SetSizeDelta({0, 0});
        parent.AddComponent<stage::Image>().SetColor(stage::Color(1, 0, 0, 1));

        stage::GameObject& slide = slideTemplate.Instantiate(&parent);
        Utility::SetDefaultSettingToGo(*slide.rectTransform());
        auto* images = slide.GetComponent<SlideImages>();
        if (!images) throw std::runtime_error("the slide's root has no SlideImages");
        auto photo = Photo();
        for (auto& image : images->ImageList)
            if (stage::Image* target = image.Get()) target->SetSprite(photo);
        return *images;
    }

    // `frames` frames, with a song (WAV bytes) playing through the offline mixer and the sampler
    // publishing its loudness at the scenes' multiplier; the frames in `keep` are read back.
    std::vector<stage::Picture> Play(const std::vector<std::uint8_t>& song, int frames,
                                     std::vector<int> keep) {
        clips.push_back(stage::AudioDecoder::DecodeMemory(song, "song.wav"));
        const auto& clip = clips.back();
        auto& sampler = stage::GameObject::Create("AudioSpectrum").AddComponent<AudioSpectrum>();
        sampler.specturmMultipler = kCalibratedSpectrumMultiplier;
        auto& music = stage::GameObject::Create("Music").AddComponent<stage::AudioSource>();
        music.SetClip(stage::Ref<stage::AudioClip>(clip.get()));
        music.Play();
        std::vector<stage::Picture> kept;
        for (int k = 1; k <= frames; ++k) {
            engine.Step(kFrame);
            if (std::find(keep.begin(), keep.end(), k) != keep.end())
                kept.push_back(stage::ReadPixels(render().screenTarget()));
        }
        return kept;
    }

    std::shared_ptr<stage::Template> Load() {
        return stage::AssetDatabase::Main().Load<stage::Template>(GetParam());
    }

    stage::AudioSystem audio{engine, {stage::AudioOutputKind::Offline}};
    bool started = false;
    std::vector<std::shared_ptr<stage::AudioClip>> clips;  // the songs the runs play
};

TEST_P(TransitionTemplateTest, LoadsAndListsThePhotoImagesInCoverMode) {
    std::shared_ptr<stage::Template> slideTemplate = Load();
    ASSERT_TRUE(slideTemplate);
    const auto* images = slideTemplate->root().GetComponent<SlideImages>();
    ASSERT_NE(images, nullptr) << "the root carries SlideImages";
    ASSERT_FALSE(images->ImageList.empty());
    for (const auto& image : images->ImageList) {
        ASSERT_TRUE(image.Get()) << "every listed image exists in the template";
        EXPECT_EQ(image->aspectMode, stage::ImageAspectMode::Cover)
            << image->gameObject().name() << " shows the photo in cover mode";
    }
    const stage::RectTransform* rect = slideTemplate->root().rectTransform();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->anchorMin(), stage::Vector2(0, 0)) << "the root stretches over its parent";
    EXPECT_EQ(rect->anchorMax(), stage::Vector2(1, 1));
}

TEST_P(TransitionTemplateTest, OnceInThePhotoCoversTheFrameOfEveryCanvasShape) {
    const std::vector<std::uint8_t> quiet = KickTrack(1.5, {});
    std::shared_ptr<stage::Template> slideTemplate = Load();
    for (const Shape& shape : {kPortrait, kSquare, kLandscape}) {
        SCOPED_TRACE(shape.name);
        Place(shape, *slideTemplate);
        stage::Picture frame = Play(quiet, kSettledFrame, {kSettledFrame}).at(0);
        int gaps = 0, left = 0, right = 0;
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) {
                Rgba p = PixelAt(frame, x, y);
                gaps += Distance(p, kBackdrop) < 90;
                left += Distance(p, kLeftColour) < 90;
                right += Distance(p, kRightColour) < 90;
            }
        const int all = shape.width * shape.height;
        EXPECT_EQ(gaps, 0) << "no part of the slide parent shows through";
        EXPECT_GT(left + right, all * 3 / 10) << "the photo fills most of the frame";
        EXPECT_GT(left, all / 20) << "both halves of the photo are seen (cover, not stretch)";
        EXPECT_GT(right, all / 20);
        // The next shape starts from a clean scene.
        engine.scenes().activeScene().DestroyAll();
    }
}

TEST_P(TransitionTemplateTest, AKickChangesThePicture) {
    const int kickFrame = static_cast<int>(std::ceil(kKick / kFrame));
    const std::vector<int> watched{kickFrame + 1, kickFrame + 2, kickFrame + 3, kickFrame + 4};
    const int frames = kickFrame + 5;
    std::shared_ptr<stage::Template> slideTemplate = Load();

    Place(kPortrait, *slideTemplate);
    std::vector<stage::Picture> rest = Play(KickTrack(2, {}), frames, watched);
    engine.scenes().activeScene().DestroyAll();
    Place(kPortrait, *slideTemplate);
    std::vector<stage::Picture> beat = Play(KickTrack(2, {kKick}), frames, watched);

    // The same moments of the slide with and without the kick: the motion is the same, so
    // what differs is the beat effect.
    int most = 0;
    for (std::size_t i = 0; i < watched.size(); ++i) {
        int changed = 0;
        for (int y = 0; y < kPortrait.height; ++y)
            for (int x = 0; x < kPortrait.width; ++x)
                changed += Distance(PixelAt(rest[i], x, y), PixelAt(beat[i], x, y)) > 12;
        most = std::max(most, changed);
    }
    EXPECT_GT(most, kPortrait.width * kPortrait.height / 100)
        << "a frame on the beat differs from the same frame at rest";
}

// The split strips' seams light up with a beat only while the strips slide in: beats later in
// the slide leave no white line over the settled photo (a lit seam eases back slowly, and a
// song beats every half second).
TEST_F(TransitionTemplateTest, TheSplitStripsSeamsShowOnlyDuringTheChange) {
    const std::vector<double> kicks{0.3, 1.4, 2.4};
    // The six frames after each kick.
    std::vector<int> watched;
    for (double kick : kicks)
        for (int k = 1; k <= 6; ++k) watched.push_back(static_cast<int>(kick / kFrame) + k);
    Place(kPortrait, *stage::AssetDatabase::Main().Load<stage::Template>(
                         "templates/transitions/split_strips.json"));
    std::vector<stage::Picture> frames = Play(KickTrack(3, kicks), watched.back(), watched);

    auto whiteAfter = [&](std::size_t kick) {
        int most = 0;
        for (std::size_t i = kick * 6; i < kick * 6 + 6; ++i) {
            int white = 0;
            for (int y = 0; y < kPortrait.height; ++y)
                for (int x = 0; x < kPortrait.width; ++x) {
                    Rgba p = PixelAt(frames[i], x, y);
                    white += p.r > 200 && p.g > 200 && p.b > 200;
                }
            most = std::max(most, white);
        }
        return most;
    };
    EXPECT_GT(whiteAfter(0), kPortrait.height) << "a kick during the change lights the seams";
    EXPECT_EQ(whiteAfter(1), 0) << "the seams are gone once the strips have landed";
    EXPECT_EQ(whiteAfter(2), 0);
}

// The built-in set between them carries every beat effect that can drive a UI composition,
// so the beat reaches every kind of property somewhere in the catalogue.
TEST(TransitionTemplates, TogetherTheyCarryEveryUiBeatEffect) {
    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30.0));
    stage::AssetDatabase::Main().UseSource(
        std::make_shared<stage::DirectorySource>(kContent.string()));
    std::set<std::string> used;
    std::function<void(const stage::GameObject&)> collect = [&](const stage::GameObject& object) {
        for (const auto& component : object.components())
            used.insert(std::string(component->TypeName()));
        for (const stage::GameObject* child : object.children()) collect(*child);
    };
    for (const std::string& path : TransitionTemplates())
        collect(stage::AssetDatabase::Main().Load<stage::Template>(path)->root());
    for (const char* attacher :
         {"AddInSynchronizeScale", "AddInSynchronizePosition", "AddInSynchronizeRotation",
          "AddInSynchronizeVibration", "AddInSynchronizeImageFill",
          "AddInSynchronizeUiEffectToneMode", "AddInSynchronizeGivenGrayscale",
          "AddInSynchronizeColor", "AddInSynchronizeUIGradient"})
        EXPECT_TRUE(used.count(attacher)) << "no template carries " << attacher;
}

INSTANTIATE_TEST_SUITE_P(Shipped, TransitionTemplateTest,
                         ::testing::ValuesIn(TransitionTemplates()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return fs::path(info.param).stem().string();
                         });

}  // namespace
