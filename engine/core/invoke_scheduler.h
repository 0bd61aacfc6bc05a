// stage — delayed and repeating calls of a component's operation by name, on game time.
//
// A call is due when game time reaches its time; a repeating one is then rescheduled by its
// rate from when it was due (no drift). Each entry fires at most once a frame. Calls keep
// running while the component is disabled and end when it is destroyed or cancelled by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ref.h"

namespace stage {

class Component;
struct FrameTime;

class InvokeScheduler {
  public:
    explicit InvokeScheduler(const FrameTime& time) : time_(time) {}

    void Schedule(Component& owner, std::string operation, double delay, double rate);
    void Cancel(const Component& owner, const std::string& operation);
    void CancelAll(const Component& owner);
    bool IsScheduled(const Component& owner, const std::string& operation) const;
    // Phase 7.
    void RunDue();
    std::size_t count() const { return entries_.size(); }

  private:
    struct Entry {
        Ref<Component> owner;
        std::string operation;
        double due = 0;
        double rate = 0;  // <= 0: once
        bool cancelled = false;
    };
    const FrameTime& time_;
    std::vector<Entry> entries_;
};

}  // namespace stage
