/*
 * Builds simulated ads as ordinary UI objects under one lazily made canvas and tracks them by ad
 * id. Both show calls first clear whatever the id already shows, then build the new object and
 * record it in the map; both hide calls and that clearing go through the same removal. A
 * full-screen ad's entry also shares a flag with its close button, which lets removal silence the
 * button before the object is destroyed. The install function at the end gives two networks one
 * presenter, so their ads share the canvas and the map.
 */
#include "player/ad_presenter.h"

#include "engine/platform/ad_networks.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace pulsereel {

namespace {

constexpr stage::Color kBannerColour{1.0f, 0.84f, 0.31f, 1};  // a plain, obviously-an-ad yellow
constexpr stage::Color kCoverColour{0.06f, 0.06f, 0.08f, 0.96f};
constexpr stage::Color kCloseColour{0.3f, 0.3f, 0.34f, 1};
constexpr stage::Color kDarkText{0.1f, 0.1f, 0.1f, 1};

stage::RectTransform& Rect(stage::GameObject& object) {
    return *object.rectTransform();
}

// Anchors in opposite corners with a zero size delta make the object exactly as large as its
// parent, and keep it so when the parent is resized.
void Stretch(stage::GameObject& object) {
    stage::RectTransform& rect = Rect(object);
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    rect.SetAnchoredPosition({0, 0});
}

// The text takes no raycasts, so a tap on it reaches the graphic underneath. Without that the
// label of the close button would catch the taps meant for the button.
stage::Text& Label(stage::GameObject& parent, const std::string& name, const std::string& text,
                   int fontSize, stage::Color colour) {
    stage::GameObject& object = stage::GameObject::Create(name, parent, stage::TransformKind::Rect);
    Stretch(object);
    auto& label = object.AddComponent<stage::Text>();
    label.SetText(text);
    label.fontSize = fontSize;
    label.alignment = stage::TextAnchor::MiddleCenter;
    label.SetColor(colour);
    label.raycastTarget = false;
    return label;
}

}  // namespace

stage::GameObject& UiAdPresenter::Canvas() {
    // The handle is weak: it reads empty before the first ad and again after the canvas has been
    // destroyed, and in both cases a new canvas is built below.
    if (stage::GameObject* live = canvas_.Get()) return *live;
    stage::GameObject& object = stage::GameObject::Create(kCanvasName, stage::TransformKind::Rect);
    auto& canvas = object.AddComponent<stage::Canvas>();
    canvas.renderMode = stage::CanvasRenderMode::ScreenOverlay;
    canvas.canvasSortingOrder = kSortingOrder;
    canvas.scaleMode = stage::CanvasScaleMode::ScaleWithScreenSize;
    canvas.referenceResolution = {360, 640};
    canvas.matchWidthOrHeight = 0.5f;
    object.DontDestroyOnLoad();
    canvas_ = object;
    return object;
}

void UiAdPresenter::ShowBanner(std::uint64_t id, const std::string& label, stage::AdSize size,
                               stage::AdPosition position) {
    Remove(id);
    stage::GameObject& banner = stage::GameObject::Create("Banner " + std::to_string(id), Canvas(),
                                                          stage::TransformKind::Rect);
    stage::RectTransform& rect = Rect(banner);
    // Anchor and pivot share the same edge, so the strip lies wholly on screen: Bottom gives 0 and
    // it grows upwards, any other position gives 1 and it grows downwards.
    const float edge = position == stage::AdPosition::Bottom ? 0.0f : 1.0f;
    rect.SetAnchorMin({0.5f, edge});
    rect.SetAnchorMax({0.5f, edge});
    rect.SetPivot({0.5f, edge});
    rect.SetAnchoredPosition({0, 0});
    rect.SetSizeDelta({static_cast<float>(size.width), static_cast<float>(size.height)});
    banner.AddComponent<stage::Image>().SetColor(kBannerColour);
    // The font follows the height: a strip 50 high gets size 14, one 250 high gets 18.
    Label(banner, "Label", "Test Ad · " + label, size.height >= 100 ? 18 : 14, kDarkText);
    shown_[id] = {banner, nullptr};
}

void UiAdPresenter::HideBanner(std::uint64_t id) {
    Remove(id);
}

void UiAdPresenter::ShowFullScreen(std::uint64_t id, const std::string& label,
                                   std::function<void()> close) {
    Remove(id);
    stage::GameObject& cover = stage::GameObject::Create("FullScreen " + std::to_string(id),
                                                         Canvas(), stage::TransformKind::Rect);
    Stretch(cover);
    cover.AddComponent<stage::Image>().SetColor(
        kCoverColour);  // a raycast target: catches every tap
    Label(cover, "Heading", "Test Ad", 40, stage::Color::white());
    // The label fills the cover just as the heading does, so it is moved down 44 to keep the two
    // centred texts from overlapping.
    Rect(Label(cover, "Label", label, 18, {0.75f, 0.75f, 0.8f, 1}).gameObject())
        .SetAnchoredPosition({0, -44});

    stage::GameObject& closeObject =
        stage::GameObject::Create("Close", cover, stage::TransformKind::Rect);
    stage::RectTransform& rect = Rect(closeObject);
    rect.SetAnchorMin({1, 1});
    rect.SetAnchorMax({1, 1});
    rect.SetPivot({1, 1});
    rect.SetAnchoredPosition({-12, -12});
    rect.SetSizeDelta({72, 36});
    auto& background = closeObject.AddComponent<stage::Image>();
    background.SetColor(kCloseColour);
    auto& button = closeObject.AddComponent<stage::Button>();
    button.targetGraphic = background;
    // Shared between the click listener and the map entry, because the listener can still be
    // called after the entry is gone.
    auto open = std::make_shared<bool>(true);
    button.onClick.AddListener([open, close = std::move(close)](const stage::Argument&) {
        if (*open && close) close();
    });
    Label(closeObject, "Label", "Close", 16, stage::Color::white());
    shown_[id] = {cover, open};
}

void UiAdPresenter::HideFullScreen(std::uint64_t id) {
    Remove(id);
}

stage::GameObject* UiAdPresenter::Shown(std::uint64_t id) const {
    // Null covers two cases: the id has no entry, or its entry remains but the object has been
    // destroyed.
    auto found = shown_.find(id);
    return found == shown_.end() ? nullptr : found->second.object.Get();
}

// Does nothing for an unknown id, so hiding twice, or showing an id for the first time, is fine.
void UiAdPresenter::Remove(std::uint64_t id) {
    auto found = shown_.find(id);
    if (found == shown_.end()) return;
    // Copied before the erase, which invalidates the iterator. The entry is already gone when the
    // object is deactivated, so a nested call for this id finds nothing.
    ShownAd ad = found->second;
    shown_.erase(found);
    // The ad may be hidden from inside its own close control's click, so the object goes at
    // the end of the frame; it disappears and its close control stops answering at once.
    if (ad.open) *ad.open = false;
    if (stage::GameObject* live = ad.object.Get()) {
        live->SetActive(false);
        if (stage::Engine::Exists()) stage::Engine::Destroy(*live);
    }
}

SimulatedAds InstallSimulatedAds(stage::Engine& engine,
                                 const stage::SimulatedAdSettings& settings) {
    SimulatedAds ads;
    ads.presenter = std::make_shared<UiAdPresenter>();
    ads.google = std::make_shared<stage::SimulatedAdNetwork>(engine, "Google", settings);
    ads.facebook = std::make_shared<stage::SimulatedAdNetwork>(engine, "Facebook", settings);
    // Each network has its presenter before it is installed, so it cannot be asked for an ad with
    // nothing to draw it.
    ads.google->SetPresenter(ads.presenter);
    ads.facebook->SetPresenter(ads.presenter);
    auto& networks = engine.Service<stage::AdNetworks>();
    networks.Install("google", ads.google);
    networks.Install("facebook", ads.facebook);
    return ads;
}

}  // namespace pulsereel
