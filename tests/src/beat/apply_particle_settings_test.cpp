// The editor's beat slider through ExportController::ApplyPaticlesSettings: speed effects
// take both values whatever their flag; the others take the threshold only when flagged;
// the spawned-size effects are never touched.
#include "beat_fixture.h"
#include "src/beat/synchronize_particle.h"
#include "src/beat/synchronize_particle_spwamed_size.h"
#include "src/beat/synchronize_scale.h"
#include "src/beat/synchronize_ui_gradient.h"
#include "src/export/export_controller.h"

namespace {

// Builds six effects under one object, lists them by hand in a SynchronizablePlugins and lets an
// ExportController write to them. beatValue ends up in an effect's bias and simulationValue in its
// max. The same registry is applied twice, the second time with a negative simulation value, and
// then an empty one is applied. The log has to stay empty throughout.
TEST_F(BeatTest, ApplyPaticlesSettingsWritesWhatTheEditorsSlidersReach) {
    auto& record = stage::GameObject::Create("Export").AddComponent<ExportController>();
    // Differs from the threshold of 10 that untouched effects keep, so a write is visible.
    record.beatValue = 3;
    record.simulationValue = 2.5f;

    auto& particle = stage::GameObject::Create("particle object");
    auto& speedFlagged =
        stage::GameObject::Create("speed", particle).AddComponent<SynchronizeParticle>();
    speedFlagged._IsAffectedToUserSetting = true;
    auto& speedUnflagged =
        stage::GameObject::Create("speed 2", particle).AddComponent<SynchronizeParticle>();
    auto& scaleFlagged =
        stage::GameObject::Create("scale", particle).AddComponent<SynchronizeScale>();
    scaleFlagged._IsAffectedToUserSetting = true;
    auto& gradientUnflagged =
        stage::GameObject::Create("gradient", particle, stage::TransformKind::Rect)
            .AddComponent<SynchronizeUIGradient>();
    auto& spawned = stage::GameObject::Create("spawned", particle)
                        .AddComponent<SynchronizeParticleSpwamedSize>();
    // Flagged on purpose, so its unchanged threshold cannot be put down to a missing flag.
    spawned._IsAffectedToUserSetting = true;
    auto& gone = stage::GameObject::Create("gone", particle).AddComponent<SynchronizeScale>();
    gone._IsAffectedToUserSetting = true;

    SynchronizablePlugins registry;
    registry._SynchronizeParticle = {&speedFlagged, &speedUnflagged};
    // The entry destroyed below comes first, so the pass must get beyond it to reach scaleFlagged.
    registry._SynchronizeScale = {&gone, &scaleFlagged};
    registry._SynchronizeUIGradient = {&gradientUnflagged};
    registry._SynchronizeParticleSpwamedSize = {&spawned};
    // Destroyed after it was listed, which leaves the registry with an entry whose object is gone.
    stage::Engine::DestroyImmediate(gone.gameObject());

    record.ApplyPaticlesSettings(registry);
    EXPECT_EQ(speedFlagged.bias, 3);
    EXPECT_EQ(speedFlagged.max, 2.5f);
    EXPECT_EQ(speedUnflagged.bias, 3) << "speed entries are written whatever their flag";
    EXPECT_EQ(speedUnflagged.max, 2.5f);
    EXPECT_EQ(scaleFlagged.bias, 3);
    EXPECT_EQ(gradientUnflagged.bias, 10) << "unflagged effects keep their threshold";
    EXPECT_EQ(spawned.bias, 10) << "spawned-size effects are never touched";
    // Also shows that the destroyed entry is passed over without a message.
    EXPECT_TRUE(log.entries().empty()) << log.Text();

    // A negative simulation value (the slider's) reaches the speed effects as its magnitude.
    record.simulationValue = -1.5f;
    // Applying again overwrites the earlier values: max goes from 2.5 to 1.5.
    record.ApplyPaticlesSettings(registry);
    EXPECT_EQ(speedFlagged.max, 1.5f);

    SynchronizablePlugins empty;
    record.ApplyPaticlesSettings(empty);
    EXPECT_TRUE(log.entries().empty()) << "an empty registry changes nothing and logs nothing";
}

}  // namespace
