/*
 * Copies RGBA8 pixels out of a framebuffer, either directly into a picture or through a ring of
 * pixel buffers. In the ring, a slot's index waits in inFlight_ from Submit() until Finish() sees
 * its fence pass, copies the bytes and moves the frame to ready_, where Collect() takes it. Both
 * queues are first in, first out, and Finish() is called only for the oldest slot, which keeps
 * frames in submission order. GL gives the bottom row first, so rows are flipped unless the caller
 * asked for GL's order.
 */
#include "engine/render/pixel_readback.h"

#include <algorithm>
#include <cstring>

#include "engine/picture/png_codec.h"
#include "engine/render/gl.h"
#include "engine/render/graphics_device.h"

namespace stage {

namespace {

// Swaps rows from the outside in. With height 5, rows 0 and 4 and rows 1 and 3 change places and
// row 2 stays.
void FlipRows(Picture& image) {
    std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> line(row);
    for (int y = 0; y < image.height / 2; ++y) {
        std::uint8_t* a = image.pixels.data() + row * y;
        std::uint8_t* b = image.pixels.data() + row * (image.height - 1 - y);
        std::memcpy(line.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, line.data(), row);
    }
}

void RequireDevice(const char* what) {
    if (!GraphicsDevice::Current()) throw GraphicsError(std::string(what) + ": no GL device");
}

// GL reads the target next: pixels the CPU compositor holds for it go to GL first.
void PrepareForGlRead(const RenderTarget& target) {
    GraphicsDevice::Current()->UpdateGlCopy(target.texture);
}

}  // namespace

Picture ReadPixels(const RenderTarget& target) {
    RequireDevice("reading pixels");
    if (!target.valid()) throw GraphicsError("reading pixels: the target has no size");
    Picture image(target.width, target.height);
    PrepareForGlRead(target);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    // Makes rows follow each other without padding, as Picture expects. If alignment 8 were left
    // set, a row of 3 pixels (12 bytes) would take 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    CheckGlError("reading pixels");
    FlipRows(image);
    return image;
}

void SavePng(const RenderTarget& target, const std::string& path) {
    WritePngFile(ReadPixels(target), path);
}

// A count below 1 becomes 1, so the ring is never empty and the modulo in Submit() has a divisor.
PixelReadback::PixelReadback(int slots, RowOrder order)
    : order_(order), slots_(static_cast<std::size_t>(std::max(1, slots))) {
    RequireDevice("pixel read-back");
    for (Slot& slot : slots_) glGenBuffers(1, &slot.buffer);
}

PixelReadback::~PixelReadback() {
    // Without a device there is no GL to delete the buffers and fences with, so they are left
    // alone.
    if (!GraphicsDevice::Current()) return;
    for (Slot& slot : slots_) {
        if (slot.fence) glDeleteSync(static_cast<GLsync>(slot.fence));
        glDeleteBuffers(1, &slot.buffer);
    }
}

void PixelReadback::Submit(const RenderTarget& target, std::int64_t tag) {
    if (!target.valid()) throw GraphicsError("pixel read-back: the target has no size");
    // With all slots in flight, next_ is also the oldest one. With 3 slots, the fourth Submit()
    // finishes slot 0 and then reuses it.
    if (inFlight_.size() == slots_.size())
        Finish(slots_[static_cast<std::size_t>(inFlight_.front())], true);
    int index = static_cast<int>(next_);
    next_ = (next_ + 1) % slots_.size();
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    std::size_t bytes = static_cast<std::size_t>(target.width) * target.height * 4;
    PrepareForGlRead(target);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    // Buffers only grow: after a 720×1280 frame (3,686,400 bytes), a 360×640 one reuses the same
    // storage.
    if (bytes > slot.capacity) {
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
        slot.capacity = bytes;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pack buffer bound, the null pointer means offset 0 in that buffer, so the copy is
    // queued and the call need not wait.
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Left bound, it would make the pointer in ReadPixels() count as a buffer offset.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    slot.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Sends the copy and its fence to the GPU now, so a later poll can find them done.
    glFlush();
    slot.width = target.width;
    slot.height = target.height;
    slot.tag = tag;
    CheckGlError("pixel read-back");
    inFlight_.push_back(index);
}

// The slot must be the one at the front of inFlight_, because that entry is popped at the end.
// When not waiting, an unfinished copy returns false and changes nothing.
bool PixelReadback::Finish(Slot& slot, bool wait) {
    auto fence = static_cast<GLsync>(slot.fence);
    GLenum status =
        glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, wait ? GL_TIMEOUT_IGNORED : 0);
    if (status == GL_TIMEOUT_EXPIRED) return false;
    if (status == GL_WAIT_FAILED)
        throw GraphicsError("pixel read-back: waiting for the GPU failed");
    glDeleteSync(fence);
    slot.fence = nullptr;
    ReadbackFrame frame;
    frame.tag = slot.tag;
    frame.pixels.width = slot.width;
    frame.pixels.height = slot.height;
    // Taken from the frame's size, since the buffer may be larger from an earlier frame.
    std::size_t bytes = static_cast<std::size_t>(slot.width) * slot.height * 4;
    frame.pixels.pixels.resize(bytes);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    void* mapped =
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
    if (!mapped) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        throw GraphicsError("pixel read-back: cannot map the pixel buffer");
    }
    std::memcpy(frame.pixels.pixels.data(), mapped, bytes);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (order_ == RowOrder::TopFirst) FlipRows(frame.pixels);
    inFlight_.pop_front();
    ready_.push_back(std::move(frame));
    return true;
}

std::optional<ReadbackFrame> PixelReadback::Collect(CollectMode mode) {
    // Frames in ready_ are older than those in flight, so they go first. In Wait mode an empty
    // result means nothing was pending.
    if (ready_.empty() && !inFlight_.empty())
        Finish(slots_[static_cast<std::size_t>(inFlight_.front())], mode == CollectMode::Wait);
    if (ready_.empty()) return std::nullopt;
    ReadbackFrame frame = std::move(ready_.front());
    ready_.pop_front();
    return frame;
}

}  // namespace stage
