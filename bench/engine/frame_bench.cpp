// One engine frame with many updating components and many waiting tasks.
// Target: at most 0.5 ms per frame with 10,000 components and 1,000 tasks.
#include <benchmark/benchmark.h>

#include "engine/core/stage.h"

namespace {

class Mover final : public stage::Component {
  public:
    float speed = 1;

  protected:
    void Update() override {
        stage::Vector3 p = transform().localPosition();
        p.x += speed * stage::Time::deltaTime();
        transform().SetLocalPosition(p);
    }
};

class Waiter final : public stage::Component {
  public:
    int wakes = 0;

  protected:
    void Start() override { StartTask(Loop()); }

  private:
    stage::Task Loop() {
        for (;;) {
            co_await stage::WaitForSeconds{1000};  // waiting, not resuming: the common case
            ++wakes;
        }
    }
};

void Frame(benchmark::State& state) {
    const int components = static_cast<int>(state.range(0));
    const int tasks = static_cast<int>(state.range(1));
    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / 30.0));
    auto& root = stage::GameObject::Create("root");
    for (int i = 0; i < components; ++i) {
        auto& o = stage::GameObject::Create("mover", root);
        o.AddComponent<Mover>();
    }
    for (int i = 0; i < tasks; ++i)
        stage::GameObject::Create("waiter", root).AddComponent<Waiter>();
    engine.RunFrame();  // Start everything
    for (auto _ : state) engine.RunFrame();
    state.counters["components"] = components;
    state.counters["tasks"] = tasks;
}
BENCHMARK(Frame)->Args({10000, 1000})->Args({1000, 100})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
