// 5,000 live particles per frame at 720×1280: the simulation alone (target: at most 4 ms a
// frame on the CI machine), building their camera-facing quads, and a whole frame drawn
// on the headless GL device (Mesa's llvmpipe here, so the raster part is the CPU's too).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/stage.h"
#include "engine/fx/glow.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/particle_system_renderer.h"
#include "engine/render/camera.h"
#include "engine/render/gl.h"
#include "engine/render/render_system.h"

namespace {

constexpr int kParticles = 5000;
constexpr float kFrame = 1.0f / 30.0f;

// A snow-like effect with every module the shipped effects use switched on: noise,
// size, colour and rotation over lifetime, and a sprite sheet.
stage::ParticleSystem& MakeEffect() {
    using namespace stage;
    auto& system = GameObject::Create("snow").AddComponent<ParticleSystem>();
    system.useAutoRandomSeed = false;
    system.randomSeed = 9;
    system.main.maxParticles = kParticles;
    system.main.startLifetime = 1000.0f;  // nobody dies: the count stays at 5,000
    system.main.startSpeed = MinMaxCurve::Between(0.2f, 1.0f);
    system.main.startSize = MinMaxCurve::Between(0.05f, 0.2f);
    system.main.startColor = MinMaxGradient::Between(Color::white(), Color(0.8f, 0.9f, 1, 1));
    system.main.gravityModifier = 0.01f;
    system.emission.enabled = false;
    system.shape.shapeType = ShapeType::Box;
    system.shape.boxSize = {7.2f, 12.8f, 0};
    system.noise.enabled = true;
    system.noise.strength = 0.5f;
    system.noise.octaveCount = 2;
    system.sizeOverLifetime.enabled = true;
    system.sizeOverLifetime.separateAxes = true;
    system.sizeOverLifetime.x = MinMaxCurve::OfCurve(AnimationCurve::EaseInOut(0, 1, 1, 0.5f));
    system.colorOverLifetime.enabled = true;
    system.colorOverLifetime.color =
        MinMaxGradient::OfGradient(Gradient::TwoColors(Color::white(), Color(1, 1, 1, 0)));
    system.rotationOverLifetime.enabled = true;
    system.textureSheetAnimation.enabled = true;
    system.textureSheetAnimation.numTilesX = 2;
    system.textureSheetAnimation.numTilesY = 2;
    system.Play(stage::ChildSystems::Exclude);
    system.Emit(kParticles);
    return system;
}

void SimulateFiveThousand(benchmark::State& state) {
    stage::Engine engine(std::make_unique<stage::FixedClock>(kFrame), stage::EngineOptions{1});
    stage::ParticleSystem& system = MakeEffect();
    for (auto _ : state) {
        system.Advance(kFrame);
        benchmark::DoNotOptimize(system.particles().data());
    }
    state.counters["particles"] = static_cast<double>(system.particleCount());
}
BENCHMARK(SimulateFiveThousand)->Unit(benchmark::kMillisecond);

// The same effect in its steady state: 1,000 particles a second living 5 s each, prewarmed,
// so every frame births about 33, retires about 33 and moves the 5,000 in between.
void SimulateSteadyFiveThousand(benchmark::State& state) {
    stage::Engine engine(std::make_unique<stage::FixedClock>(kFrame), stage::EngineOptions{1});
    stage::ParticleSystem& system = MakeEffect();
    system.Stop(stage::ChildSystems::Exclude, stage::ParticleStopBehavior::StopEmittingAndClear);
    system.main.duration = 5;
    system.main.prewarm = true;
    system.main.startLifetime = 5.0f;
    system.main.maxParticles = kParticles + 100;
    system.emission.enabled = true;
    system.emission.rateOverTime = 1000.0f;
    system.Play(stage::ChildSystems::Exclude);
    for (auto _ : state) {
        system.Advance(kFrame);
        benchmark::DoNotOptimize(system.particles().data());
    }
    state.counters["particles"] = static_cast<double>(system.particleCount());
}
BENCHMARK(SimulateSteadyFiveThousand)->Unit(benchmark::kMillisecond);

void BuildQuadsFiveThousand(benchmark::State& state) {
    stage::Engine engine(std::make_unique<stage::FixedClock>(kFrame), stage::EngineOptions{1});
    stage::ParticleSystem& system = MakeEffect();
    auto& renderer = system.gameObject().AddComponent<stage::ParticleSystemRenderer>();
    std::vector<stage::Vertex> vertices;
    stage::ParticleView view;
    view.viewHeight = 12.8f;
    for (auto _ : state) {
        vertices.clear();
        benchmark::DoNotOptimize(renderer.BuildQuads(view, vertices));
    }
}
BENCHMARK(BuildQuadsFiveThousand)->Unit(benchmark::kMillisecond);

// Simulation plus drawing into a 720×1280 screen, waiting for the GPU to finish.
void SimulateAndDrawFiveThousand(benchmark::State& state) {
    using namespace stage;
    Engine engine(std::make_unique<FixedClock>(kFrame), EngineOptions{1});
    auto& render = engine.Service<RenderSystem>();
    render.StartHeadless(720, 1280);
    auto& camera = GameObject::Create("camera").AddComponent<Camera>();
    camera.orthographicSize = 6.4f;
    ParticleSystem& system = MakeEffect();
    auto& renderer = system.gameObject().AddComponent<ParticleSystemRenderer>();
    auto material = Material::WithShader("Mobile/Particles/Additive", "snow");
    material->SetTexture("_MainTex", GlowTexture());
    renderer.sharedMaterial = material;
    for (auto _ : state) {
        system.Advance(kFrame);
        render.RenderFrame();
        glFinish();
    }
    state.counters["drawCalls"] = static_cast<double>(render.lastFrameDrawCalls());
}
BENCHMARK(SimulateAndDrawFiveThousand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
