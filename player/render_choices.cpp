/*
 * Applies a RenderInput to the running editor through its own controls and host messages, then
 * presses export as a separate step. Values not given leave the editor's state alone, except that
 * a resolution is always chosen. An unusable length comes back as text, while a missing control or
 * export button becomes a RenderInputError.
 */
#include "player/render_choices.h"

#include <cmath>
#include <cstdio>

#include "engine/ui/pointer_event.h"
#include "src/editor/slider_drag.h"
#include "src/editor/ui_manager.h"
#include "src/export/editor_export.h"
#include "src/export/export_controller.h"

namespace pulsereel {

namespace {

// %g drops trailing zeros, so messages show 2 and 7.5, not 2.000000 and 7.500000.
std::string Seconds(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// The duration slider runs from two seconds a photo up to its scene-set maximum.
std::string ChooseLength(UIManager& editor, float length) {
    stage::Slider& slider = *editor.durationSlider;
    const std::size_t photos = ExportController::instance->imagesPath.size();
    if (length < slider.minValue() || length > slider.maxValue())
        return "--length " + Seconds(length) + ": the editor's duration runs from " +
               Seconds(slider.minValue()) + " to " + Seconds(slider.maxValue()) + " s for " +
               std::to_string(photos) + (photos == 1 ? " photo" : " photos");
    slider.SetValue(length);
    // Letting the slider go restarts the preview with the new length.
    if (SliderDrag* drag = slider.gameObject().GetComponent<SliderDrag>()) {
        stage::PointerEventData release;
        drag->OnPointerUp(release);
    }
    return {};
}

// Returns at the first fault, before the export dialog opens. Text and motion messages have been
// sent by then.
std::string MakeChoices(const RenderInput& input, HostSimulator& host) {
    UIManager& editor = *UIManager::instance;
    if (input.text) host.SendHostMessage("UIManager", "ChangeText", *input.text);
    // An optional without a value does not equal false, so this runs only for an explicit "off";
    // the watermark test below works alike.
    if (input.motion == false) host.SendHostMessage("UIManager", "DisableMotionEffect");
    if (input.random) editor.randomToggle->SetIsOn(*input.random);
    if (input.length > 0)
        if (std::string fault = ChooseLength(editor, input.length); !fault.empty()) return fault;

    editor.ShowResolutionDialog();
    // Anything other than SD or HD selects full HD.
    const stage::Ref<stage::Toggle>& chosen = input.resolution == "SD"   ? editor.sdToggle
                                              : input.resolution == "HD" ? editor.hdToggle
                                                                         : editor.fhdToggle;
    chosen->SetIsOn(true);
    if (input.watermark == false) editor.RemoveWatermark();
    return {};
}

}  // namespace

std::string MakeEditorChoices(const RenderInput& input, HostSimulator& host) {
    try {
        return MakeChoices(input, host);
    } catch (const stage::MissingReference& e) {
        throw RenderInputError(std::string("the editor lacks a control: ") + e.what());
    }
}

void PressExport() {
    // Get gives a plain pointer to test, so a missing button is reported and not dereferenced.
    EditorExport* exporter = EditorExport::instance.Get();
    if (!exporter) throw RenderInputError("the editor scene has no export button (EditorExport)");
    exporter->Export();
}

}  // namespace pulsereel
