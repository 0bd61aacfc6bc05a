#include "player/photo_check.h"

#include <algorithm>

#include "engine/media/photo_loader.h"

namespace pulsereel {

namespace {

// As small as a worker decodes a photo it does not show: the whole file is read all the same.
constexpr int kCheckedSize = 64;
// The workers render meanwhile: a few threads are enough, as the largest photo sets the time.
constexpr std::size_t kThreads = 4;

}  // namespace

PhotoCheck::PhotoCheck(std::vector<std::string> photos)
    : photos_(std::move(photos)), loads_(photos_.size(), 0), left_(photos_.size()) {
    const std::size_t threads = std::min(kThreads, photos_.size());
    for (std::size_t t = 0; t < threads; ++t) {
        threads_.emplace_back([this] {
            stage::PhotoLoadOptions options;
            options.maxSize = kCheckedSize;
            for (std::size_t i; (i = next_.fetch_add(1)) < photos_.size();) {
                loads_[i] = stage::PhotoLoader::Check(photos_[i], options).empty() ? 1 : 0;
                left_.fetch_sub(1, std::memory_order_release);
            }
        });
    }
}

PhotoCheck::~PhotoCheck() {
    // Nothing is left to check once the run ends.
    next_.store(photos_.size());
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

const std::vector<std::size_t>& PhotoCheck::NotLoading() {
    if (!joined_) {
        for (std::thread& t : threads_) t.join();
        for (std::size_t i = 0; i < photos_.size(); ++i)
            if (!loads_[i]) notLoading_.push_back(i);
        joined_ = true;
    }
    return notLoading_;
}

}  // namespace pulsereel
