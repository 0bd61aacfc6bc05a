// stage — a place to draw: a framebuffer and its size in pixels.
//
// A plain value describing a render texture's framebuffer or the screen. Valid while the
// render texture (or the screen) it came from lives. Main thread.
#pragma once

namespace stage {

struct RenderTarget {
    unsigned framebuffer = 0;  // 0 is a window's back buffer
    int width = 0;
    int height = 0;
    unsigned texture = 0;  // the colour texture of a render texture; 0 for a window
    bool valid() const { return width > 0 && height > 0; }
};

}  // namespace stage
