// SoundSyncer — the base of every beat-reactive effect.
//
// Each frame it compares the published loudness (AudioSpectrum::spectrumValue) with `bias`;
// a crossing in either direction, more than `timeStep` seconds after the previous beat, is a
// beat and calls OnBeat(). Effects move their property to a beat value in `timeToBeat`
// seconds (a timed task owned by the component) and ease back to rest at `TotalTimeT` per
// second in between. All arithmetic is single precision: a float move whose last step misses
// its target keeps writing that value, as content was tuned against.
#pragma once

#include <functional>

#include "engine/core/stage.h"

class SoundSyncer : public stage::Component {
    STAGE_COMPONENT(SoundSyncer, stage::Component)

  public:
    float bias = 10;
    float timeStep = 0.005f;
    float timeToBeat = 0.025f;
    float TotalTimeT = 7;

    virtual void OnStart() {}
    // Zeroes the timer and marks the beat; effects then start their move.
    virtual void OnBeat();
    // The beat detection; effects call it first, then ease toward rest while idle.
    virtual void OnUpdate();

    bool isBeat() const { return m_IsBeat; }

  protected:
    void Start() override { OnStart(); }
    void Update() override { OnUpdate(); }

    // The beat move (one at a time): stops the running move and starts `move`, whose first
    // step runs at once.
    void ReplaceMove(stage::Task move);

    // Moves a float from its current value to `target`; ends when the running value equals
    // the target exactly.
    stage::Task FloatMove(float target, std::function<float()> read,
                          std::function<void(float)> write);
    // The same for a vector; ends when the squared distance is below 1e-10.
    stage::Task VectorMove(stage::Vector3 target, std::function<stage::Vector3()> read,
                           std::function<void(stage::Vector3)> write);

    // The rest easing's fraction for this frame: rate × frame time, clamped to [0, 1].
    static float RestStep(float rate);

    // A float of the component T on this object, through `read(T&)` and `write(T&, float)`.
    // Without a T on the object, nothing is read (0) or written, so the effect drives nothing.
    template <class T, class Read, class Write>
    stage::Task MoveComponentFloat(float target, Read read, Write write) {
        return FloatMove(
            target,
            [this, read] {
                T* t = GetComponent<T>();
                return t ? static_cast<float>(read(*t)) : 0.0f;
            },
            [this, write](float v) {
                if (T* t = GetComponent<T>()) write(*t, v);
            });
    }
    template <class T, class Read, class Write>
    void EaseComponentFloat(float rest, float rate, Read read, Write write) {
        if (T* t = GetComponent<T>()) {
            float current = read(*t);
            write(*t, current + (rest - current) * RestStep(rate));
        }
    }

    bool m_IsBeat = false;

  private:
    float m_PreviousAudioValue = 0;
    float m_AudioValue = 0;
    float m_Timer = 0;
    stage::TaskHandle move_;
};
