// Particle systems, their renderers, lights and lens flares written in content files: module
// fields set from JSON arrive in the module, and values of the wrong form are reported with
// their JSON path and the forms that would have been accepted.
#include <functional>

#include "engine/content/template.h"
#include "engine/fx/lens_flare.h"
#include "engine/fx/light.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/particle_system_renderer.h"
#include "engine/picture/png_codec.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "tests/engine/content/content_fixture.h"

namespace stage::testing {
namespace {

using ::testing::HasSubstr;

// Writes small content files, loads them through the database and reads the resulting components
// back. Most tests are tables: a row gives the JSON of a particle system's fields, which is
// wrapped in a minimal template here. Good rows are loaded and handed to the row's check. Bad rows
// have to fail, and the error text has to name the JSON path and the accepted forms. The last test
// does the same for the renderer, light and flare, whose fields also refer to other files.
std::string ParticleTemplate(const std::string& fields) {
    return R"({"kind": "template", "root": {"name": "Effect", "components": [{"type": "ParticleSystem", "fields": )" +
           fields + "}]}}";
}

// Gives the tests a way from a piece of JSON to a loaded particle system, using the folder and
// database of the content fixture.
class FxContentTest : public ContentTest {
  protected:
    // The template's own (inert) particle system, read from `fields`.
    const ParticleSystem& Load(const std::string& fields) {
        // The fields go into the file as they stand, so they have to be a complete JSON object.
        folder.Write("templates/effect.json", ParticleTemplate(fields));
        loaded = database.Load<Template>("templates/effect.json");
        const ParticleSystem* system = loaded->root().GetComponent<ParticleSystem>();
        // Thrown and not asserted, because gtest's fatal assertions work only in functions that
        // return void.
        if (!system) throw std::logic_error("no particle system in the template");
        return *system;
    }

    // Owns the template that the reference returned by Load points into, so that reference holds
    // until the next Load or the end of the test.
    std::shared_ptr<Template> loaded;
};

// The check receives the loaded system and makes its own expectations. The name also ends up in
// the test's name.
struct FieldCase {
    const char* name;
    const char* fields;
    std::function<void(const ParticleSystem&)> check;
};

// gtest finds this by argument type and prints the name for a failing row; without it the report
// would show the raw bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class ModuleFieldTest : public FxContentTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(ModuleFieldTest, AFieldSetInJsonArrivesInTheModule) {
    const FieldCase& c = GetParam();
    // A load that fails throws, and catching it here puts the loader's own message into the
    // failure of the row.
    try {
        c.check(Load(c.fields));
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

// Tolerance for values that come out of curves, gradients and colour bytes; values merely stored
// are compared more strictly.
constexpr float kNear = 1e-4f;

// Each row stands for one form of writing a value: a bare number, bounds, keys, an object with
// options, a name. The checks look at the mode the value ended up in as well as at its numbers,
// since a wrong mode could still give the right number at one point.
const FieldCase kFieldCases[] = {
    {"ConstantsAndWholeNumbersOfTheMainModule",
     R"({"main": {"duration": 3, "loop": false, "startSpeed": 2.5, "maxParticles": 50, "simulationSpeed": 0.5}})",
     [](const ParticleSystem& s) {
         EXPECT_FLOAT_EQ(s.main.duration, 3);
         EXPECT_FALSE(s.main.loop);
         // A bare number is the short form of a constant curve.
         EXPECT_EQ(s.main.startSpeed.mode, CurveMode::Constant);
         EXPECT_FLOAT_EQ(s.main.startSpeed.constant, 2.5f);
         EXPECT_EQ(s.main.maxParticles, 50);
         EXPECT_FLOAT_EQ(s.main.simulationSpeed, 0.5f);
         // Members left out keep their defaults.
         EXPECT_TRUE(s.main.playOnAwake);
         // Compared with a fresh module and not with a number, so the row still holds if the
         // default changes.
         EXPECT_FLOAT_EQ(s.main.startLifetime.constant, MainModule{}.startLifetime.constant);
     }},
    {"BetweenTwoConstants", R"({"main": {"startLifetime": {"min": 2, "max": 4}}})",
     [](const ParticleSystem& s) {
         EXPECT_EQ(s.main.startLifetime.mode, CurveMode::TwoConstants);
         // The second argument is the particle's number: 0 gives the lower bound and 1 the upper.
         EXPECT_FLOAT_EQ(s.main.startLifetime.Evaluate(0, 0), 2);
         EXPECT_FLOAT_EQ(s.main.startLifetime.Evaluate(0, 1), 4);
     }},
    {"ACurveWithAMultiplier",
     R"({"sizeOverLifetime": {"enabled": true, "separateAxes": true, "x": {"curve": [[0, 0], [1, 2]], "multiplier": 3}}})",
     [](const ParticleSystem& s) {
         EXPECT_TRUE(s.sizeOverLifetime.enabled);
         EXPECT_TRUE(s.sizeOverLifetime.separateAxes);
         EXPECT_EQ(s.sizeOverLifetime.x.mode, CurveMode::Curve);
         EXPECT_NEAR(s.sizeOverLifetime.x.Evaluate(0.5f), 3, kNear);  // linear keys: 1 × 3
         // Only x is written in the JSON, so y has to stay a constant beside it.
         EXPECT_EQ(s.sizeOverLifetime.y.mode, CurveMode::Constant);
     }},
    {"ABareListOfKeysIsACurve",
     R"({"rotationOverLifetime": {"enabled": true, "angularVelocity": [[0, 90], [1, 0]]}})",
     [](const ParticleSystem& s) {
         EXPECT_EQ(s.rotationOverLifetime.angularVelocity.mode, CurveMode::Curve);
         // The value falls in a straight line from 90 to 0, so after a quarter 90 × 0.75 = 67.5 is
         // left.
         EXPECT_NEAR(s.rotationOverLifetime.angularVelocity.Evaluate(0.25f), 67.5f, kNear);
     }},
    {"BetweenTwoCurves",
     R"({"noise": {"enabled": true, "strength": {"min": [[0, 0], [1, 1]], "max": [[0, 1], [1, 3]], "multiplier": 2}}})",
     [](const ParticleSystem& s) {
         EXPECT_EQ(s.noise.strength.mode, CurveMode::TwoCurves);
         // At time 1 the lower curve stands at 1 and the upper at 3, and the multiplier applies to
         // both: 2 and 6.
         EXPECT_NEAR(s.noise.strength.Evaluate(1, 0), 2, kNear);
         EXPECT_NEAR(s.noise.strength.Evaluate(1, 1), 6, kNear);
     }},
    {"KeysWithTheirOwnTangents",
     R"({"main": {"startSize": {"curve": [[0, 0, 0, 0], [1, 1, 0, 0]]}}})",
     [](const ParticleSystem& s) {
         // Flat tangents ease in: a quarter of the way the value is well below a quarter.
         EXPECT_NEAR(s.main.startSize.Evaluate(0.25f), 0.15625f, kNear);
     }},
    {"SmoothTangentsHaveNoCornerAtInnerKeys",
     R"({"main": {"startSize": {"curve": {"tangents": "smooth", "keys": [[0, 0], [0.5, 1], [1, 0]]}}}})",
     [](const ParticleSystem& s) {
         // The keys on both sides of the peak have the same value, so a smooth slope through it is
         // flat.
         const Keyframe& peak = s.main.startSize.curve.keys().at(1);
         EXPECT_FLOAT_EQ(peak.inTangent, 0);
         EXPECT_FLOAT_EQ(peak.outTangent, 0);
     }},
    {"ColourAndTwoColours", R"({"main": {"startColor": {"min": "#FF0000", "max": "#0000FF80"}}})",
     [](const ParticleSystem& s) {
         EXPECT_EQ(s.main.startColor.mode, GradientPickMode::TwoColors);
         // Two colours are picked from, not blended: 0.1 gives exactly the first and 0.9 the
         // second. Written without alpha digits, the first is fully opaque.
         EXPECT_EQ(s.main.startColor.Evaluate(0, 0.1f), Color(1, 0, 0, 1));
         Color second = s.main.startColor.Evaluate(0, 0.9f);
         EXPECT_FLOAT_EQ(second.b, 1);
         // The last two hex digits are the alpha, and 80 is 128 of 255.
         EXPECT_NEAR(second.a, 128 / 255.0f, kNear);
     }},
    {"AGradientWithAlphaKeys",
     R"({"colorOverLifetime": {"enabled": true, "color": {"colors": [[0, "#FFFFFF"], [1, "#000000"]], "alphas": [[0, 1], [1, 0]]}}})",
     [](const ParticleSystem& s) {
         EXPECT_EQ(s.colorOverLifetime.color.mode, GradientPickMode::Gradient);
         Color middle = s.colorOverLifetime.color.Evaluate(0.5f);
         // Colour and alpha run on separate keys, both halfway at this time.
         EXPECT_NEAR(middle.r, 0.5f, kNear);
         EXPECT_NEAR(middle.a, 0.5f, kNear);
     }},
    {"AGradientWithoutAlphaKeysTakesTheColoursAlphas",
     R"({"colorOverLifetime": {"enabled": true, "color": {"colors": [[0, "#FFFFFF00"], [1, "#FFFFFFFF"]]}}})",
     [](const ParticleSystem& s) {
         // The alpha digits of the colours go from 00 to FF, and with no alpha keys given they
         // take their place.
         EXPECT_NEAR(s.colorOverLifetime.color.Evaluate(0.25f).a, 0.25f, kNear);
     }},
    {"BetweenTwoGradients",
     R"({"colorOverLifetime": {"enabled": true, "color": {"min": {"alphas": [[0, 0]]}, "max": {"alphas": [[0, 1]]}}}})",
     [](const ParticleSystem& s) {
         EXPECT_EQ(s.colorOverLifetime.color.mode, GradientPickMode::TwoGradients);
         // The two gradients are constant in alpha, 0 and 1, so the result is the particle's
         // number itself. Unlike two colours, two gradients are blended.
         EXPECT_NEAR(s.colorOverLifetime.color.Evaluate(0, 0.25f).a, 0.25f, kNear);
     }},
    {"ARandomColourFromAFixedPalette",
     R"({"main": {"startColor": {"random": {"mode": "Fixed", "colors": [[0.5, "#FF0000"], [1, "#0000FF"]]}}}})",
     [](const ParticleSystem& s) {
         EXPECT_EQ(s.main.startColor.mode, GradientPickMode::RandomColor);
         // The particle's number, not the time, is the place looked up in the palette: 0.25 falls
         // to the key at 0.5, 0.75 to the key at 1. The times are set the other way round, so a
         // lookup by time would swap the colours.
         EXPECT_EQ(s.main.startColor.Evaluate(0.9f, 0.25f), Color(1, 0, 0, 1));
         EXPECT_EQ(s.main.startColor.Evaluate(0.1f, 0.75f), Color(0, 0, 1, 1));
     }},
    {"EnumsByName",
     R"({"main": {"simulationSpace": "World"}, "shape": {"shapeType": "Circle", "radius": 2.5, "arc": 180},
         "velocityOverLifetime": {"enabled": true, "space": "World", "y": -1},
         "textureSheetAnimation": {"enabled": true, "numTilesX": 2, "numTilesY": 4, "animation": "SingleRow", "randomRow": true}})",
     [](const ParticleSystem& s) {
         EXPECT_EQ(s.main.simulationSpace, SimulationSpace::World);
         EXPECT_EQ(s.shape.shapeType, ShapeType::Circle);
         EXPECT_FLOAT_EQ(s.shape.radius, 2.5f);
         EXPECT_FLOAT_EQ(s.shape.arc, 180);
         EXPECT_EQ(s.velocityOverLifetime.space, SimulationSpace::World);
         // A whole number, here a negative one, is accepted where a curve is expected.
         EXPECT_FLOAT_EQ(s.velocityOverLifetime.y.constant, -1);
         EXPECT_EQ(s.textureSheetAnimation.animation, SheetAnimation::SingleRow);
         EXPECT_TRUE(s.textureSheetAnimation.randomRow);
         EXPECT_EQ(s.textureSheetAnimation.numTilesY, 4);
     }},
    {"BurstsAndVectors",
     R"({"emission": {"rateOverTime": 0, "bursts": [{"time": 0.5, "count": {"min": 3, "max": 5}, "cycles": 2}]},
         "shape": {"shapeType": "Box", "boxSize": [18, 0.5, 0], "position": {"y": 2}}})",
     [](const ParticleSystem& s) {
         EXPECT_FLOAT_EQ(s.emission.rateOverTime.constant, 0);
         // Fatal, because the lines below read the first burst.
         ASSERT_EQ(s.emission.bursts.size(), 1u);
         EXPECT_FLOAT_EQ(s.emission.bursts[0].time, 0.5f);
         EXPECT_EQ(s.emission.bursts[0].count.mode, CurveMode::TwoConstants);
         EXPECT_EQ(s.emission.bursts[0].cycles, 2);
         // Left out in the JSON, so a burst fires with its default probability of 1.
         EXPECT_FLOAT_EQ(s.emission.bursts[0].probability, 1);
         EXPECT_EQ(s.shape.boxSize, Vector3(18, 0.5f, 0));
         // A vector may be a list, as the box size is, or an object naming only some axes; the
         // others stay 0 here.
         EXPECT_EQ(s.shape.position, Vector3(0, 2, 0));
     }},
    {"NoiseWithSeparateAxes",
     R"({"noise": {"enabled": true, "separateAxes": true, "strengthX": 0.5, "strengthY": 0, "frequency": 0.3, "scrollSpeed": 0.2, "octaveCount": 2}, "useAutoRandomSeed": false, "randomSeed": 9})",
     [](const ParticleSystem& s) {
         // Z is not in the JSON and keeps its default strength of 1, while the zero written for y
         // has to count as a value and not as missing.
         EXPECT_EQ(s.noise.strengthPerAxis(), Vector3(0.5f, 0, 1));
         EXPECT_FLOAT_EQ(s.noise.frequency, 0.3f);
         EXPECT_EQ(s.noise.octaveCount, 2);
         // The seed fields belong to the system itself and stand beside the modules in the JSON,
         // not inside one.
         EXPECT_FALSE(s.useAutoRandomSeed);
         EXPECT_EQ(s.randomSeed, 9u);
     }},
};

INSTANTIATE_TEST_SUITE_P(Fields, ModuleFieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The path is relative to the system's fields; the test puts the part leading to the component in
// front of it.
struct BadValueCase {
    const char* name;
    const char* fields;
    const char* path;     // where the problem is reported
    const char* message;  // what the report says
};

// Serves the same purpose as the one for the good rows: a failing row is shown by its name.
void PrintTo(const BadValueCase& c, std::ostream* os) {
    *os << c.name;
}

class BadValueTest : public FxContentTest, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(BadValueTest, IsReportedWhereItIsWithTheFormsThatWouldDo) {
    const BadValueCase& c = GetParam();
    // Written directly and not through Load, because here the loading is meant to fail and its
    // text is what counts.
    folder.Write("templates/effect.json", ParticleTemplate(c.fields));
    std::string error = LoadError("templates/effect.json");
    EXPECT_THAT(error,
                HasSubstr(std::string("root.components[0].fields.") + c.path + ": " + c.message));
}

// The messages are matched as part of the report, so a row may give just the beginning. Paths go
// down to the smallest piece at fault: a misspelt member ends the path itself, keys out of order
// are reported at the later key, and colors[0][1] is the second entry of the first key. Where two
// bounds do not fit together, neither is at fault alone, so the path stops at the value that holds
// them.
const BadValueCase kBadValueCases[] = {
    {"ATextForANumber", R"({"main": {"startSize": "big"}})", "main.startSize",
     "expected a number, a curve, {\"curve\": curve"},
    {"AnUnknownEnumName", R"({"main": {"simulationSpace": "Global"}})", "main.simulationSpace",
     "expected a simulation space: one of Local (0), World (1)"},
    {"AMisspeltModuleMember", R"({"noise": {"strenght": 1}})", "noise.strenght",
     "noise module has no member 'strenght'"},
    {"AMisspeltCurveMember", R"({"main": {"startSize": {"curve": [[0, 1]], "scale": 2}}})",
     "main.startSize.scale", "a MinMaxCurve has no member 'scale'"},
    {"OnlyOneBound", R"({"main": {"startLifetime": {"min": 1}}})", "main.startLifetime",
     "a value between two needs both \"min\" and \"max\""},
    {"BoundsOfDifferentKinds", R"({"main": {"startLifetime": {"min": 1, "max": [[0, 1]]}}})",
     "main.startLifetime", "\"min\" and \"max\" must both be numbers or both be curves"},
    {"KeysOutOfOrder", R"({"main": {"startSize": [[0.5, 1], [0.2, 2]]}})", "main.startSize[1]",
     "key times must not decrease"},
    {"AKeyOfThreeNumbers", R"({"main": {"startSize": [[0, 1, 2]]}})", "main.startSize[0]",
     "expected a key: [time, value] or [time, value, inTangent, outTangent]"},
    {"ABadColourInAGradient", R"({"colorOverLifetime": {"color": {"colors": [[0, "pink"]]}}})",
     "colorOverLifetime.color.colors[0][1]", "expected a colour"},
    {"ColourAndGradientAsBounds",
     R"({"main": {"startColor": {"min": "#FFFFFF", "max": {"alphas": [[0, 1]]}}}})",
     "main.startColor", "\"min\" and \"max\" must both be colours or both be gradients"},
    {"AListForABurst", R"({"emission": {"bursts": [[0, 30]]}})", "emission.bursts[0]",
     "expected a burst (an object)"},
};

INSTANTIATE_TEST_SUITE_P(Values, BadValueTest, ::testing::ValuesIn(kBadValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The name differs from the real field only in its capital T, so this also shows that field names
// are matched by case. It is the system's own field that is unknown here, not a member of a
// module.
TEST_F(FxContentTest, AnUnknownFieldOfTheSystemStaysAnError) {
    folder.Write("templates/effect.json",
                 ParticleTemplate(R"({"sizeOverLifeTime": {"enabled": true}})"));
    std::string error = LoadError("templates/effect.json");
    EXPECT_THAT(error, HasSubstr("'ParticleSystem' has no field 'sizeOverLifeTime'"));
    EXPECT_THAT(error, HasSubstr("sizeOverLifetime"));  // among the names that would do
}

// Gives the bytes of a small PNG file, 4 by 4 pixels, all white and opaque. It returns a string
// because that is what the folder's Write is given for the other files too.
std::string Picture() {
    // The type needs its namespace here, because this function has the same name and hides it.
    stage::Picture image;
    image.width = image.height = 4;
    // Four bytes for each of the 16 pixels, 64 in all.
    image.pixels.assign(4 * 4 * 4, 0xFF);
    std::vector<std::uint8_t> png = EncodePng(image);
    return std::string(png.begin(), png.end());
}

TEST_F(FxContentTest, RendererLightAndFlareFieldsArrive) {
    // One picture serves twice: the material uses it as its main texture and the flare as its
    // image.
    folder.Write("textures/dot.png", Picture());
    folder.Write("materials/dot.json",
                 R"({"kind": "material", "shader": "Mobile/Particles/Additive",
        "colors": {"_TintColor": "#FF8000"}, "textures": {"_MainTex": "textures/dot.png"}})");
    folder.Write("templates/lit.json", R"({"kind": "template", "root": {"name": "Lit", "children": [
      {"name": "Particles", "components": [
        {"type": "ParticleSystem"},
        {"type": "ParticleSystemRenderer", "fields": {
          "material": "materials/dot.json", "sortingOrder": 7, "minParticleSize": 0.01, "maxParticleSize": 0.2}}]},
      {"name": "Lamp", "components": [
        {"type": "Light", "fields": {"color": "#FFE0C0", "intensity": 1.5, "range": 6, "sortingOrder": 3}}]},
      {"name": "Flare", "components": [
        {"type": "LensFlare", "fields": {"flare": "textures/dot.png", "brightness": 0.4, "color": "#80C0FF", "size": 2, "sortingOrder": 4}}]}
    ]}})");
    // Declared outside the assertion, whose statement has a scope of its own. It has to stay alive
    // to the end, since the component pointers below point into the template.
    std::shared_ptr<Template> lit;
    ASSERT_NO_THROW(lit = database.Load<Template>("templates/lit.json"));

    // Each component sits on its own named child, so it is looked up by the child's name first.
    auto* renderer = lit->root().Find("Particles")->GetComponent<ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    // The reference is checked before it is followed, and a dead one ends the test here.
    ASSERT_TRUE(IsAlive(renderer->sharedMaterial));
    // Reading the shader's name through the reference shows that the material's file was loaded,
    // not only its path stored.
    EXPECT_EQ(renderer->sharedMaterial->shader()->name(), "Mobile/Particles/Additive");
    // The three sorting orders in the file are all different, 7, 3 and 4, so a value landing on
    // the wrong component would show.
    EXPECT_EQ(renderer->sortingOrder(), 7);
    EXPECT_FLOAT_EQ(renderer->minParticleSize, 0.01f);
    EXPECT_FLOAT_EQ(renderer->maxParticleSize, 0.2f);

    auto* light = lit->root().Find("Lamp")->GetComponent<Light>();
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->intensity, 1.5f);
    EXPECT_FLOAT_EQ(light->range, 6);
    EXPECT_EQ(light->sortingOrder(), 3);

    auto* flare = lit->root().Find("Flare")->GetComponent<LensFlare>();
    ASSERT_NE(flare, nullptr);
    ASSERT_TRUE(IsAlive(flare->flare));
    // The width is that of the encoded picture, so the flare's texture was really read from the
    // PNG.
    EXPECT_EQ(flare->flare->width(), 4);
    EXPECT_FLOAT_EQ(flare->brightness, 0.4f);
    EXPECT_FLOAT_EQ(flare->size, 2);
    EXPECT_EQ(flare->sortingOrder(), 4);
}

}  // namespace
}  // namespace stage::testing
