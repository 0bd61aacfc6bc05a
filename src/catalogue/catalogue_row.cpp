/*
 * Fills the catalogue rows with buttons and fetches the template behind a web button. Catalogue
 * text passes a refusal check, a parse and a bounding step before any button is made, and each web
 * button gets a component that loads its picture later. Bundle loading is a coroutine that reports
 * through a BundleLoad owned by the caller and asks between its steps whether a newer choice has
 * overtaken it. Entry lists, the selected button and the bundles are passed in by the callers, so
 * no state is kept here.
 */
#include "src/catalogue/catalogue_row.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "engine/anim/tweens.h"
#include "src/catalogue/catalogue_events.h"
#include "src/catalogue/lazy_thumbnail.h"
#include "src/catalogue/web_catalogue_limits.h"
#include "src/shared/logger_helper.h"
#include "src/shared/utility.h"
#include "src/slideshow/transition_manager_optimized.h"

namespace catalogue {

ThemeButtons& MakeButton(const stage::Ref<stage::Template>& buttonTemplate,
                         const stage::Ref<stage::GameObject>& row) {
    stage::GameObject& made = buttonTemplate->Instantiate(&*row);
    made.transform().SetLocalPosition({0, 0, 0});
    made.transform().SetLocalScale({1, 1, 1});
    ThemeButtons* view = made.GetComponent<ThemeButtons>();
    if (!view) {
        // The new object is already a child of the row, so it is destroyed before the throw;
        // otherwise an unusable button would stay in the row.
        stage::Engine::Destroy(made);
        throw std::runtime_error("the button template '" + buttonTemplate->name() +
                                 "' has no ThemeButtons on its root");
    }
    return *view;
}

void SetLabel(ThemeButtons& button, const std::string& label) {
    if (stage::Text* text = button.themeName.Get()) text->SetText(label);
}

// Unmarking comes before marking, so choosing the button that is already selected leaves it with
// the selected border. A missing sprite in `onOff` makes at() throw std::out_of_range.
void MoveSelectionMark(stage::Ref<ThemeButtons>& selected,
                       const std::vector<stage::Ref<stage::Sprite>>& onOff, ThemeButtons& chosen) {
    if (ThemeButtons* previous = selected.Get()) {
        if (stage::Image* border = previous->borderImage.Get()) border->SetSprite(onOff.at(1));
    }
    selected = chosen;
    if (stage::Image* border = chosen.borderImage.Get()) border->SetSprite(onOff.at(0));
}

void TakeInWebCatalogue(const std::string& json, const WebIntakeTexts& texts,
                        std::vector<WebEntry>& entries,
                        const stage::Ref<stage::Template>& buttonTemplate,
                        const stage::Ref<stage::GameObject>& row,
                        const std::function<void(WebEntry&)>& bindClick) {
    if (json.empty()) return;
    if (std::string refusal = RefusalOfCatalogueText(json); !refusal.empty()) {
        LoggerHelper::Print(refusal);
        return;
    }
    LoggerHelper::Print(texts.received + json);
    std::vector<WebBundle> records;
    try {
        records = ReadWebCatalogue(json);
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("The web catalogue is not a list of entries: ") + e.what());
        return;
    }
    // This bounds one catalogue by itself; the check inside the loop bounds the row, which also
    // keeps the entries of earlier catalogues.
    BoundWebCatalogue(records, kMaxWebEntries,
                      [](const std::string& what) { LoggerHelper::Print(what); });
    std::size_t full = 0;  // entries left out because the row already holds the most it may
    for (WebBundle& record : records) {
        // The search runs over the live list, so an id repeated within one catalogue replaces too,
        // and the later record wins.
        auto same = std::find_if(entries.begin(), entries.end(),
                                 [&](const WebEntry& entry) { return entry.id == record.Id; });
        // Only a new id is turned away: a replacement does not lengthen the list, so it is still
        // taken when the row is full.
        if (same == entries.end() && entries.size() >= kMaxWebEntries) {
            ++full;
            continue;
        }
        if (same != entries.end()) {
            LoggerHelper::Print(texts.removing + std::to_string(record.Id));
            if (ThemeButtons* old = same->button.Get()) stage::Engine::Destroy(old->gameObject());
            entries.erase(same);
        }
        // Caught per entry, so one that fails is logged and the rest of the catalogue still gets
        // its buttons.
        try {
            ThemeButtons& button = MakeButton(buttonTemplate, row);
            SetLabel(button, record.Name);
            button.gameObject().SetName(record.Name);
            // The thumbnail comes when the button comes into view.
            auto& thumbnail = button.gameObject().AddComponent<LazyThumbnail>();
            thumbnail.path = record.ThumbnailPath;
            thumbnail.label = record.Name;
            thumbnail.icon = button.icon;
            entries.push_back(WebEntry{record.Id, record, button});
            // The reference points into a vector that later entries can reallocate, so `bindClick`
            // must copy whatever its listener needs.
            bindClick(entries.back());
            // Each new button goes in front of the one before it: a row of x, y that takes in A
            // and then B reads x, B, A, y.
            button.gameObject().SetSiblingIndex(1);
        } catch (const std::exception& e) {
            LoggerHelper::Print("Found an error on web entry " + std::to_string(record.Id) + ": " +
                                e.what());
        }
    }
    if (full > 0)
        LoggerHelper::Print("The row holds the most web entries it may (" +
                            std::to_string(kMaxWebEntries) + "); " + std::to_string(full) +
                            " more are left out");
}

std::string TemplateNameOf(const WebBundle& record) {
    if (!record.Prefab_Name.empty()) return record.Prefab_Name;
    // stem() drops only the last extension: "fx/snow.v2.bundle" gives "snow.v2".
    return std::filesystem::path(record.BundlePath).stem().string();
}

void SetPreviewCover(bool shown) {
    events->previewCoverWanted.Invoke(shown);
}

void ResumePausedPreview() {
    if (stage::Time::timeScale() != 0) return;
    Utility::SetTimeScaleTo1();
    events->replayDismissed.Invoke();
    if (TransitionManagerOptimized* player = TransitionManagerOptimized::instance.Get()) {
        LoggerHelper::Print("Audio has been loaded now again playing Slideshow existing instance");
        player->StartAnimation();
    }
}

void FlashMissingFile(ThemeButtons& button) {
    stage::Image* icon = button.icon.Get();
    if (!icon) return;
    // The button can be replaced during the first fade, so the second one finds the image again
    // through this reference.
    stage::Ref<stage::Image> target(icon);
    stage::Tweens::ColorOf(*icon, stage::Color{1, 0, 0, 1}, 0.2f)
        .SetIgnoreTimeScale()
        .OnComplete([target] {
            if (stage::Image* image = target.Get())
                stage::Tweens::ColorOf(*image, stage::Color::white(), 0.2f).SetIgnoreTimeScale();
        });
}

// `out` is written after suspensions, so it must outlive the task; a caller that awaits the task
// from its own coroutine can keep it as a local.
stage::Task LoadTemplateFromBundle(std::string file, std::string name,
                                   std::function<bool()> superseded, BundleLoad& out) {
    auto opening = stage::Bundle::OpenAsync(file);
    co_await opening;
    if (opening.failed()) {
        out.error = opening.error();
        co_return;
    }
    // Stored before the superseded check, so that a caller whose load went stale still has the
    // bundle to unload.
    out.bundle = opening.result();
    if (superseded()) {
        out.superseded = true;
        co_return;
    }
    stage::Bundle* bundle = out.bundle.Get();
    if (!bundle) {
        out.error = file + ": the bundle was unloaded while it opened";
        co_return;
    }
    auto loading = bundle->LoadTemplateAsync(name);
    co_await loading;
    if (superseded()) {
        out.superseded = true;
        co_return;
    }
    if (loading.failed()) {
        out.error = loading.error();
        co_return;
    }
    out.prefab = loading.result();
    if (!out.prefab) out.error = file + ": template '" + name + "' was unloaded while it loaded";
}

void UnloadUnless(const stage::Ref<stage::Bundle>& bundle, const stage::Ref<stage::Bundle>& keep) {
    stage::Bundle* open = bundle.Get();
    // Opening the bundle already in use can yield the same one again; unloading it would take the
    // effect being shown with it.
    if (!open || bundle == keep) return;
    open->Unload(true);
}

}  // namespace catalogue
