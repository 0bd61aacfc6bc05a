// `pulsereel selfcheck`: runs the engine for a few seconds of fixed frames with a small
// scene of spinning objects and timed tasks, and reports what happened. It shows that the
// engine core works on this machine until the export exists.
#include <cstdio>
#include <memory>

#include "engine/core/stage.h"
#include "player/commands.h"
#include "player/decimal_number.h"

namespace {

class Spinner final : public stage::Component {
    STAGE_COMPONENT(Spinner, stage::Component)

  public:
    float degreesPerSecond = 90;
    int beats = 0;

  protected:
    void Start() override { StartTask(Pulse()); }
    void Update() override {
        auto e = transform().localEulerAngles();
        e.z += degreesPerSecond * stage::Time::deltaTime();
        transform().SetLocalEulerAngles(e);
    }

  private:
    stage::Task Pulse() {
        for (;;) {
            co_await stage::WaitForSeconds{0.5};
            ++beats;
        }
    }
};

STAGE_REGISTER(Spinner) {
    type.Field("degreesPerSecond", &Spinner::degreesPerSecond);
}

}  // namespace

namespace {

int RunSelfcheck(double seconds) {
    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30.0));
    auto& root = stage::GameObject::Create("Spinners");
    std::vector<stage::Ref<Spinner>> spinners;
    for (int i = 0; i < 8; ++i) {
        auto& o = stage::GameObject::Create("Spinner " + std::to_string(i), root);
        spinners.emplace_back(o.AddComponent<Spinner>());
    }
    engine.Run(static_cast<std::int64_t>(seconds * 30.0 + 0.5));
    std::printf("engine: %lld frames, game time %.3f s\n",
                static_cast<long long>(engine.time().frameCount), engine.time().time);
    std::printf("spinner 0: rotated to %.1f degrees, %d pulses\n",
                spinners[0]->transform().localEulerAngles().z, spinners[0]->beats);
    return spinners[0]->beats > 0 ? 0 : 1;
}

pulsereel::CommandRegistration registration{[](CLI::App& app) -> pulsereel::CommandRun {
    auto* sub = app.add_subcommand("selfcheck",
                                   "Run the engine core headless for a few seconds and report");
    auto seconds = std::make_shared<double>(3.0);
    sub->add_option("--seconds", *seconds, "Simulated seconds to run")
        ->transform(pulsereel::DecimalNumber)
        ->check(CLI::PositiveNumber);
    return [seconds] { return RunSelfcheck(*seconds); };
}};

}  // namespace
