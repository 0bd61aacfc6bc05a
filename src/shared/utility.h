// Utility — the shared static helpers every part of the app leans on.
//
// Main thread only (they touch scene objects, the time scale, the tweens, textures and
// content bundles).
#pragma once

#include <memory>
#include <string>

namespace stage {
class Bundle;
class RectTransform;
class Sprite;
class Texture;
class Transform;
}  // namespace stage

class Utility {
  public:
    // Whether a file exists at `url`; with `shouldLog`, also says so (and its size) in the engine
    // log.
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

    // A PNG or JPEG file as a new texture of the picture's size; none when there is no such
    // file or it does not decode (the reason is in the engine log).
    static std::shared_ptr<stage::Texture> LoadPNG(const std::string& filePath);
    // LoadPNG as a sprite over the whole texture; none (and a log line) when that fails.
    static std::shared_ptr<stage::Sprite> LoadSprite(const std::string& filePath);
    // The same with point filtering; a file that is missing or does not decode throws.
    static std::shared_ptr<stage::Sprite> LoadSpriteAtOnce(const std::string& file);
    // Re-binds every material of a freshly loaded bundle to the app's shader of the same
    // name, or to the app's replacement for a few old particle shader names. Never stops on
    // a bad material: it warns and goes on.
    static void ReShaderMapping(stage::Bundle& bundle);
};
