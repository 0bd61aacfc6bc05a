// The particle simulation on the CPU: emission counts, time, speed, modules and control.
#include <cmath>

#include "fx_fixture.h"

namespace stage::testing {
namespace {

float Distance(Vector3 a, Vector3 b) {
    return (a - b).Length();
}

// One row of the emission table: the settings to apply, the frames to run and the live count they
// must give. The test leaves startLifetime at its default, so the counts hold only while no
// particle dies within the longest run, 90 frames.
struct EmissionCase {
    const char* name;
    float rate;
    std::vector<Burst> bursts;
    int maxParticles;
    int frames;
    std::size_t expected;
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages.
// Without it the parameter would be printed as raw bytes.
void PrintTo(const EmissionCase& c, std::ostream* os) {
    *os << c.name;
}

class EmissionTest : public FxTest, public ::testing::WithParamInterface<EmissionCase> {};

TEST_P(EmissionTest, EmitsTheExpectedNumberOfParticles) {
    const EmissionCase& c = GetParam();
    ParticleSystem& system = MakeSystem();
    system.emission.rateOverTime = c.rate;
    system.emission.bursts = c.bursts;
    system.main.maxParticles = c.maxParticles;
    // The longest run is 90 frames, or 3 s at 30 frames a second, so a 10 s cycle never wraps and
    // no burst fires a second time by looping.
    system.main.duration = 10;
    Frames(c.frames);
    EXPECT_EQ(system.particleCount(), c.expected);
}

Burst MakeBurst(float time, float count, int cycles, float interval) {
    Burst b;
    b.time = time;
    b.count = count;
    b.cycles = cycles;
    b.repeatInterval = interval;
    return b;
}

// The lambda's result becomes part of the test name, so each case name must be unique in its table
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Fx, EmissionTest,
    ::testing::Values(
        EmissionCase{"Rate10For1s", 10, {}, 1000, 30, 10},
        EmissionCase{"Rate25For2s", 25, {}, 1000, 60, 50},
        EmissionCase{"Rate7For3s", 7, {}, 1000, 90, 21},
        EmissionCase{"BurstRepeatedThreeTimes", 0, {MakeBurst(0.5f, 5, 3, 0.1f)}, 1000, 30, 15},
        EmissionCase{"BurstNotYetDue", 0, {MakeBurst(2.0f, 5, 1, 0.1f)}, 1000, 30, 0},
        EmissionCase{"RatePlusBurstAtZero", 10, {MakeBurst(0, 4, 1, 0.1f)}, 1000, 30, 14},
        EmissionCase{"CappedByMaxParticles", 100, {}, 25, 30, 25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FxTest, LoopingCyclesRepeatBurstsAndNonLoopingSystemsStopByThemselves) {
    ParticleSystem& looping = MakeSystem("looping");
    looping.main.duration = 1;
    looping.emission.rateOverTime = 0.0f;
    // The burst time counts from the start of each cycle, so with a duration of 1 s it fires at
    // 0.25, 1.25 and 2.25 s: 3 * 3 = 9 particles, none of which may have died by 3 s.
    looping.emission.bursts = {MakeBurst(0.25f, 3, 1, 0.1f)};

    ParticleSystem& once = MakeSystem("once");
    once.main.duration = 1;
    once.main.loop = false;
    // Emission ends with the single cycle at 1 s and the last particle is gone about half a second
    // later, so by 3 s the system has had time to stop without a call to Stop.
    once.main.startLifetime = 0.5f;
    once.emission.rateOverTime = 10.0f;

    Frames(90);  // three cycles
    EXPECT_EQ(looping.particleCount(), 9u);
    EXPECT_TRUE(looping.isPlaying());
    EXPECT_EQ(once.particleCount(), 0u) << "every particle has lived out its half second";
    EXPECT_TRUE(once.isStopped());
}

TEST_F(FxTest, TheSameSeedRepeatsTheEffectExactlyAndAnotherSeedDoesNot) {
    // One lambda sets up the three systems alike, so the seed is what distinguishes them. The
    // random ranges for speed and size, the circle and the noise give the seed several places to
    // show.
    auto configure = [](ParticleSystem& s) {
        s.shape.shapeType = ShapeType::Circle;
        s.main.startSpeed = MinMaxCurve::Between(1, 3);
        s.main.startSize = MinMaxCurve::Between(0.1f, 0.5f);
        s.noise.enabled = true;
        s.emission.rateOverTime = 20.0f;
    };
    ParticleSystem& a = MakeSystem("a", 77);
    ParticleSystem& b = MakeSystem("b", 77);
    ParticleSystem& c = MakeSystem("c", 78);
    configure(a);
    configure(b);
    configure(c);
    Frames(45);
    // 45 frames are 1.5 s, and 1.5 * 20 = 30 particles. Asserting the count first also keeps the
    // loop below from passing on an empty list.
    ASSERT_EQ(a.particleCount(), 30u);
    ASSERT_EQ(b.particleCount(), a.particleCount());
    // The flags start at opposite values because they ask opposite things: a single mismatch
    // clears allSame, while a single difference is enough to set cDiffers.
    bool allSame = true, cDiffers = false;
    for (std::size_t i = 0; i < a.particleCount(); ++i) {
        const Particle& pa = a.particles()[i];
        const Particle& pb = b.particles()[i];
        // Exact equality is intended: the same seed must repeat the same arithmetic, not merely
        // come close.
        allSame = allSame && pa.position == pb.position && pa.startSize == pb.startSize;
        cDiffers = cDiffers || !(pa.position == c.particles()[i].position);
    }
    EXPECT_TRUE(allSame);
    EXPECT_TRUE(cDiffers);
}

// One particle sent along +x at 2 units/s by an edge rotated to face that way.
ParticleSystem& MakeMover(FxTest& test, ParticleSystem& system, float speed) {
    (void)test;
    // With automatic emission off, the particle a test emits by hand is the one at index 0.
    system.emission.enabled = false;
    system.shape.shapeType = ShapeType::Edge;
    // A zero radius shrinks the edge to a point, so the start position does not vary along it.
    system.shape.radius = 0;
    // An unrotated edge sends particles along +y, as the EdgeAlongXUp case below checks; -90
    // degrees about z turns that to +x.
    system.shape.rotation = {0, 0, -90};
    system.main.startSpeed = 2.0f;
    system.main.simulationSpeed = speed;
    return system;
}

TEST_F(FxTest, HalvingTheSimulationSpeedHalvesTheDistanceTravelled) {
    ParticleSystem& full = MakeMover(*this, MakeSystem("full"), 1);
    ParticleSystem& half = MakeMover(*this, MakeSystem("half"), 0.5f);
    // A system starts on its first frame, so that frame is spent before emitting and the 30
    // measured frames are all travel.
    Frames(1);
    full.Emit(1);
    half.Emit(1);
    Vector3 fullStart = full.particles()[0].position;
    Vector3 halfStart = half.particles()[0].position;
    Frames(30);
    // 30 frames are 1 s of engine time: at 2 units/s the full-speed particle covers 2 units, and
    // the other, whose clock runs at 0.5, covers 1.
    float fullDistance = Distance(full.particles()[0].position, fullStart);
    float halfDistance = Distance(half.particles()[0].position, halfStart);
    EXPECT_NEAR(fullDistance, 2.0f, 1e-3f);
    EXPECT_NEAR(halfDistance, 1.0f, 1e-3f);
    // The distance alone would be the same in any direction, so the x component is checked as
    // well.
    EXPECT_NEAR(full.particles()[0].position.x - fullStart.x, 2.0f, 1e-3f)
        << "the edge was turned to send it along +x";
}

TEST_F(FxTest, TimeScaleZeroFreezesTheSimulation) {
    ParticleSystem& system = MakeSystem();
    system.emission.rateOverTime = 10.0f;
    system.main.startSpeed = 3.0f;
    system.noise.enabled = true;
    Frames(15);
    // This is a copy, so it keeps the state from before the freeze while the system runs on.
    std::vector<Particle> before = system.particles();
    ASSERT_FALSE(before.empty());
    Time::SetTimeScale(0);
    Frames(60);
    ASSERT_EQ(system.particleCount(), before.size()) << "no particle is born or dies";
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The comparison is exact because a zero time step must change nothing. With speed 3 and
        // noise on, even one step that was not zero would move the particle.
        EXPECT_EQ(system.particles()[i].position, before[i].position);
        EXPECT_EQ(system.particles()[i].age, before[i].age);
    }
    Time::SetTimeScale(1);
    Frames(15);
    // The 15 frames before the freeze and the 15 after it make 1 s of scaled time, hence 10
    // particles. Had the 60 frozen frames counted, there would be 30.
    EXPECT_EQ(system.particleCount(), 10u) << "emission carries on where it stood";
}

// One noise setting and the axes on which it may move particles. Axes marked false must not move
// at all.
struct NoiseCase {
    const char* name;
    bool separateAxes;
    Vector3 strength;  // per axis when separate; x as the single strength otherwise
    bool movesX, movesY, movesZ;
};

void PrintTo(const NoiseCase& c, std::ostream* os) {
    *os << c.name;
}

class NoiseAxesTest : public FxTest, public ::testing::WithParamInterface<NoiseCase> {};

TEST_P(NoiseAxesTest, NoiseMovesParticlesOnlyOnAxesWithStrength) {
    const NoiseCase& c = GetParam();
    ParticleSystem& system = MakeSystem();
    system.emission.enabled = false;
    system.shape.shapeType = ShapeType::Box;
    system.shape.boxSize = {4, 4, 4};
    // With no start speed, the displacement measured below comes from the noise and not from the
    // launch.
    system.main.startSpeed = 0.0f;
    system.noise.enabled = true;
    system.noise.frequency = 0.7f;
    system.noise.separateAxes = c.separateAxes;
    // Both forms of strength are written every time and separateAxes decides which one counts.
    // SingleStrengthZero relies on this: its y and z of 5 must be ignored, since x, the single
    // strength, is 0.
    system.noise.strength = c.strength.x;
    system.noise.strengthX = c.strength.x;
    system.noise.strengthY = c.strength.y;
    system.noise.strengthZ = c.strength.z;
    Frames(1);
    system.Emit(20);
    // Particles are paired with this copy by index, so the check needs the 20 particles to outlive
    // the 30 frames and keep their order.
    std::vector<Particle> before = system.particles();
    Frames(30);
    float moved[3] = {0, 0, 0};
    for (std::size_t i = 0; i < before.size(); ++i) {
        Vector3 d = system.particles()[i].position - before[i].position;
        // The largest move over the 20 particles is kept for each axis. One particle that the
        // noise hardly shifts cannot fail a moving axis, while one that drifts is enough to fail a
        // still axis.
        moved[0] = std::max(moved[0], std::fabs(d.x));
        moved[1] = std::max(moved[1], std::fabs(d.y));
        moved[2] = std::max(moved[2], std::fabs(d.z));
    }
    bool expected[3] = {c.movesX, c.movesY, c.movesZ};
    for (int axis = 0; axis < 3; ++axis) {
        if (expected[axis]) {
            EXPECT_GT(moved[axis], 0.05f) << "axis " << axis;
        } else {
            // A still axis must show exactly zero, so noise leaking in from another axis is caught
            // however small it is.
            EXPECT_EQ(moved[axis], 0.0f) << "axis " << axis;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fx, NoiseAxesTest,
    ::testing::Values(NoiseCase{"OnlyY", true, {0, 2, 0}, false, true, false},
                      NoiseCase{"XAndZ", true, {1.5f, 0, 1.5f}, true, false, true},
                      NoiseCase{"SingleStrengthMovesAll", false, {2, 0, 0}, true, true, true},
                      NoiseCase{"SingleStrengthZero", false, {0, 5, 5}, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Multipliers for the size module and the size they must give. With separate axes each scales its
// own, so {3, 1, 1} turns a size of 2 into {6, 2, 2}; otherwise x scales all three and the 7s in
// the last case go unused.
struct SizeCase {
    const char* name;
    bool separateAxes;
    Vector3 multipliers;
    Vector3 expected;  // for a start size of 2
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class SizeOverLifetimeTest : public FxTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeOverLifetimeTest, MultipliersScaleTheirOwnAxes) {
    const SizeCase& c = GetParam();
    ParticleSystem& system = MakeSystem();
    system.emission.enabled = false;
    system.main.startSize = 2.0f;
    system.sizeOverLifetime.enabled = true;
    system.sizeOverLifetime.separateAxes = c.separateAxes;
    system.sizeOverLifetime.xMultiplier = c.multipliers.x;
    system.sizeOverLifetime.yMultiplier = c.multipliers.y;
    system.sizeOverLifetime.zMultiplier = c.multipliers.z;
    // The particle is measured at age 0, with no frame run. The size curve is left at its default,
    // so the expected sizes also rely on that default being 1 at birth.
    system.Emit(1);
    Vector3 size = system.CurrentSize(system.particles()[0]);
    EXPECT_TRUE(NearlyEqual(size, c.expected)) << size.x << " " << size.y << " " << size.z;
}

INSTANTIATE_TEST_SUITE_P(
    Fx, SizeOverLifetimeTest,
    ::testing::Values(SizeCase{"XOnlyWidens", true, {3, 1, 1}, {6, 2, 2}},
                      SizeCase{"YOnlyHeightens", true, {1, 0.5f, 1}, {2, 1, 2}},
                      SizeCase{"AllThree", true, {2, 3, 4}, {4, 6, 8}},
                      SizeCase{"NotSeparateXScalesAll", false, {3, 7, 7}, {6, 6, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FxTest, SizeAndColourFollowTheirLifetimeCurves) {
    ParticleSystem& system = MakeSystem();
    system.emission.enabled = false;
    system.main.startLifetime = 2.0f;
    // Green starts at 0.5 while the gradient's green stays at 1. A result of 0.5 shows that the
    // two are multiplied; if the gradient replaced the start colour, green would be 1.
    system.main.startColor = Color(1, 0.5f, 1, 1);
    system.sizeOverLifetime.enabled = true;
    system.sizeOverLifetime.size = MinMaxCurve::OfCurve(AnimationCurve::Linear(0, 0, 1, 1));
    system.colorOverLifetime.enabled = true;
    system.colorOverLifetime.color =
        MinMaxGradient::OfGradient(Gradient::TwoColors({1, 1, 1, 1}, {0, 1, 1, 0}));
    Frames(1);
    system.Emit(1);
    // 30 frames are 1 s of a 2 s life, so curve and gradient are read at 0.5: size 0 to 1 gives
    // 0.5, red 1 to 0 gives 0.5 and alpha 1 to 0 gives 0.5.
    Frames(30);  // half its life
    const Particle& p = system.particles()[0];
    EXPECT_NEAR(system.CurrentSize(p).x, 0.5f, 1e-3f);
    Color c = system.CurrentColor(p);
    EXPECT_NEAR(c.r, 0.5f, 1e-3f);
    EXPECT_NEAR(c.g, 0.5f, 1e-3f);
    EXPECT_NEAR(c.a, 0.5f, 1e-3f);
}

TEST_F(FxTest, GravityAndVelocityOverLifetimeAddUp) {
    ParticleSystem& system = MakeSystem();
    system.emission.enabled = false;
    system.main.startSpeed = 0.0f;
    system.main.gravityModifier = 1.0f;
    system.shape.shapeType = ShapeType::Point;
    system.velocityOverLifetime.enabled = true;
    system.velocityOverLifetime.x = 3.0f;
    system.Emit(1);
    // The 1 ms step keeps the integration error inside the tolerances. A first-order step h misses
    // the fall by about 0.5 * 9.81 * h: 0.005 here, but 0.16 at 1/30 s, far beyond the 0.02
    // allowed for y.
    system.Simulate(1.0f, 1.0f / 1000.0f);
    const Particle& p = system.particles()[0];
    EXPECT_NEAR(p.position.x, 3.0f, 1e-2f);
    EXPECT_NEAR(p.position.y, -0.5f * 9.81f, 2e-2f);
    EXPECT_NEAR(p.velocity.y, -9.81f, 1e-2f);
}

TEST_F(FxTest, RotationOverLifetimeTurnsFromTheStartRotation) {
    ParticleSystem& system = MakeSystem();
    system.emission.enabled = false;
    system.main.startRotation = 30.0f;
    system.rotationOverLifetime.enabled = true;
    system.rotationOverLifetime.angularVelocity = 90.0f;
    system.Emit(1);
    system.Simulate(0.5f);
    // 30 at the start plus 90 per second for 0.5 s gives 75. A module that set the angle instead
    // of adding to it would give 45.
    EXPECT_NEAR(system.particles()[0].rotation, 75.0f, 1e-3f);
}

TEST_F(FxTest, WorldSpaceParticlesStayBehindWhenTheEmitterMoves) {
    ParticleSystem& local = MakeSystem("local");
    ParticleSystem& world = MakeSystem("world");
    for (ParticleSystem* s : {&local, &world}) {
        s->emission.enabled = false;
        s->main.startSpeed = 0.0f;
        s->shape.shapeType = ShapeType::Point;
        // The emitter is at x = 5 before anything is emitted, so the position stored at birth
        // tells the spaces apart: 0 relative to the emitter, 5 in the world. The point shape and
        // zero speed make both values exact.
        s->transform().SetLocalPosition({5, 0, 0});
    }
    world.main.simulationSpace = SimulationSpace::World;
    local.Emit(1);
    world.Emit(1);
    EXPECT_EQ(local.particles()[0].position, Vector3(0, 0, 0));
    EXPECT_EQ(world.particles()[0].position, Vector3(5, 0, 0));
}

TEST_F(FxTest, PlayStopPauseAndClearControlTheSystemAndItsChildren) {
    ParticleSystem& parent = MakeSystem("parent");
    // The child system sits on a child object of the parent's, which is what lets Pause, Play and
    // Stop on the parent reach it.
    auto& child = GameObject::Create("child", parent.gameObject()).AddComponent<ParticleSystem>();
    // Both systems get half-second lives, so the 30 frames run after Stop are long enough for the
    // last particles to die.
    child.main.startLifetime = 0.5f;
    parent.emission.rateOverTime = 10.0f;
    child.emission.rateOverTime = 10.0f;
    parent.main.startLifetime = 0.5f;
    Frames(30);
    EXPECT_TRUE(parent.isPlaying());
    EXPECT_TRUE(child.isPlaying());
    std::size_t beforePause = parent.particleCount();
    ASSERT_GT(beforePause, 0u);

    // Pause goes through the call by name, so that route is tested along with its effect on the
    // child.
    EXPECT_TRUE(parent.CallByName("Pause"));
    Frames(30);
    EXPECT_TRUE(parent.isPaused());
    EXPECT_TRUE(child.isPaused());
    EXPECT_EQ(parent.particleCount(), beforePause);

    parent.Play();
    EXPECT_TRUE(child.isPlaying());
    // Stop by default ends emission but lets live particles finish. The system therefore still
    // counts as playing here and becomes stopped only once its last particle is gone.
    parent.Stop();
    EXPECT_FALSE(parent.isEmitting());
    EXPECT_TRUE(parent.isPlaying()) << "live particles finish their lives";
    Frames(30);
    EXPECT_EQ(parent.particleCount(), 0u);
    EXPECT_TRUE(parent.isStopped());
    EXPECT_TRUE(child.isStopped());

    parent.Play();
    Frames(10);
    EXPECT_GT(child.particleCount(), 0u);
    // Exclude keeps the call to this one system, and StopEmittingAndClear drops its particles at
    // once, so it is stopped without a further frame.
    child.Stop(ChildSystems::Exclude, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(child.particleCount(), 0u);
    EXPECT_TRUE(child.isStopped());
    EXPECT_TRUE(parent.isPlaying()) << "a child stopped alone leaves its parent running";

    EXPECT_TRUE(parent.CallByName("Clear"));
    EXPECT_EQ(parent.particleCount(), 0u);
    EXPECT_TRUE(parent.isPlaying()) << "clearing removes particles but keeps playing";
}

TEST_F(FxTest, StartDelayHoldsEmissionBackAndPrewarmStartsFull) {
    ParticleSystem& delayed = MakeSystem("delayed");
    delayed.emission.rateOverTime = 10.0f;
    delayed.main.startDelay = 0.5f;
    Frames(15);
    EXPECT_EQ(delayed.particleCount(), 0u);
    // The first 15 frames use up the 0.5 s delay. The next 15 emit for 0.5 s at 10 per second,
    // giving 5.
    Frames(15);
    EXPECT_EQ(delayed.particleCount(), 5u);

    // The object is built outside the scene and adopted once it is set up, so prewarm and the
    // emission rate are in place before its first frame.
    auto object = GameObject::CreateDetached("prewarmed");
    auto& prewarmed = object->AddComponent<ParticleSystem>();
    prewarmed.useAutoRandomSeed = false;
    prewarmed.main.duration = 2;
    // A 10 s life outlasts the 2 s cycle, so none of the 2 * 10 = 20 prewarmed particles has died
    // when they are counted. The check is for at least 20 because the frame that follows may add
    // more.
    prewarmed.main.startLifetime = 10.0f;
    prewarmed.main.prewarm = true;
    prewarmed.emission.rateOverTime = 10.0f;
    engine.scenes().activeScene().AdoptRoot(std::move(object));
    Frames(1);
    EXPECT_GE(prewarmed.particleCount(), 20u) << "one whole cycle already ran";
}

TEST_F(FxTest, AutoSeedsComeFromTheEngineRandomSource) {
    Random::InitState(5);
    auto& first = GameObject::Create("first").AddComponent<ParticleSystem>();
    Frames(1);
    // The generator is put back to the same state before the second system is made. Each seed is
    // thus the same draw of the sequence, whether it is taken at creation or on the first frame.
    Random::InitState(5);
    auto& second = GameObject::Create("second").AddComponent<ParticleSystem>();
    Frames(1);
    EXPECT_EQ(first.currentSeed(), second.currentSeed());
}

struct ShapeCase {
    const char* name;
    ShapeModule shape;
    // Checks one particle just after birth; it must hold for each of the 200 emitted.
    std::function<bool(const Particle&)> holds;
};

// Builds a shape from the fields the cases vary and leaves the rest, such as the box size, at
// their defaults. A thickness of 0 keeps particles on the rim; 1 fills the area.
ShapeModule Shape(ShapeType type, float radius = 1, float thickness = 1, float angle = 25) {
    ShapeModule s;
    s.shapeType = type;
    s.radius = radius;
    s.radiusThickness = thickness;
    s.angle = angle;
    return s;
}

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class ShapeTest : public FxTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeTest, EveryParticleStartsWhereItsShapeSays) {
    const ShapeCase& c = GetParam();
    ParticleSystem& system = MakeSystem();
    system.emission.enabled = false;
    // At speed 1 the start velocity is a unit vector, so the cases can read it directly as the
    // direction.
    system.main.startSpeed = 1.0f;
    system.shape = c.shape;
    // No frame runs after this, so positions and velocities are still those the shape gave. 200
    // particles sample the shape's random spread.
    system.Emit(200);
    for (const Particle& p : system.particles())
        ASSERT_TRUE(c.holds(p)) << p.position.x << " " << p.position.y << " " << p.position.z;
}

INSTANTIATE_TEST_SUITE_P(
    Fx, ShapeTest,
    ::testing::Values(ShapeCase{"PointAtOriginAnyDirection", Shape(ShapeType::Point),
                                [](const Particle& p) {
                                    return p.position == Vector3{} &&
                                           std::fabs(p.velocity.Length() - 1) < 1e-4f;
                                }},
                      ShapeCase{"CircleRimRadial", Shape(ShapeType::Circle, 2, 0),
                                [](const Particle& p) {
                                    // On the rim the distance is 2, so position / 2 is a unit
                                    // vector. Its dot product with the unit velocity is the cosine
                                    // of the angle between them, and above 0.999 the particle
                                    // flies straight outwards.
                                    return std::fabs(p.position.Length() - 2) < 1e-4f &&
                                           p.position.z == 0 &&
                                           Vector3::Dot(p.velocity, p.position / 2) > 0.999f;
                                }},
                      ShapeCase{"CircleAreaInside", Shape(ShapeType::Circle, 3, 1),
                                [](const Particle& p) { return p.position.Length() <= 3.0001f; }},
                      ShapeCase{"EdgeAlongXUp", Shape(ShapeType::Edge, 4),
                                [](const Particle& p) {
                                    return std::fabs(p.position.x) <= 4 && p.position.y == 0 &&
                                           p.velocity == Vector3(0, 1, 0);
                                }},
                      ShapeCase{"BoxInsideTowardZ", Shape(ShapeType::Box),
                                [](const Particle& p) {
                                    // The bound of 0.5 is half of the default box size of 1 on
                                    // each axis.
                                    return std::fabs(p.position.x) <= 0.5f &&
                                           std::fabs(p.position.y) <= 0.5f &&
                                           std::fabs(p.position.z) <= 0.5f &&
                                           p.velocity == Vector3(0, 0, 1);
                                }},
                      ShapeCase{"ConeWithinItsAngle", Shape(ShapeType::Cone, 1, 1, 30),
                                [](const Particle& p) {
                                    // For a unit velocity, z is the cosine of the angle from the
                                    // cone's axis. A smaller angle has a larger cosine, so staying
                                    // within 30 degrees means z is at least about 0.866.
                                    return p.velocity.z >=
                                           std::cos(30.0f * 3.14159265f / 180.0f) - 1e-4f;
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FxTest, TextureSheetTilesAdvanceOverTheParticleLife) {
    ParticleSystem& system = MakeSystem();
    system.emission.enabled = false;
    system.main.startLifetime = 1.0f;
    system.textureSheetAnimation.enabled = true;
    system.textureSheetAnimation.numTilesX = 2;
    system.textureSheetAnimation.numTilesY = 2;
    system.Emit(1);
    std::vector<int> tiles;
    for (int step = 0; step < 4; ++step) {
        // The tile is read before the step, at ages 0, 0.25, 0.5 and 0.75 of a 1 s life, one for
        // each of the 2 * 2 tiles. Steps of 0.25 are exact in binary, so no reading falls just
        // short of a tile boundary.
        tiles.push_back(system.CurrentTile(system.particles()[0]));
        system.Simulate(0.25f, 0.25f);
    }
    EXPECT_THAT(tiles, ::testing::ElementsAre(0, 1, 2, 3));

    system.textureSheetAnimation.animation = SheetAnimation::SingleRow;
    system.textureSheetAnimation.rowIndex = 1;
    // The old particle is removed so that index 0 is the one emitted next.
    system.Clear();
    system.Emit(1);
    // At 0.6 of its life a row of two tiles is at 0.6 * 2 = 1.2, so column 1; in row 1 that is
    // tile 1 * 2 + 1 = 3. An age of 0.6 also stays clear of the boundary at 0.5.
    system.Simulate(0.6f, 0.1f);
    EXPECT_EQ(system.CurrentTile(system.particles()[0]), 3) << "second frame of the second row";
}

}  // namespace
}  // namespace stage::testing
