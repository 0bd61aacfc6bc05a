// Attachers add their effect with the copied values, and enter it in the particle object's
// registry only when flagged and given the object's data; a template written as content
// comes alive with its effects registered.
#include <filesystem>
#include <fstream>

#include "beat_fixture.h"
#include "engine/content/asset_database.h"
#include "engine/content/content_source.h"
#include "engine/content/template.h"
#include "src/beat/effect_attachers.h"
#include "src/beat/synchronize_color.h"
#include "src/beat/synchronize_particle.h"
#include "src/beat/synchronize_rotation.h"
#include "src/beat/synchronize_scale.h"
#include "src/beat/synchronize_ui_gradient.h"
#include "src/beat/synchronize_vibration.h"
#include "src/slideshow/particle_effect_data.h"

namespace {

// Each test hangs parts under one root that carries the ParticleEffectData, adds attachers to them
// and sets their fields, then steps a frame, in which the attachers run. The fields must therefore
// be set before that Frame call. The checks then look in two places: the effect component found on
// the same part as its attacher, and the lists in the root's registry. The last test builds the
// same arrangement from JSON instead, through an asset database and an instantiated template.
class AttacherTest : public BeatTest {
  protected:
    // The base fixture builds the engine before these members, and each initialiser uses the one
    // above it, so the declaration order matters.
    stage::GameObject& root = stage::GameObject::Create("particle object");
    ParticleEffectData& data = root.AddComponent<ParticleEffectData>();
    SynchronizablePlugins& registry = data.AllUsedSynchronizablePlugins;
};

TEST_F(AttacherTest, AttachersCopyTheirValuesIntoTheEffectTheyAdd) {
    auto& spinner = stage::GameObject::Create("spinner", root);
    auto& rotation = spinner.AddComponent<AddInSynchronizeRotation>();
    rotation.Beats = 6;
    rotation.beatSpeed = 360;
    rotation.restSpeed = 90;
    rotation.ClockWise = true;
    auto& shaker = stage::GameObject::Create("shaker", root);
    auto& vibration = shaker.AddComponent<AddInSynchronizeVibration>();
    // 4 differs from the 10 expected below, so a copied value would fail the check.
    vibration.Beat = 4;
    auto& pulse = stage::GameObject::Create("pulse", root);
    auto& scale = pulse.AddComponent<AddInSynchronizeScale>();
    scale._ScaleOnAxis = Axis::y;
    auto& gradient = stage::GameObject::Create("gradient", root, stage::TransformKind::Rect);
    auto& gradientAttacher = gradient.AddComponent<AddInSynchronizeUIGradient>();
    gradientAttacher.rotationType = RotationType::Inherent;
    gradientAttacher.VAndHRestOffset = {0.25f, 0.5f};
    gradientAttacher.restRotation = 30;
    Frame(0);

    // The values change names on the way: Beats 6 arrives as bias, beatSpeed 360 as max, restSpeed
    // 90 as min and ClockWise as isInvertRotate.
    auto* spin = spinner.GetComponent<SynchronizeRotation>();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->bias, 6);
    EXPECT_EQ(spin->max, 360);
    EXPECT_EQ(spin->min, 90);
    EXPECT_TRUE(spin->isInvertRotate);
    EXPECT_FLOAT_EQ(spin->timeToBeat, 0.025f) << "attachers leave the timing defaults";

    auto* shake = shaker.GetComponent<SynchronizeVibration>();
    ASSERT_NE(shake, nullptr);
    EXPECT_EQ(shake->bias, 10) << "the vibration keeps its own threshold whatever Beat says";
    EXPECT_EQ(shake->max, 10);

    auto* grow = pulse.GetComponent<SynchronizeScale>();
    ASSERT_NE(grow, nullptr);
    // Only the axis was set on this attacher, so max and min here show the defaults.
    EXPECT_EQ(grow->max, stage::Vector3(1.01f, 1.01f, 1.01f));
    EXPECT_EQ(grow->min, stage::Vector3(1, 1, 1));
    EXPECT_EQ(grow->axiss, Axis::y);

    auto* shade = gradient.GetComponent<SynchronizeUIGradient>();
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->rotatinType, RotationType::Inherent);
    // The rest values land in the effect's minimum fields: the offset here, the rotation of 30
    // below.
    EXPECT_EQ(shade->minVgOffset, stage::Vector2(0.25f, 0.5f));
    EXPECT_EQ(shade->gradiantRotateMin, 30);

    // The clockwise spinner turns backwards once its speed eases up from 0.
    for (int i = 0; i < 5; ++i) Frame(0);
    // Angles read from 0 to 360. At a rest speed of 90 degrees a second, six frames of 1/60 s turn
    // it by at most about 9 degrees, so a backward turn reads just below 360 and a forward one
    // just above 0.
    EXPECT_GT(spinner.transform().localEulerAngles().z, 180);
}

TEST_F(AttacherTest, OnlyFlaggedAttachersWithTheObjectsDataRegisterTheirEffect) {
    struct Case {
        // Also names the part, which is how the checks tell which one was registered.
        const char* name;
        bool flagged;
        bool withData;
        bool registered;
    };
    const Case cases[] = {
        {"flagged with data", true, true, true},
        {"flagged without data", true, false, false},
        {"unflagged with data", false, true, false},
    };
    for (const Case& c : cases) {
        auto& part = stage::GameObject::Create(c.name, root);
        auto& attacher = part.AddComponent<AddInSynchronizeParticle>();
        attacher._IsAffectedToUserSetting = c.flagged;
        // All the parts are children of root, so the case left unset shows that sitting under the
        // object is not enough to be registered.
        if (c.withData) attacher._TemplateData = &data;
    }
    Frame(0);
    // ASSERT rather than EXPECT, because indexing an empty list below would be undefined.
    ASSERT_EQ(registry._SynchronizeParticle.size(), 1u);
    EXPECT_EQ(registry._SynchronizeParticle[0]->gameObject().name(), "flagged with data");
    EXPECT_TRUE(registry._SynchronizeParticle[0]->_IsAffectedToUserSetting);
    EXPECT_TRUE(root.Find("flagged without data")
                    ->GetComponent<SynchronizeParticle>()
                    ->_IsAffectedToUserSetting)
        << "the flag is copied even when the effect is not registered";
    EXPECT_TRUE(registry._SynchronizeScale.empty());
}

TEST_F(AttacherTest, AnAttacherOnAnInactivePartRunsWhenThePartIsFirstActivated) {
    auto& part = stage::GameObject::Create("hidden layer", root);
    auto& attacher = part.AddComponent<AddInSynchronizeColor>();
    attacher._IsAffectedToUserSetting = true;
    attacher._TemplateData = &data;
    // Must come before the first frame, or the attacher would already have run in it.
    part.SetActive(false);
    Frame(0);
    EXPECT_TRUE(registry._SynchronizeColors.empty());
    EXPECT_EQ(part.GetComponent<SynchronizeColor>(), nullptr);
    part.SetActive(true);
    Frame(0);
    EXPECT_EQ(registry._SynchronizeColors.size(), 1u);
    // A second run on reactivation would add another entry and make the size 2.
    part.SetActive(false);
    part.SetActive(true);
    Frame(0);
    EXPECT_EQ(registry._SynchronizeColors.size(), 1u) << "an attacher runs once";
}

TEST_F(AttacherTest, ATemplateComesAliveWithItsListedAndAttachedEffectsRegistered) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("attacher-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "templates");
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before the database reads it. Spinner carries its effect directly and is listed by a path
    // that starts at the root's name; Pulse has a flagged attacher pointing at Hearts; Shine's
    // attacher has neither flag nor data.
    std::ofstream(folder / "templates/hearts.json") << R"({
      "kind": "template",
      "root": {
        "name": "Hearts",
        "components": [{"type": "ParticleEffectData", "fields": {
          "AllUsedSynchronizablePlugins": {"_SynchronizeRotation": ["Hearts/Spinner"]}
        }}],
        "children": [
          {"name": "Spinner", "components": [{"type": "SynchronizeRotation", "fields": {"max": 180, "_IsAffectedToUserSetting": true}}]},
          {"name": "Pulse", "components": [{"type": "AddInSynchronizeScale", "fields": {
            "Beats": 12, "beatScale": [1.2, 1.2, 1], "_ScaleOnAxis": "x",
            "_IsAffectedToUserSetting": true, "_TemplateData": "Hearts"}}]},
          {"name": "Shine", "components": [{"type": "AddInSynchronizeUIGradient", "fields": {
            "Type": "Inherent", "IsSynchronizeRotation": true, "beatRotation": 45}}]}
        ]
      }
    })";
    {
        // The inner block lets go of the database and prefab before their folder is deleted.
        stage::AssetDatabase database(std::make_shared<stage::DirectorySource>(folder));
        auto prefab = database.Load<stage::Template>("templates/hearts.json");
        auto& hearts = prefab->Instantiate();
        Frame(0);
        auto& plugins = hearts.GetComponent<ParticleEffectData>()->AllUsedSynchronizablePlugins;
        ASSERT_EQ(plugins._SynchronizeRotation.size(), 1u);
        EXPECT_EQ(plugins._SynchronizeRotation[0]->max, 180)
            << "the listed effect is the instance's own";
        // Compares addresses, since a Spinner belonging to the template itself would also have a
        // max of 180.
        EXPECT_EQ(&plugins._SynchronizeRotation[0]->gameObject(), hearts.Find("Spinner"));
        ASSERT_EQ(plugins._SynchronizeScale.size(), 1u);
        EXPECT_EQ(plugins._SynchronizeScale[0]->bias, 12);
        EXPECT_EQ(plugins._SynchronizeScale[0]->axiss, Axis::x);
        EXPECT_EQ(hearts.Find("Shine")->GetComponent<SynchronizeUIGradient>()->rotatinType,
                  RotationType::Inherent);
        // Shine did get its effect, as the check above shows, but without flag and data it stays
        // out of the list.
        EXPECT_TRUE(plugins._SynchronizeUIGradient.empty());
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
