#include "src/catalogue/record_intake.h"

#include <filesystem>

#include "engine/core/log_excerpt.h"
#include "engine/platform/application.h"
#include "engine/store/settings_store.h"
#include "src/shared/app_constant.h"
#include "src/shared/utility.h"

namespace {

// splitmix64: a small, well-known generator whose sequence is the same on every platform
// and standard library, so a seed names one plan everywhere.
std::uint64_t NextRandom(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

stage::Ref<stage::Template> FromBundle(PreparedExport& prepared, const ThemeChoice& theme,
                                       const std::string& field) {
    stage::Ref<stage::Bundle> bundle;
    try {
        bundle = stage::Bundle::Open(theme.bundle);
    } catch (const std::exception& e) {
        throw RecordIntakeError(field + ".bundle: " + e.what());
    }
    prepared.bundles.push_back(bundle);
    // Bundles made for the device name the device's shaders; the desktop maps them.
    if (!stage::Application::isAndroid()) Utility::ReShaderMapping(*bundle);
    const std::string name =
        theme.name.empty() ? std::filesystem::path(theme.bundle).stem().string() : theme.name;
    stage::Ref<stage::Template> prefab;
    try {
        prefab = bundle->LoadTemplate(name);
    } catch (const std::exception& e) {
        throw RecordIntakeError(field + ": " + e.what());
    }
    if (!prefab)
        throw RecordIntakeError(field + ": " + stage::LogExcerpt(theme.bundle) +
                                " has no template '" + stage::LogExcerpt(name) + "'");
    return prefab;
}

// A built-in template, kept loaded for the render.
stage::Ref<stage::Template> Held(PreparedExport& prepared,
                                 const std::shared_ptr<stage::Template>& prefab) {
    prepared.held.push_back(prefab);
    return stage::Ref<stage::Template>(*prefab);
}

stage::Ref<stage::Template> Resolve(PreparedExport& prepared, const ThemeChoice& theme,
                                    const std::string& field, const BuiltInCatalogue& catalogue,
                                    const std::vector<BuiltInCatalogue::Entry>& entries) {
    switch (theme.kind) {
        case ThemeChoice::Kind::None:
            return {};
        case ThemeChoice::Kind::Id:
            for (const auto& entry : entries)
                if (entry.id == theme.id) return Held(prepared, catalogue.TemplateOf(entry));
            throw RecordIntakeError(field + ".id: no built-in " + field + " has the id " +
                                    std::to_string(theme.id));
        case ThemeChoice::Kind::Name:
            for (const auto& entry : entries)
                if (entry.name == theme.name) return Held(prepared, catalogue.TemplateOf(entry));
            throw RecordIntakeError(field + ".name: no built-in " + field + " is named '" +
                                    stage::LogExcerpt(theme.name) + "'");
        case ThemeChoice::Kind::Bundle:
            return FromBundle(prepared, theme, field);
    }
    return {};
}

}  // namespace

std::vector<int> DrawRandomPlan(std::uint64_t seed, std::size_t changes, std::size_t count) {
    std::vector<int> plan;
    std::uint64_t state = seed;
    for (std::size_t change = 0; change < changes; ++change) {
        const std::uint64_t span = count > 2 ? count - 1 : 1;
        plan.push_back(1 + static_cast<int>(NextRandom(state) % span));
    }
    return plan;
}

void ResolveThemes(PreparedExport& prepared, const BuiltInCatalogue& catalogue,
                   std::size_t loadedPhotos) {
    const ExportRecord& record = prepared.record;
    prepared.transition =
        Resolve(prepared, record.transition, "transition", catalogue, catalogue.transitions());
    prepared.particle =
        Resolve(prepared, record.particle, "particle", catalogue, catalogue.particles());
    prepared.randomPlan.clear();
    if (!record.random) return;
    const std::size_t changes = loadedPhotos > 0 ? loadedPhotos - 1 : 0;
    std::vector<int> plan = record.randomPlan;
    if (plan.empty()) plan = DrawRandomPlan(record.seed, changes, catalogue.transitions().size());
    // Photos that did not load shorten a plan made for all of them.
    if (plan.size() > changes) plan.resize(changes);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const BuiltInCatalogue::Entry* entry = catalogue.Transition(plan[i]);
        if (!entry)
            throw RecordIntakeError("randomPlan[" + std::to_string(i) +
                                    "]: no built-in transition has the id " +
                                    std::to_string(plan[i]));
        prepared.randomPlan.emplace_back(entry->id, Held(prepared, catalogue.TemplateOf(*entry)));
    }
}

void ApplyToExportController(const PreparedExport& prepared, ExportController& controller) {
    const ExportRecord& record = prepared.record;
    controller.currentCanvasMode = record.canvas;
    controller.videoResolution = record.resolution;
    controller.motionEnabled = record.motion;
    controller.motionType = record.motionType;
    controller.motionSpeed = record.motionSpeed;
    controller.beatEnabled = record.beat;
    controller.imagesPath = record.photos;
    controller.selectedImagesSprites = prepared.photos;
    controller.selectionAudioClip = prepared.song;
    controller.audioPath = record.song;
    controller.beatValueChosen = record.beatStrength.has_value();
    controller.beatValue = record.beatStrength.value_or(0);
    controller.simulationValueChosen = record.particleAmount.has_value();
    if (record.particleAmount) controller.simulationValue = *record.particleAmount;
    controller.exportableTransition = prepared.transition;
    controller.exportableParticle = prepared.particle;
    controller.slideCompleteDuration = record.length;
    controller.inputedText = record.text;
    controller.SetRandomTransitionEnabled(record.random);
    controller.lstOfRandomAnimation = prepared.randomPlan;
    controller.seed = record.seed;
    controller.cutMode = record.cuts;
    controller.songAnalysis = prepared.songAnalysis;
    controller.songStart = record.songStart;
    controller.fadeOutSeconds = record.fadeOut;
    stage::SettingsStore::Main().SetInt(AppConstant::WATERMARKKEY, record.watermark ? 1 : 0);
}
