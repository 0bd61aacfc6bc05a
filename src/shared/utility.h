// Utility — the shared static helpers every part of the app leans on.
//
// Main thread only (they touch scene objects, the time scale and the tweens). The picture
// loaders and the shader re-binding of content bundles join once textures and bundles exist.
#pragma once

#include <string>

namespace stage {
class RectTransform;
class Transform;
}  // namespace stage

class Utility {
public:
    // Whether a file exists at `url`; with `shouldLog`, also says so (and its size) in the engine log.
    static bool FileChk(const std::string& url, bool shouldLog);
    // Destroys every child of `transform` at the end of the frame.
    static void DestroyAllChild(stage::Transform& transform);
    // Fits a freshly placed UI object to its parent and grows it to full size in 0.3 s of
    // real time (so it grows even while the time scale is 0).
    static void SetDefaultSettingToGo(stage::RectTransform& rect);
    // Sets the time scale to 1 only when it is exactly 0.
    static void SetTimeScaleTo1();
    // "MM : SS" of a duration; hours and fractions of a second are dropped.
    static std::string FormatTime(float seconds);
    // Whether `url` starts with "http://" or "https://" (letter case counts).
    static bool IsWebUrl(const std::string& url);
};
