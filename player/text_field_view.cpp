/*
 * Builds, updates or removes a text panel in the window to match the state it is given. The first
 * open state creates the canvas, backdrop, card and labels and switches window text input on;
 * later open states just rewrite the text label. A closed state destroys the root object and
 * switches text input off. A set root_ is what marks the panel as built, so Show can be called
 * again for each change.
 */
#include "player/text_field_view.h"

#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "player/window.h"

namespace pulsereel {

namespace {

constexpr stage::Color kPanel{0x1C / 255.0f, 0x1C / 255.0f, 0x24 / 255.0f, 1};
constexpr stage::Color kText{0xF2 / 255.0f, 0xF2 / 255.0f, 0xF5 / 255.0f, 1};
constexpr stage::Color kSecondary{0xA0 / 255.0f, 0xA0 / 255.0f, 0xAE / 255.0f, 1};

stage::GameObject& Box(const char* name, stage::GameObject& parent, stage::Vector2 position,
                       stage::Vector2 size) {
    stage::GameObject& box = stage::GameObject::Create(name, parent, stage::TransformKind::Rect);
    // Dereferenced without a check because the object was just created with the Rect kind.
    stage::RectTransform& rect = *box.rectTransform();
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(size);
    return box;
}

stage::Text& Label(stage::GameObject& object, int size, stage::Color color) {
    auto& text = object.AddComponent<stage::Text>();
    text.fontSize = size;
    text.alignment = stage::TextAnchor::MiddleCenter;
    text.raycastTarget = false;
    text.SetColor(color);
    return text;
}

}  // namespace

void TextFieldView::Show(const TextScreenState& state) {
    if (!state.open) {
        // The check lets a closed state arrive when no panel was built.
        if (stage::GameObject* root = root_.Get()) stage::Engine::Destroy(*root);
        root_.Reset();
        SetWindowTextInput(false);
        return;
    }
    if (!root_) {
        stage::GameObject& root =
            stage::GameObject::Create("Host Text Screen", stage::TransformKind::Rect);
        auto& canvas = root.AddComponent<stage::Canvas>();
        canvas.scaleMode = stage::CanvasScaleMode::ScaleWithScreenSize;
        canvas.referenceResolution = {1080, 1920};
        canvas.canvasSortingOrder = 100;
        // Far larger than the 1080x1920 reference, to reach past the screen edges on other shapes.
        // Unlike the card and labels, it does not opt out of raycasts.
        stage::GameObject& dim = Box("Dim", root, {0, 0}, {4000, 4000});
        dim.AddComponent<stage::Image>().SetColor({0, 0, 0, 0.6f});
        stage::GameObject& card = Box("Field", root, {0, 200}, {960, 360});
        auto& panel = card.AddComponent<stage::Image>();
        panel.SetColor(kPanel);
        panel.raycastTarget = false;
        Label(Box("Title", card, {0, 120}, {880, 64}), 40, kText).SetText("Edit the text");
        label_ = Label(Box("Text", card, {0, 10}, {880, 120}), 48, kText);
        Label(Box("Hint", card, {0, -120}, {880, 48}), 26, kSecondary)
            .SetText("Enter to apply, Esc to cancel, Ctrl+V to paste");
        root_ = root;
        SetWindowTextInput(true);
    }
    if (stage::Text* text = label_.Get()) {
        // The caret stands at the end: text "Hel" with composition "lo" shows as "Hel[lo]|".
        std::string shown = state.text;
        if (!state.composition.empty()) shown += "[" + state.composition + "]";
        text->SetText(shown + "|");
    }
}

}  // namespace pulsereel
