// The mechanism both catalogue rows share: making a button from a template into a row, the
// web catalogue intake, the selection mark, the red flash of a button whose bundle file is
// missing, and the load of a named template from a content bundle file.
//
// The particle catalogue (ParticleManager) and the transition catalogue (TransactionManager)
// differ only in their texts, their rows and what a loaded template is handed to; everything
// here is theirs in common. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/bundle.h"
#include "engine/content/template.h"
#include "engine/core/stage.h"
#include "engine/render/sprite.h"
#include "src/shared/shared_records.h"
#include "src/shared/view_records.h"

// One button of the built-in row.
struct BuiltInEntry {
    int id = 0;
    stage::Ref<stage::Template> prefab;
    stage::Ref<ThemeButtons> button;
};

// One button of a web catalogue. Its thumbnail belongs to the button (LazyThumbnail).
struct WebEntry {
    int id = 0;
    WebBundle record;
    stage::Ref<ThemeButtons> button;
};

namespace catalogue {

// A button made from `buttonTemplate` as the last child of `row`, at local position zero and
// scale one. Throws when the template or the row is gone, or the template's root has no
// ThemeButtons.
ThemeButtons& MakeButton(const stage::Ref<stage::Template>& buttonTemplate,
                         const stage::Ref<stage::GameObject>& row);

void SetLabel(ThemeButtons& button, const std::string& label);

// Unmarks the previously selected button (if it still exists) and marks `chosen`:
// `onOff[0]` is the selected border, `onOff[1]` the unselected one.
void MoveSelectionMark(stage::Ref<ThemeButtons>& selected,
                       const std::vector<stage::Ref<stage::Sprite>>& onOff, ThemeButtons& chosen);

// The texts one catalogue logs while taking in a web catalogue.
struct WebIntakeTexts {
    const char* received;  // followed by the catalogue text
    const char* removing;  // followed by the id of a replaced button
};

// Takes in a web catalogue: one button per entry, each moved to position 1 of the row, an
// entry with an id already shown replacing the old button. Text that is not a catalogue is
// logged and changes nothing; so is one over the size limit, and entries, names and paths
// past theirs are dropped or cut with a log line (web_catalogue_limits.h). Thumbnails load
// when their buttons come into view; an entry whose thumbnail is missing or does not decode
// keeps its button, label and click without an icon (logged).
void TakeInWebCatalogue(const std::string& json, const WebIntakeTexts& texts,
                        std::vector<WebEntry>& entries,
                        const stage::Ref<stage::Template>& buttonTemplate,
                        const stage::Ref<stage::GameObject>& row,
                        const std::function<void(WebEntry&)>& bindClick);

// The template a web entry names: Prefab_Name, or the bundle file's name without extension.
std::string TemplateNameOf(const WebBundle& record);

// Asks for the editor's cover over the preview to be shown or hidden.
void SetPreviewCover(bool shown);

// A choice made while the preview is paused (time scale 0) sets the game running again, takes
// the replay panel away and restarts the show, so that the new effect is seen playing.
void ResumePausedPreview();

// Turns the icon red and back to white over 0.2 s each, whatever the time scale.
void FlashMissingFile(ThemeButtons& button);

// What a bundle load ended with. `prefab` is set on success; `error` says why otherwise.
struct BundleLoad {
    stage::Ref<stage::Bundle> bundle;
    stage::Ref<stage::Template> prefab;
    std::string error;
    bool superseded = false;
};

// Opens `file` and loads its template `name` into `out`, checking `superseded` after each
// wait: a superseded load stops there. Never throws for a bad file: the reason goes to
// `out.error`.
stage::Task LoadTemplateFromBundle(std::string file, std::string name,
                                   std::function<bool()> superseded, BundleLoad& out);

// Unloads `bundle` with what was made from it, unless it is gone or is `keep`.
void UnloadUnless(const stage::Ref<stage::Bundle>& bundle, const stage::Ref<stage::Bundle>& keep);

}  // namespace catalogue
