// stage — ParticleSystem: emits, moves and retires particles on game time.
//
// The component holds the modules (particle_modules.h) as public fields and the live
// particles. It simulates in the frame's late phase from the scaled frame time times
// main.simulationSpeed, so it stands still at time scale 0 and runs at half pace when the
// speed is halved. With useAutoRandomSeed off, the same randomSeed and the same frame times
// give exactly the same particles. A system with playOnAwake starts when it starts (the
// first frame after it wakes), so that fields set right after creation take effect.
//
// Play, Stop, Pause and Clear act on this system and, unless told otherwise, the particle
// systems of its active children, as one effect. Stop lets live particles finish their
// lives; Stop with StopEmittingAndClear removes them too. A non-looping system stops by
// itself once its cycle is over and its last particle has died. Drawing is the business of
// a ParticleSystemRenderer on the same object. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/fx/particle.h"
#include "engine/fx/particle_modules.h"
#include "engine/fx/particle_random.h"

namespace stage {

enum class ChildSystems { Include, Exclude };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };
enum class ParticlePlayState { Stopped, Playing, Paused };

class ParticleSystem : public Component {
    STAGE_COMPONENT(ParticleSystem, Component)

  public:
    ParticleSystem() = default;

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    VelocityOverLifetimeModule velocityOverLifetime;
    ColorOverLifetimeModule colorOverLifetime;
    SizeOverLifetimeModule sizeOverLifetime;
    RotationOverLifetimeModule rotationOverLifetime;
    NoiseModule noise;
    TextureSheetAnimationModule textureSheetAnimation;
    bool useAutoRandomSeed = true;  // a fresh seed from the engine's random source at each Play
    std::uint32_t randomSeed = 0;

    // --- control (also callable by name: "Play", "Stop", "Pause", "Clear")
    void Play() { Play(ChildSystems::Include); }
    void Play(ChildSystems children);
    void Stop() { Stop(ChildSystems::Include, ParticleStopBehavior::StopEmitting); }
    void Stop(ChildSystems children, ParticleStopBehavior behavior);
    void Pause() { Pause(ChildSystems::Include); }
    void Pause(ChildSystems children);
    void Clear() { Clear(ChildSystems::Include); }
    void Clear(ChildSystems children);
    // Adds `count` particles now (at most up to maxParticles), playing or not.
    void Emit(int count);
    // Runs the simulation forward by `seconds` of game time (times simulationSpeed) at
    // once, in steps no longer than `step`, whatever the play state. Tests and prewarm.
    void Simulate(float seconds, float step = 1.0f / 30.0f);

    // --- state
    ParticlePlayState playState() const { return state_; }
    bool isPlaying() const { return state_ == ParticlePlayState::Playing; }
    bool isPaused() const { return state_ == ParticlePlayState::Paused; }
    bool isStopped() const { return state_ == ParticlePlayState::Stopped; }
    bool isEmitting() const { return emitting_ && state_ == ParticlePlayState::Playing; }
    std::size_t particleCount() const { return particles_.size(); }
    // Seconds into the current cycle (of the system's own time).
    float time() const { return time_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // The seed of the current run (randomSeed, or the one picked when auto seeding).
    std::uint32_t currentSeed() const { return currentSeed_; }

    // --- what a particle looks like now, modules applied (for renderers and tests)
    Vector3 CurrentSize(const Particle& particle) const;
    Color CurrentColor(const Particle& particle) const;
    // The sprite-sheet tile, counted left to right and top to bottom; 0 without a sheet.
    int CurrentTile(const Particle& particle) const;

    // One step of `seconds` of game time, as the late phase runs it.
    void Advance(float seconds);

  protected:
    void Start() override;
    void LateUpdate() override;

  private:
    void PlaySelf();
    void StopSelf(ParticleStopBehavior behavior);
    void StepSimulation(float dt);
    void UpdateParticles(float dt);
    void RunEmission(float dt);
    void EmitOne();
    void ResetCycle();
    std::vector<ParticleSystem*> Systems(ChildSystems children);

    std::vector<Particle> particles_;
    ParticleRandom random_;
    ParticlePlayState state_ = ParticlePlayState::Stopped;
    bool emitting_ = false;
    float time_ = 0;
    float delayRemaining_ = 0;
    double emitAccumulator_ = 0;
    std::vector<int> burstsFired_;  // per burst: cycles fired in the current loop
    float noiseTime_ = 0;
    Vector3 noiseOffset_;
    std::uint32_t currentSeed_ = 0;
};

}  // namespace stage
