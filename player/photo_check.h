// pulsereel — the run of --jobs checks the photos of the record that none of its workers
// decoded, beside them, so that a worker need not decode the photos its frames do not show to
// know that they load.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace pulsereel {

class PhotoCheck {
  public:
    // Starts checking the photos `which` of `photos` (decoded small, as a worker would) on
    // threads of its own.
    PhotoCheck(std::vector<std::string> photos, std::vector<std::size_t> which);
    ~PhotoCheck();
    PhotoCheck(const PhotoCheck&) = delete;
    PhotoCheck& operator=(const PhotoCheck&) = delete;

    bool done() const { return left_.load(std::memory_order_acquire) == 0; }
    // Waits for the check; the places in the record of the checked photos that do not load,
    // in order.
    const std::vector<std::size_t>& NotLoading();

  private:
    std::vector<std::string> photos_;
    std::vector<std::size_t> which_;
    std::vector<char> loads_;
    std::atomic<std::size_t> next_{0}, left_;
    std::vector<std::thread> threads_;
    std::vector<std::size_t> notLoading_;
    bool joined_ = false;
};

}  // namespace pulsereel
