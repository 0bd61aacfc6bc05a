/*
 * Keeps a flat list of timed calls that RunDue() walks by index. Cancelling only flags an entry,
 * and flagged ones are erased after the walk, so indices stay valid while a called operation
 * schedules or cancels. Owners are matched by id and resolved through their Ref just before the
 * call.
 */
#include "engine/core/invoke_scheduler.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace stage {
namespace {
constexpr double kDueTolerance = 1e-6;  // as for task waits: float steps land just short
}

void InvokeScheduler::Schedule(Component& owner, std::string operation, double delay, double rate) {
    if (!owner.Type().FindOperation(operation)) {
        Log::Error("Trying to invoke " + std::string(owner.TypeName()) + "." + operation + " on '" +
                   (owner.IsAttached() ? owner.gameObject().name() : std::string("?")) +
                   "': there is no such operation.");
        return;
    }
    // A negative delay counts as zero.
    entries_.push_back({Ref<Component>(owner), std::move(operation),
                        time_.time + std::max(0.0, delay), rate, false});
}

void InvokeScheduler::Cancel(const Component& owner, const std::string& operation) {
    for (Entry& e : entries_)
        if (e.owner.id() == owner.id() && e.operation == operation) e.cancelled = true;
}

void InvokeScheduler::CancelAll(const Component& owner) {
    for (Entry& e : entries_)
        if (e.owner.id() == owner.id()) e.cancelled = true;
}

bool InvokeScheduler::IsScheduled(const Component& owner, const std::string& operation) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !e.cancelled && e.owner.id() == owner.id() && e.operation == operation;
    });
}

void InvokeScheduler::RunDue() {
    // Fixing the count leaves entries added by the calls below for the next pass.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Calls may schedule more entries, so index afresh every time.
        if (entries_[i].cancelled || time_.time + kDueTolerance < entries_[i].due) continue;
        Component* owner = entries_[i].owner.Get();
        if (!owner) {
            entries_[i].cancelled = true;
            continue;
        }
        // Copied because the call may grow entries_ and move its strings.
        std::string operation = entries_[i].operation;
        if (entries_[i].rate > 0) {
            // Advances once per pass: with due 1.0, rate 0.5 and time 1.7 it fires once, is due at
            // 1.5, and fires again next pass.
            entries_[i].due += entries_[i].rate;
        } else {
            // Flagged before the call, so the operation can schedule itself again without the new
            // entry being cancelled.
            entries_[i].cancelled = true;
        }
        if (const OperationInfo* info = owner->Type().FindOperation(operation)) {
            Engine::Guard(*owner, operation, [&] { CallOperation(*owner, *info, {}); });
        }
    }
    std::erase_if(entries_, [](const Entry& e) { return e.cancelled; });
}

}  // namespace stage
