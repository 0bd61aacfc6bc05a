/*
 * Simulates one emitter in steps: a step ages, removes and moves the living particles, then runs
 * the emission clock, which appends newborns. Frame updates, prewarm and Simulate all end in
 * StepSimulation and so share one clock, emission carry, set of burst counters and generator.
 * Particles keep their start values; size, colour and tile are worked out from those and the age
 * on request, with nothing written back. The order of random draws decides what a fixed seed
 * gives, so reordering them changes existing effects.
 */
#include "engine/fx/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/fx/coherent_noise.h"
#include "engine/fx/fx_content.h"
#include "engine/fx/particle_shape.h"

namespace stage {

STAGE_REGISTER(ParticleSystem) {
    // Content can set these fields only through the module codecs; registering them here
    // means that whatever links the component can also load it.
    RegisterFxContent();
    type.Field("main", &ParticleSystem::main)
        .Field("emission", &ParticleSystem::emission)
        .Field("shape", &ParticleSystem::shape)
        .Field("velocityOverLifetime", &ParticleSystem::velocityOverLifetime)
        .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
        .Field("rotationOverLifetime", &ParticleSystem::rotationOverLifetime)
        .Field("noise", &ParticleSystem::noise)
        .Field("textureSheetAnimation", &ParticleSystem::textureSheetAnimation)
        .Field("useAutoRandomSeed", &ParticleSystem::useAutoRandomSeed)
        .Field("randomSeed", &ParticleSystem::randomSeed)
        .Operation("Play", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Play))
        .Operation("Stop", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Stop))
        .Operation("Pause", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Pause))
        .Operation("Clear", static_cast<void (ParticleSystem::*)()>(&ParticleSystem::Clear));
}

namespace {

constexpr float kGravity = 9.81f;
// Prewarm and Simulate never take steps longer than this, so that curves and noise are
// sampled as finely as a 30 fps frame loop would.
constexpr float kLongestStep = 1.0f / 30.0f;

// The conjugate, which equals the inverse only for a unit quaternion.
Quaternion Inverse(Quaternion q) {
    return {-q.x, -q.y, -q.z, q.w};
}

float Fraction(float v) {
    return v - std::floor(v);
}

}  // namespace

std::vector<ParticleSystem*> ParticleSystem::Systems(ChildSystems children) {
    if (children == ChildSystems::Exclude || !IsAttached()) return {this};
    std::vector<ParticleSystem*> all = gameObject().GetComponentsInChildren<ParticleSystem>(false);
    if (std::find(all.begin(), all.end(), this) == all.end()) all.insert(all.begin(), this);
    return all;
}

void ParticleSystem::Play(ChildSystems children) {
    for (ParticleSystem* system : Systems(children)) system->PlaySelf();
}

void ParticleSystem::Stop(ChildSystems children, ParticleStopBehavior behavior) {
    for (ParticleSystem* system : Systems(children)) system->StopSelf(behavior);
}

void ParticleSystem::Pause(ChildSystems children) {
    // Stopped systems are left alone; were they marked Paused, a later Play would resume them
    // without seeding or resetting a cycle.
    for (ParticleSystem* system : Systems(children))
        if (system->state_ == ParticlePlayState::Playing)
            system->state_ = ParticlePlayState::Paused;
}

void ParticleSystem::Clear(ChildSystems children) {
    for (ParticleSystem* system : Systems(children)) system->particles_.clear();
}

void ParticleSystem::PlaySelf() {
    if (state_ == ParticlePlayState::Paused) {
        state_ = ParticlePlayState::Playing;
        return;
    }
    if (state_ == ParticlePlayState::Playing) {
        // Stopped emitting but particles still alive: emission starts over.
        if (!emitting_) ResetCycle();
        return;
    }
    currentSeed_ =
        useAutoRandomSeed ? static_cast<std::uint32_t>(Random::Range(0, 0x7fffffff)) : randomSeed;
    // Seeding comes before the noise offset and the start delay because both are drawn from this
    // generator; a fixed seed would not repeat them otherwise.
    random_.Seed(currentSeed_);
    noiseOffset_ = {random_.Range(0, 100), random_.Range(0, 100), random_.Range(0, 100)};
    noiseTime_ = 0;
    ResetCycle();
    // Must be set before prewarming, as StepSimulation skips emission while the state is Stopped.
    state_ = ParticlePlayState::Playing;
    if (main.loop && main.prewarm) {
        // As if one whole cycle had already run; the start delay does not apply then.
        delayRemaining_ = 0;
        float remaining = std::max(main.duration, 0.0f);
        while (remaining > 0) {
            float step = std::min(remaining, kLongestStep);
            StepSimulation(step);
            remaining -= step;
        }
    }
}

void ParticleSystem::ResetCycle() {
    time_ = 0;
    emitAccumulator_ = 0;
    emitting_ = true;
    // The random number is an argument and so is drawn even for a constant delay, which keeps the
    // draws after it in step.
    delayRemaining_ = std::max(0.0f, main.startDelay.Evaluate(0, random_.Value()));
    burstsFired_.assign(emission.bursts.size(), 0);
}

// While particles remain, the state is kept, so a playing system goes on moving them and
// StepSimulation marks it Stopped once the last one dies.
void ParticleSystem::StopSelf(ParticleStopBehavior behavior) {
    emitting_ = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) {
        particles_.clear();
        state_ = ParticlePlayState::Stopped;
    } else if (particles_.empty()) {
        state_ = ParticlePlayState::Stopped;
    }
}

void ParticleSystem::Start() {
    // An earlier Play is not disturbed, and children are excluded because each decides by its own
    // playOnAwake.
    if (main.playOnAwake && state_ == ParticlePlayState::Stopped) Play(ChildSystems::Exclude);
}

void ParticleSystem::LateUpdate() {
    Advance(Time::deltaTime());
}

void ParticleSystem::Advance(float seconds) {
    if (state_ != ParticlePlayState::Playing) return;
    float dt = seconds * main.simulationSpeed;
    if (!(dt > 0)) return;  // also stands still for a negative or NaN speed
    StepSimulation(dt);
}

void ParticleSystem::Simulate(float seconds, float step) {
    // A step of zero or less would never use up the remaining time, and the loop would not end.
    if (step <= 0) step = kLongestStep;
    // At speed 2, one second of game time becomes two seconds of simulation.
    float remaining = seconds * main.simulationSpeed;
    while (remaining > 0) {
        float dt = std::min(remaining, step);
        StepSimulation(dt);
        remaining -= dt;
    }
}

void ParticleSystem::StepSimulation(float dt) {
    // Moving first means a newborn keeps age 0 and its birth place until the next step.
    UpdateParticles(dt);
    if (emitting_ && state_ != ParticlePlayState::Stopped) RunEmission(dt);
    if (!emitting_ && particles_.empty() && state_ == ParticlePlayState::Playing)
        state_ = ParticlePlayState::Stopped;
}

void ParticleSystem::RunEmission(float dt) {
    // What is left of the step after the delay goes into the cycle: a delay of 0.01 and a step of
    // 0.03 leave 0.02 to emit over. Looping does not set the delay again.
    if (delayRemaining_ > 0) {
        float used = std::min(delayRemaining_, dt);
        delayRemaining_ -= used;
        dt -= used;
        if (dt <= 0) return;
    }
    float duration = main.duration > 0 ? main.duration : 0.0f;
    while (dt > 0 && emitting_) {
        // Cuts the step at the cycle's end. With duration 1, time_ 0.9 and dt 0.3, the first pass
        // covers 0.1 and, when looping, the next covers 0.2 of the new cycle.
        float span = duration > 0 ? std::min(dt, duration - time_) : dt;
        float from = time_;
        float to = time_ + span;
        if (emission.enabled) {
            float cycle = duration > 0 ? from / duration : 0.0f;
            // Fractions of a particle carry over between steps: 10 per second at 1/60 s adds about
            // 0.167, so one is born every sixth step. The rate is read at the start of the span.
            emitAccumulator_ += static_cast<double>(std::max(
                                    0.0f, emission.rateOverTime.Evaluate(cycle, random_.Value()))) *
                                span;
            // A hair of slack keeps an exact whole (10 per second for 1 s) from being lost to
            // rounding in the sum of frame times.
            auto whole = static_cast<long long>(std::floor(emitAccumulator_ + 1e-6));
            // Taken off before emitting, so births refused at maxParticles are dropped rather than
            // saved up.
            emitAccumulator_ -= static_cast<double>(whole);
            for (long long i = 0; i < whole; ++i) EmitOne();
            for (std::size_t b = 0; b < emission.bursts.size(); ++b) {
                const Burst& burst = emission.bursts[b];
                int cycles = burst.cycles > 0 ? burst.cycles : 1 << 30;
                // With unlimited cycles, a zero interval would leave the burst's moment standing
                // still and the loop below firing on and on.
                float interval = std::max(burst.repeatInterval, 0.0001f);
                // Every repetition whose moment falls within [from, to), or exactly at the
                // cycle's end when this step reaches it.
                while (burstsFired_[b] < cycles) {
                    // Multiplying instead of summing keeps rounding from piling up. The counter
                    // alone prevents a second firing: with time 0 and interval 0.5, a count of 1
                    // puts the next moment at 0.5.
                    float at = burst.time + interval * static_cast<float>(burstsFired_[b]);
                    // A burst placed exactly at the end, such as 5 in a cycle of 5, fails the
                    // first test and would not fire without the second.
                    bool due = at < to || (duration > 0 && to >= duration && at <= duration);
                    if (!due || (duration > 0 && at > duration)) break;
                    // Counted before the probability roll, so a repetition that loses its roll is
                    // spent; otherwise the loop would roll for it again at once.
                    ++burstsFired_[b];
                    if (burst.probability < 1 && random_.Value() >= burst.probability) continue;
                    int count =
                        static_cast<int>(std::lround(burst.count.Evaluate(cycle, random_.Value())));
                    for (int i = 0; i < count; ++i) EmitOne();
                }
            }
        }
        time_ = to;
        dt -= span;
        if (duration > 0 && time_ >= duration) {
            if (main.loop) {
                time_ = 0;
                burstsFired_.assign(emission.bursts.size(), 0);
            } else {
                time_ = duration;
                emitting_ = false;
            }
        } else if (duration <= 0) {
            if (!main.loop) emitting_ = false;
            break;
        }
    }
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    if (static_cast<int>(particles_.size()) >= main.maxParticles) return;
    float cycle = main.duration > 0 ? time_ / main.duration : 0.0f;
    Particle p;
    ShapeSample sample = SampleShape(shape, random_);
    float speed = main.startSpeed.Evaluate(cycle, random_.Value());
    Vector3 position = sample.position;
    Vector3 direction = sample.direction;
    // World particles take the object's placement once, at birth, and do not follow it afterwards.
    // The direction is only rotated, so the object's scale does not change the speed.
    if (main.simulationSpace == SimulationSpace::World && IsAttached()) {
        position = transform().TransformPoint(position);
        direction = transform().rotation() * direction;
    }
    p.position = position;
    p.velocity = direction * speed;
    float size = main.startSize.Evaluate(cycle, random_.Value());
    p.startSize = {size, size, size};
    p.rotation = main.startRotation.Evaluate(cycle, random_.Value());
    p.startColor = main.startColor.Evaluate(cycle, random_.Value());
    p.lifetime = std::max(1e-4f, main.startLifetime.Evaluate(cycle, random_.Value()));
    p.pick = random_.Value();
    p.sheetStartFrame = textureSheetAnimation.startFrame.Evaluate(0, random_.Value());
    int rows = std::max(1, textureSheetAnimation.numTilesY);
    p.row = std::min(rows - 1, static_cast<int>(random_.Value() * static_cast<float>(rows)));
    p.noiseSeed = random_.Next();
    particles_.push_back(p);
}

void ParticleSystem::UpdateParticles(float dt) {
    if (particles_.empty()) return;
    // Stable removal keeps birth order, which is the draw order.
    std::erase_if(particles_, [dt](Particle& p) {
        // Ageing comes before the test, so survivors have a normalised age below 1 in the loop
        // further down.
        p.age += dt;
        return p.age >= p.lifetime;
    });
    if (particles_.empty()) return;

    bool local = main.simulationSpace == SimulationSpace::Local;
    Quaternion rotation = IsAttached() ? transform().rotation() : Quaternion::identity();
    Quaternion toLocal = Inverse(rotation);
    float cycle = main.duration > 0 ? time_ / main.duration : 0.0f;

    // One pull for the whole system: the modifier is read at the emitter's place in its cycle with
    // a fixed middle pick, not per particle.
    Vector3 gravity{0, -kGravity * main.gravityModifier.Evaluate(cycle, 0.5f), 0};
    // Turns the world's down into the object's frame, so particles still fall downward when the
    // object is tilted.
    if (local) gravity = toLocal * gravity;
    Vector3 gravityStep = gravity * dt;

    const bool velocityOn = velocityOverLifetime.enabled;
    const bool velocityNeedsTurn = velocityOn && velocityOverLifetime.space != main.simulationSpace;
    const bool noiseOn = noise.enabled;
    const bool rotationOn = rotationOverLifetime.enabled;
    noiseTime_ += dt * noise.scrollSpeed;
    const float frequency = noise.frequency;
    const int octaves = std::max(1, noise.octaveCount);

    for (Particle& p : particles_) {
        float t = p.normalizedAge();
        p.velocity += gravityStep;
        // A copy, because module velocity and noise act for this step alone; added to p.velocity
        // they would build up step by step as gravity does.
        Vector3 motion = p.velocity;
        if (velocityOn) {
            Vector3 extra{velocityOverLifetime.x.Evaluate(t, p.pick),
                          velocityOverLifetime.y.Evaluate(t, p.pick),
                          velocityOverLifetime.z.Evaluate(t, p.pick)};
            if (velocityNeedsTurn) extra = local ? toLocal * extra : rotation * extra;
            motion += extra;
        }
        if (noiseOn) {
            Vector3 strength;
            if (noise.separateAxes) {
                strength = {noise.strengthX.Evaluate(t, p.pick),
                            noise.strengthY.Evaluate(t, p.pick),
                            noise.strengthZ.Evaluate(t, p.pick)};
            } else {
                float s = noise.strength.Evaluate(t, p.pick);
                strength = {s, s, s};
            }
            // Three independent fields, one per axis, taken at the particle's place; an axis
            // without strength is not sampled at all.
            Vector3 at = p.position * frequency + noiseOffset_;
            if (strength.x != 0)
                motion.x += strength.x * CoherentNoise::Fractal(at.x, at.y, at.z + noiseTime_,
                                                                octaves, noise.octaveMultiplier);
            // The fixed shifts read other parts of the field; without them equal strengths would
            // push all three axes by the same amount, along a diagonal.
            if (strength.y != 0)
                motion.y += strength.y * CoherentNoise::Fractal(at.x + 31.41f, at.y + 47.85f,
                                                                at.z + 12.79f + noiseTime_, octaves,
                                                                noise.octaveMultiplier);
            if (strength.z != 0)
                motion.z += strength.z * CoherentNoise::Fractal(at.x - 93.29f, at.y + 11.71f,
                                                                at.z + 63.17f + noiseTime_, octaves,
                                                                noise.octaveMultiplier);
        }
        p.position += motion * dt;
        if (rotationOn) p.rotation += rotationOverLifetime.angularVelocity.Evaluate(t, p.pick) * dt;
    }
}

Vector3 ParticleSystem::CurrentSize(const Particle& p) const {
    if (!sizeOverLifetime.enabled) return p.startSize;
    float t = p.normalizedAge();
    const SizeOverLifetimeModule& m = sizeOverLifetime;
    if (!m.separateAxes) {
        // The y and z multipliers play no part here: a curve value of 0.5 with xMultiplier 3
        // scales the start size by 1.5.
        float s = m.size.Evaluate(t, p.pick) * m.xMultiplier;
        return p.startSize * s;
    }
    return Vector3::Scale(p.startSize, {m.x.Evaluate(t, p.pick) * m.xMultiplier,
                                        m.y.Evaluate(t, p.pick) * m.yMultiplier,
                                        m.z.Evaluate(t, p.pick) * m.zMultiplier});
}

Color ParticleSystem::CurrentColor(const Particle& p) const {
    if (!colorOverLifetime.enabled) return p.startColor;
    return p.startColor * colorOverLifetime.color.Evaluate(p.normalizedAge(), p.pick);
}

int ParticleSystem::CurrentTile(const Particle& p) const {
    const TextureSheetAnimationModule& m = textureSheetAnimation;
    if (!m.enabled) return 0;
    int columns = std::max(1, m.numTilesX);
    int rows = std::max(1, m.numTilesY);
    bool wholeSheet = m.animation == SheetAnimation::WholeSheet;
    int frames = wholeSheet ? columns * rows : columns;
    float t = p.normalizedAge();
    // With 2 cycles, age 0.75 becomes 1.5 and then 0.5. A single cycle skips the wrap, so that age
    // 1 stays 1 and does not jump back to 0.
    float cyclePosition = m.cycleCount > 1 ? Fraction(t * static_cast<float>(m.cycleCount)) : t;
    float animated = std::clamp(m.frameOverTime.Evaluate(cyclePosition, p.pick), 0.0f, 1.0f);
    int frame =
        static_cast<int>(std::floor(animated * static_cast<float>(frames) + p.sheetStartFrame));
    // An animated value of 1 would land one past the end: with 8 frames and no start frame, 8 is
    // cut to 7, where the wrap below would show frame 0.
    frame = std::min(frame, frames - 1 + static_cast<int>(std::floor(p.sheetStartFrame)));
    // C++ remainders keep the sign, so with 8 frames a value of -1 stays -1 until the added 8
    // turns it into 7.
    frame = ((frame % frames) + frames) % frames;
    if (wholeSheet) return frame;
    int row = m.randomRow ? p.row : std::clamp(m.rowIndex, 0, rows - 1);
    return row * columns + frame;
}

}  // namespace stage
