// stage — reading pixels back from the GPU: at once, or without stalling.
//
// ReadPixels copies a target into an RGBA8 picture (rows top to bottom) and waits for the
// GPU; tests and screenshots use it. PixelReadback keeps a small ring of pixel-buffer
// objects: Submit() starts a copy and returns at once, Collect() hands back finished frames
// in submission order. Main thread; the frames handed back are plain values that may go to
// any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/picture/picture.h"
#include "engine/render/render_target.h"

namespace stage {

// Waits for the GPU and copies `target` (rows top to bottom).
Picture ReadPixels(const RenderTarget& target);
void SavePng(const RenderTarget& target, const std::string& path);

enum class CollectMode {
    NoWait,  // only frames the GPU has finished
    Wait,    // block for the oldest pending frame
};

struct ReadbackFrame {
    Picture pixels;  // RGBA8, rows in the read-back's RowOrder
    std::int64_t tag = 0;
};

enum class RowOrder {
    TopFirst,  // as pictures are stored: the top row first
    AsStored,  // GL's order: framebuffer row 0 first
};

class PixelReadback {
  public:
    explicit PixelReadback(int slots = 3, RowOrder order = RowOrder::TopFirst);
    ~PixelReadback();
    PixelReadback(const PixelReadback&) = delete;
    PixelReadback& operator=(const PixelReadback&) = delete;

    // Starts copying `target`. With every slot in flight, it first waits for the oldest,
    // which is then held for Collect().
    void Submit(const RenderTarget& target, std::int64_t tag);
    std::optional<ReadbackFrame> Collect(CollectMode mode);
    std::size_t pending() const { return inFlight_.size() + ready_.size(); }

  private:
    struct Slot {
        unsigned buffer = 0;
        std::size_t capacity = 0;
        void* fence = nullptr;
        int width = 0, height = 0;
        std::int64_t tag = 0;
    };
    bool Finish(Slot& slot, bool wait);

    RowOrder order_;
    std::vector<Slot> slots_;
    std::deque<int> inFlight_;
    std::deque<ReadbackFrame> ready_;
    std::size_t next_ = 0;
};

}  // namespace stage
