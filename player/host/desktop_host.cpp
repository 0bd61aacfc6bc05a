/*
 * Plays the phone's host app on the desktop: calls from the core reach the reactions registered in
 * the constructor, and answers go back as host messages through the simulator. Some reactions
 * answer at once, others post their work to the engine's inbox instead of acting inside the call.
 * Dropped files go to the editor and, when user data is set, into that stored text too, so the
 * next editor opening sends the newest choice. The text screen is state kept here and handed to a
 * callback after each change.
 */
#include "player/host/desktop_host.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/content/json_number.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/log_excerpt.h"

namespace pulsereel {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Expects the extension in lower case with its dot; DropFiles passes it through Lower first, so
// "A.JPG" counts as a photo.
bool IsPhoto(const std::string& extension) {
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png";
}

bool IsSong(const std::string& extension) {
    return extension == ".mp3" || extension == ".ogg" || extension == ".wav" ||
           extension == ".m4a" || extension == ".flac" || extension == ".aac";
}

// The editor takes its photo list as one text: "a.jpg" and "b.jpg" become "a.jpg?b.jpg". An empty
// list gives an empty text.
std::string JoinPhotos(const std::vector<std::string>& paths) {
    std::string joined;
    for (const std::string& path : paths) {
        if (!joined.empty()) joined += "?";
        joined += path;
    }
    return joined;
}

// Calls the host app answers with nothing a desktop can show.
constexpr const char* kNoDesktopMeaning[] = {"setTestMode",       "LuanchApp",    "CallHome",
                                             "CallParticleStore", "ChoosePhotos", "ChooseMusic"};

// The first text among a call's arguments, or the first element of a text list.
std::string FirstText(const HostCall& call) {
    // Arguments of other types are passed over, but an empty list ends the search with an empty
    // text even if a text follows it.
    for (const stage::JavaArgument& argument : call.arguments) {
        if (const auto* text = std::get_if<std::string>(&argument)) return *text;
        if (const auto* list = std::get_if<std::vector<std::string>>(&argument))
            return list->empty() ? std::string() : list->front();
    }
    return {};
}

}  // namespace

// The reactions and the work they post capture this object, so it has to outlive both.
DesktopHost::DesktopHost(stage::Engine& engine, HostSimulator& host)
    : engine_(engine), host_(host) {
    React("POPVideoStart", [this](const HostCall&) {
        // The host's own launch work is done at once on the desktop: the splash may go on.
        host_.SendHostMessage("LaunchApp", "LoadPreviewAndroidScreen");
    });
    React("GoBack",
          [this](const HostCall&) { host_.SendHostMessage("UIManager", "ShowExitDialog"); });
    // The flag flips before the message is chosen, so the message names the new state: from off to
    // on sends MotionX.
    React("ShowMotionEffect", [this](const HostCall&) {
        motionOn_ = !motionOn_;
        host_.SendHostMessage("UIManager", motionOn_ ? "MotionX" : "DisableMotionEffect");
    });
    React("ShowNoEditableText",
          [this](const HostCall&) { host_.SendHostMessage("UIManager", "ShowNoEditTextDialog"); });
    // The text counts only as the second of exactly two arguments; any other shape opens the
    // screen empty. It is copied into the posted work, which must not rely on the call still
    // existing.
    React("SetTextData", [this](const HostCall& call) {
        std::string text;
        if (call.arguments.size() == 2)
            if (const auto* given = std::get_if<std::string>(&call.arguments[1])) text = *given;
        engine_.inbox().Post([this, text] { OpenTextScreen(text); }, "desktop text screen");
    });
    React("ArrangePhotos", [this](const HostCall&) {
        // The arranger keeps the order: it sends the same list back.
        engine_.inbox().Post(
            [this] {
                // The list is read when the posted work runs, not when the call arrives, so it is
                // the latest drop that is sent back.
                if (photos_.empty()) {
                    stage::Log::Info(
                        "host: ArrangePhotos: no photos were dropped, nothing to arrange");
                    return;
                }
                host_.SendHostMessage("ImageController", "GetSelectedImgPath", JoinPhotos(photos_));
            },
            "desktop arranger");
    });
    React("GotoLauncherActivity", [this](const HostCall&) {
        engine_.inbox().Post(
            [this] {
                stage::Log::Info("host: GotoLauncherActivity: home, the run ends");
                engine_.Quit();
            },
            "desktop home");
    });
    React("videoComplete", [this](const HostCall& call) {
        const std::string path = FirstText(call);
        engine_.inbox().Post(
            [this, path] {
                // Stored before the answer goes out, so whatever reacts to OnStopCapturing can
                // already read the new path.
                lastVideo_ = path;
                stage::Log::Info("host: videoComplete: the video is at " + path);
                // The phone's host answers once it has taken the file in.
                host_.SendHostMessage("Capture", "OnStopCapturing");
            },
            "desktop video complete");
    });
    React("playerscreen", [](const HostCall& call) {
        stage::Log::Info("host: playerscreen: the video " + FirstText(call) +
                         " is ready to play; back to the editor");
    });
    for (const char* method : kNoDesktopMeaning)
        React(method, [](const HostCall& call) {
            std::string hint;
            if (call.method == "ChoosePhotos") hint = " (drop photos onto the window)";
            if (call.method == "ChooseMusic") hint = " (drop a song onto the window)";
            stage::Log::Info("host: " + stage::LogExcerpt(call.Describe()) + hint);
        });
}

void DesktopHost::React(const std::string& method, std::function<void(const HostCall&)> reaction) {
    host_.OnCall(method, std::move(reaction));
}

// Sorts one drop by extension. Its photos replace the earlier list instead of adding to it, and
// the last song wins: a.jpg, x.mp3, b.png, y.ogg sends "a.jpg?b.png" and y.ogg. A drop without
// photos leaves the earlier list alone, and likewise for songs.
void DesktopHost::DropFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> photos;
    std::string song;
    for (const std::string& path : paths) {
        // The photo list is one text joined by "?", so a path holding one would split.
        if (path.find('?') != std::string::npos) {
            stage::Log::Warning("host: dropped file ignored, its path holds a '?': " +
                                stage::LogExcerpt(path));
            continue;
        }
        const std::string extension = Lower(std::filesystem::path(path).extension().string());
        if (IsPhoto(extension))
            photos.push_back(path);
        else if (IsSong(extension))
            song = path;
        else
            stage::Log::Warning("host: dropped file is neither a photo nor a song: " +
                                stage::LogExcerpt(path));
    }
    if (!photos.empty()) {
        photos_ = photos;
        RememberInUserData("imagepath", JoinPhotos(photos));
        host_.SendHostMessage("ImageController", "GetSelectedImgPath", JoinPhotos(photos));
    }
    if (!song.empty()) {
        RememberInUserData("song", song);
        host_.SendHostMessage("AudioManager", "GetSelectedMusicPathFromAndroid", song);
    }
}

void DesktopHost::SetUserData(std::string json) {
    userData_ = std::move(json);
}

// Adds or replaces one top-level field and stores the text again. Empty, unparsable or non-object
// user data stays exactly as it was; in particular, a drop never creates user data where none was
// set.
void DesktopHost::RememberInUserData(const char* field, const std::string& value) {
    if (userData_.empty()) return;
    nlohmann::json data;
    try {
        data = stage::ParseJsonText<nlohmann::json>(userData_);
    } catch (const stage::JsonTextError&) {
        return;  // the editor's intake says what is wrong with it when it opens
    }
    if (!data.is_object()) return;
    data[field] = value;
    userData_ = data.dump();
}

void DesktopHost::SetCatalogues(std::string particles, std::string transitions) {
    particleCatalogue_ = std::move(particles);
    transitionCatalogue_ = std::move(transitions);
}

// An empty text means there is nothing to send for that item. The catalogues go out ahead of the
// user data, and the early return skips only the user data.
void DesktopHost::EditorOpened() {
    if (!particleCatalogue_.empty())
        host_.SendHostMessage("ButtonGenerator", "GenerateParticle", particleCatalogue_);
    if (!transitionCatalogue_.empty())
        host_.SendHostMessage("TransactionManager", "GenerateParticleButtons",
                              transitionCatalogue_);
    if (userData_.empty()) {
        stage::Log::Info("host: the editor opened; drop photos onto the window to choose them");
        return;
    }
    host_.SendHostMessage("ButtonGenerator", "OnLoadUserData", userData_);
}

// Keeps a second copy of the starting text, because typing changes text_ and a cancel has to give
// the original back.
void DesktopHost::OpenTextScreen(const std::string& text) {
    text_ = {true, text, ""};
    openedWith_ = text;
    ShowTextScreen();
}

void DesktopHost::ShowTextScreen() {
    if (onTextScreen) onTextScreen(text_);
}

// Committed text takes the place of the composition, which is cleared so the same characters are
// not held twice.
void DesktopHost::TypeText(const std::string& utf8) {
    if (!text_.open) return;
    text_.text += utf8;
    text_.composition.clear();
    ShowTextScreen();
}

// Replaces the pending composition whole and leaves the committed text alone; FinishText does not
// include it in its answer.
void DesktopHost::Compose(const std::string& utf8) {
    if (!text_.open) return;
    text_.composition = utf8;
    ShowTextScreen();
}

void DesktopHost::EraseLastCharacter() {
    if (!text_.open || text_.text.empty()) return;
    // One whole UTF-8 character: drop continuation bytes, then the lead byte.
    std::size_t end = text_.text.size();
    while (end > 0 && (static_cast<unsigned char>(text_.text[end - 1]) & 0xC0) == 0x80) --end;
    // With "né" (bytes 6E C3 A9) the loop steps back over A9 and stops with end at 2, so erasing
    // from index 1 removes both bytes of "é" and leaves "n".
    text_.text.erase(end > 0 ? end - 1 : 0);
    ShowTextScreen();
}

// A cancel also sends ChangeText, carrying the text the screen opened with. The answer is copied
// first because resetting text_ closes the screen and empties it.
void DesktopHost::FinishText(bool apply) {
    if (!text_.open) return;
    const std::string answer = apply ? text_.text : openedWith_;
    text_ = {};
    ShowTextScreen();
    host_.SendHostMessage("UIManager", "ChangeText", answer);
}

}  // namespace pulsereel
