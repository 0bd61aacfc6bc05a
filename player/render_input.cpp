#include "player/render_input.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/audio/audio_decoder.h"
#include "engine/content/asset_database.h"
#include "engine/media/photo_texture.h"
#include "engine/render/sprite.h"
#include "engine/store/settings_store.h"
#include "src/export/export_controller.h"
#include "src/shared/app_constant.h"
#include "src/slideshow/projector.h"

namespace pulsereel {

namespace fs = std::filesystem;

namespace {

// A template's name, not a path: it may not reach outside its folder.
void CheckName(const std::string& flag, const std::string& name) {
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            throw RenderInputError(flag + " " + name +
                                   ": a name has only letters, digits, _ and -");
}

// Kept for the whole run: the record holds templates only weakly.
std::vector<std::shared_ptr<stage::Template>>& KeptTemplates() {
    static std::vector<std::shared_ptr<stage::Template>> kept;
    return kept;
}

stage::Template& LoadTemplate(const std::string& flag, const std::string& folder,
                              const std::string& name) {
    CheckName(flag, name);
    try {
        auto loaded =
            stage::AssetDatabase::Main().Load<stage::Template>(folder + "/" + name + ".json");
        KeptTemplates().push_back(loaded);
        return *loaded;
    } catch (const std::exception& e) {
        throw RenderInputError(flag + " " + name + ": " + e.what());
    }
}

// The transitions a random show draws from: every built-in one but the first slide's.
std::vector<std::string> BuiltInTransitions(const fs::path& contentFolder) {
    std::vector<std::string> names;
    const fs::path folder = contentFolder / "templates" / "transitions";
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().stem().string();
        if (entry.path().extension() == ".json" && name != "first_slide") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

VideoResolution ParseResolution(const std::string& text) {
    if (text == "SD") return VideoResolution::SD;
    if (text == "HD") return VideoResolution::HD;
    if (text == "FULLHD") return VideoResolution::FULLHD;
    throw RenderInputError("--resolution " + text + ": SD, HD or FULLHD");
}

}  // namespace

RenderInput SampleInput(const fs::path& contentFolder) {
    std::vector<std::string> photos;
    for (const auto& entry : fs::directory_iterator(contentFolder / "sample" / "photos"))
        if (entry.path().extension() == ".jpg") photos.push_back(entry.path().string());
    std::sort(photos.begin(), photos.end());
    // Five photos at four seconds: a twenty-second show.
    if (photos.size() > 5) photos.resize(5);
    RenderInput input;
    std::string joined;
    for (const std::string& photo : photos) joined += (joined.empty() ? "" : "?") + photo;
    input.data.imagepath = joined;
    input.data.song = (contentFolder / "sample" / "songs" / "speeditup.ogg").string();
    input.data.canvasMode = "P";
    input.transition = "zoom_punch";
    input.particle = "golden_bokeh";
    input.text = "Summer memories";
    input.length = 20;
    return input;
}

ThemeData ReadUserDataFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw RenderInputError("cannot read the user data " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    try {
        return ReadThemeData(text.str());
    } catch (const std::exception& e) {
        throw RenderInputError("the user data " + file.string() + ": " + e.what());
    }
}

std::vector<std::string> PhotoPaths(const RenderInput& input) {
    std::vector<std::string> paths;
    if (!input.data.imagepath) return paths;
    std::stringstream joined(*input.data.imagepath);
    for (std::string path; std::getline(joined, path, '?');)
        if (!path.empty()) paths.push_back(path);
    return paths;
}

void DeliverUserData(const RenderInput& input, const fs::path& contentFolder) {
    ExportController* record = ExportController::instance.Get();
    Projector* projector = Projector::instance.Get();
    if (!record || !projector) throw RenderInputError("the editor scene is not running");

    const std::vector<std::string> photos = PhotoPaths(input);
    if (photos.empty()) throw RenderInputError("no photos: give --photos or a user data file");
    if (!input.data.song || input.data.song->empty())
        throw RenderInputError("no song: give --song");
    const std::string canvas = input.data.canvasMode.value_or("P");
    if (canvas != "P" && canvas != "S" && canvas != "L")
        throw RenderInputError("--canvas " + canvas + ": P, S or L");
    const VideoResolution resolution = ParseResolution(input.resolution);

    try {
        record->selectionAudioClip = stage::AudioDecoder::DecodeFile(*input.data.song);
    } catch (const std::exception& e) {
        throw RenderInputError("the song " + *input.data.song + ": " + e.what());
    }
    record->audioPath = *input.data.song;

    record->imagesPath.clear();
    record->selectedImagesSprites.clear();
    for (const std::string& path : photos) {
        stage::LoadedPhotoTexture photo = stage::PhotoTexture::Load(path);
        if (!photo.ok()) {
            std::fprintf(stderr, "pulsereel: photo %s: %s (left out)\n", path.c_str(),
                         photo.error.c_str());
            continue;
        }
        record->imagesPath.push_back(path);
        record->selectedImagesSprites.push_back(stage::Sprite::FromTexture(photo.texture));
    }
    if (record->selectedImagesSprites.empty())
        throw RenderInputError("none of the " + std::to_string(photos.size()) +
                               " photos could be loaded");

    if (!input.transition.empty())
        record->exportableTransition =
            LoadTemplate("--transition", "templates/transitions", input.transition);
    if (!input.particle.empty())
        record->exportableParticle =
            LoadTemplate("--particle", "templates/particles", input.particle);
    record->inputedText = input.text;
    record->slideCompleteDuration = input.length > 0 ? input.length : 0;
    record->motionEnabled = input.motion;
    record->SetRandomTransitionEnabled(input.random);
    record->lstOfRandomAnimation.clear();
    if (input.random) {
        const std::vector<std::string> names = BuiltInTransitions(contentFolder);
        for (std::size_t i = 0; i < record->selectedImagesSprites.size() && !names.empty(); ++i) {
            const std::string& name = names[i % names.size()];
            record->lstOfRandomAnimation.emplace_back(
                static_cast<int>(i), &LoadTemplate("--random", "templates/transitions", name));
        }
    }
    record->videoResolution = resolution;
    stage::SettingsStore& store = stage::SettingsStore::Main();
    store.SetInt(AppConstant::VIDEORESOLUTIONKEY, static_cast<int>(resolution) + 1);
    store.SetInt(AppConstant::WATERMARKKEY, input.watermark ? 1 : 0);
    projector->SetNewCanvasMode(canvas);
}

}  // namespace pulsereel
