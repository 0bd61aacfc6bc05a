// stage — many jobs on the engine's workers, handed back on the main thread in job order.
//
// RunOrdered runs job(i) for i in 0..count-1 in parallel. Results land in any order (through
// the inbox), and `each(i, result)` is called strictly in index order as soon as results
// 0..i are all there; the returned operation completes with every result, in order, after
// the last `each`. RequestCancel on the operation makes jobs not yet started return
// `cancelled(i)` instead. Call on the main thread; jobs must not touch scene objects and
// should not throw (an exception is logged and replaced by `cancelled(i)`).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace stage {

template <class T>
AsyncResult<std::vector<T>> RunOrdered(std::size_t count, std::function<T(std::size_t)> job,
                                       std::function<T(std::size_t)> cancelled,
                                       std::function<void(std::size_t, T&)> each,
                                       std::string what) {
    struct Batch {
        AsyncResult<std::vector<T>> operation;
        std::vector<std::optional<T>> slots;
        std::size_t delivered = 0;
        std::function<void(std::size_t, T&)> each;
        std::string what;

        void Deliver() {
            while (delivered < slots.size() && slots[delivered]) {
                const std::size_t index = delivered++;
                if (!each) continue;
                try {
                    each(index, *slots[index]);
                } catch (const std::exception& e) {
                    Log::Error(what + ": the callback for item " + std::to_string(index) +
                               " failed: " + e.what());
                }
            }
            if (delivered == slots.size() && !operation.isDone()) {
                std::vector<T> all;
                all.reserve(slots.size());
                for (auto& slot : slots) all.push_back(std::move(*slot));
                operation.Complete(std::move(all));
            }
        }
    };
    auto batch = std::make_shared<Batch>();
    batch->slots.resize(count);
    batch->each = std::move(each);
    batch->what = std::move(what);
    Engine& engine = Engine::Current();
    Inbox& inbox = engine.inbox();
    if (count == 0) {
        inbox.Post([batch] { batch->Deliver(); }, batch->what);
        return batch->operation;
    }
    for (std::size_t i = 0; i < count; ++i) {
        engine.workers().Submit([batch, &inbox, i, job, cancelled] {
            auto result = std::make_shared<std::optional<T>>();
            try {
                *result = batch->operation.cancelRequested() ? cancelled(i) : job(i);
            } catch (const std::exception& e) {
                Log::Error(batch->what + ": item " + std::to_string(i) + " failed: " + e.what());
                *result = cancelled(i);
            }
            inbox.Post(
                [batch, i, result] {
                    batch->slots[i] = std::move(*result);
                    batch->Deliver();
                },
                batch->what);
        });
    }
    return batch->operation;
}

}  // namespace stage
