/*
 * Offers stateless helpers that work from their arguments and the engine's global time scale, log
 * and tweens. They can be called in any order, and FileChk also serves as the first check of
 * LoadPNG.
 */
#include "src/shared/utility.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/anim/tweens.h"
#include "engine/core/stage.h"

bool Utility::FileChk(const std::string& url, bool shouldLog) {
    std::error_code error;
    // With an error code passed in, a failed lookup gives false instead of throwing. A directory
    // also counts as missing.
    bool exists = std::filesystem::is_regular_file(url, error);
    if (shouldLog) {
        if (!exists) {
            stage::Log::Info(" <color=red>" + url + " :||^_^||: File is not exist.! </color>");
        } else {
            // Whole units of 1000 bytes: 2560 bytes logs "2 KB" and 999 logs "0 KB". A size that
            // cannot be read logs 0.
            auto bytes = std::filesystem::file_size(url, error);
            stage::Log::Info(std::to_string(error ? 0 : bytes / 1000) + " KB");
            stage::Log::Info(" <color=yellow>" + url + " :||^_^||: File is  exist.! </color>");
        }
    }
    return exists;
}

void Utility::DestroyAllChild(stage::Transform& transform) {
    for (stage::GameObject* child : transform.gameObject().children())
        stage::Engine::Destroy(*child);
}

void Utility::SetDefaultSettingToGo(stage::RectTransform& rect) {
    rect.SetLocalPosition({0, 0, 0});
    rect.SetOffsetMin({0, 0});
    rect.SetOffsetMax({0, 0});
    stage::Tweens::Scale(rect, stage::Vector3::one(), 0.3f).SetIgnoreTimeScale();
}

void Utility::SetTimeScaleTo1() {
    if (stage::Time::timeScale() == 0) stage::Time::SetTimeScale(1);
}

std::string Utility::FormatTime(float seconds) {
    // A negative or undefined duration shows as zero rather than as a garbled text.
    if (!(seconds > 0)) seconds = 0;
    auto whole = static_cast<long long>(std::floor(seconds));
    char text[32];
    // Minutes wrap at the hour: 3725.9 s becomes 3725, then 62 % 60 = 2 and 3725 % 60 = 5, giving
    // "02 : 05".
    std::snprintf(text, sizeof text, "%02lld : %02lld", (whole / 60) % 60, whole % 60);
    return text;
}

bool Utility::IsWebUrl(const std::string& url) {
    // Searching backwards from position 0 can match only at the start, so an address later in the
    // text does not count.
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}
