#include "player/photo_check.h"

#include <algorithm>

#include "engine/media/photo_loader.h"
#include "player/segment_plan.h"

namespace pulsereel {

namespace {

// The workers render meanwhile: a few threads are enough, as the largest photo sets the time.
constexpr std::size_t kThreads = 4;

}  // namespace

PhotoCheck::PhotoCheck(std::vector<std::string> photos, std::vector<std::size_t> which)
    : photos_(std::move(photos)),
      which_(std::move(which)),
      loads_(which_.size(), 0),
      left_(which_.size()) {
    const std::size_t threads = std::min(kThreads, which_.size());
    for (std::size_t t = 0; t < threads; ++t) {
        threads_.emplace_back([this] {
            stage::PhotoLoadOptions options;
            options.maxSize = kUnshownPhotoSize;  // as a worker would
            for (std::size_t k; (k = next_.fetch_add(1)) < which_.size();) {
                loads_[k] = stage::PhotoLoader::Check(photos_[which_[k]], options).empty() ? 1 : 0;
                left_.fetch_sub(1, std::memory_order_release);
            }
        });
    }
}

PhotoCheck::~PhotoCheck() {
    // Nothing is left to check once the run ends.
    next_.store(which_.size());
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

const std::vector<std::size_t>& PhotoCheck::NotLoading() {
    if (!joined_) {
        for (std::thread& t : threads_) t.join();
        for (std::size_t k = 0; k < which_.size(); ++k)
            if (!loads_[k]) notLoading_.push_back(which_[k]);
        joined_ = true;
    }
    return notLoading_;
}

}  // namespace pulsereel
