/*
 * Queues raw pointer, scroll and key input and turns it into handler calls once per frame, in the
 * engine's input phase. Key events update the held, down and up tables that Input reads. Pointer
 * events raycast through the on-screen canvases and then travel up the parents to an object that
 * handles them. Each pointer keeps its own state from press through drag to release, and that
 * state decides who gets the drag, release and click calls. Hit testing repeats the canvas sizing,
 * draw order and nesting rules of drawing, so a change to either side must be matched in the
 * other.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_mask.h"

namespace stage {

// A new KeyCode needs its own case here, otherwise its name comes out as "?".
std::string_view KeyCodeName(KeyCode key) {
    switch (key) {
        case KeyCode::Escape:
            return "Escape";
        case KeyCode::Return:
            return "Return";
        case KeyCode::Space:
            return "Space";
        case KeyCode::Backspace:
            return "Backspace";
        case KeyCode::Tab:
            return "Tab";
        case KeyCode::LeftArrow:
            return "LeftArrow";
        case KeyCode::RightArrow:
            return "RightArrow";
        case KeyCode::UpArrow:
            return "UpArrow";
        case KeyCode::DownArrow:
            return "DownArrow";
        case KeyCode::F12:
            return "F12";
    }
    return "?";
}

bool Input::GetKeyDown(KeyCode key) {
    // Find returns null when no engine runs, so polling keys is then simply false.
    EventSystem* events = EventSystem::Find();
    return events && events->GetKeyDown(key);
}

bool Input::GetKey(KeyCode key) {
    EventSystem* events = EventSystem::Find();
    return events && events->GetKey(key);
}

bool Input::GetKeyUp(KeyCode key) {
    EventSystem* events = EventSystem::Find();
    return events && events->GetKeyUp(key);
}

namespace {

bool Receives(const Component& component) {
    return component.enabled() && component.gameObject().activeInHierarchy();
}

// The first object from `start` up through its parents with an enabled component of kind H.
template <class H>
GameObject* HandlerObject(GameObject* start) {
    // An object whose handler is disabled is passed over and the search goes on upward. A hit on
    // an icon inside a button thus ends at the button's object.
    for (GameObject* object = start; object; object = object->parent()) {
        for (auto& component : object->components())
            if (dynamic_cast<H*>(component.get()) && Receives(*component)) return object;
    }
    return nullptr;
}

// Calls `send` on every enabled component of kind H on `object`. A handler may destroy or
// rebuild the object, so the components are held by weak handles while the calls run.
template <class H, class Send>
void Execute(GameObject* object, std::string_view what, Send send) {
    if (!object) return;
    // The list is fixed before the first call, so handlers added to the object during the calls
    // don't get this event.
    std::vector<Ref<Component>> targets;
    for (auto& component : object->components())
        if (dynamic_cast<H*>(component.get())) targets.emplace_back(component.get());
    for (auto& target : targets) {
        Component* component = target.Get();
        // Checked again right before each call, because an earlier handler may have destroyed or
        // disabled this one or deactivated its object.
        if (!component || !Receives(*component)) continue;
        Engine::Guard(*component, what, [&] { send(*dynamic_cast<H*>(component)); });
    }
}

// Appends in drawing order, parents before children and siblings in order, so the last entry is
// the topmost. Returning early drops the object's whole subtree.
void CollectHits(GameObject& object, const Vector3& world, bool isRoot,
                 std::vector<GameObject*>& hits) {
    if (!object.activeSelf()) return;
    // A nested canvas is hit tested on its own, like it is drawn on its own.
    if (!isRoot && object.GetComponent<Canvas>()) return;
    // An enabled group that doesn't block raycasts lets the pointer through everything below it,
    // whatever nested groups say.
    if (auto* group = object.GetComponent<CanvasGroup>();
        group && group->enabled() && !group->blocksRaycasts)
        return;
    RectTransform* rect = object.rectTransform();
    if (!rect) return;
    // The point is converted into each object's own space, so rotated and scaled rects are tested
    // exactly, with no bounding box.
    Vector3 local3 = object.transform().InverseTransformPoint(world);
    Vector2 local{local3.x, local3.y};
    auto* rectMask = object.GetComponent<RectMask>();
    auto* mask = object.GetComponent<Mask>();
    bool clips = (rectMask && rectMask->enabled()) || (mask && mask->enabled());
    // Outside a clipping rect neither the object nor its descendants can be hit, even where a
    // child's own rect extends further. A Mask clips here by its rectangle, not by the shape of
    // its graphic.
    if (clips && !rect->rect().Contains(local)) return;
    if (auto* graphic = object.GetComponent<Graphic>();
        graphic && graphic->enabled() && graphic->raycastTarget && graphic->rect().Contains(local))
        hits.push_back(&object);
    for (GameObject* child : object.children()) CollectHits(*child, world, false, hits);
}

// A camera canvas without a camera counts as on screen, matching the overlay fallback in
// Canvas::space. One whose camera renders into a texture does not, since screen positions don't
// map to it.
bool DrawsOnScreen(const Canvas& canvas) {
    if (canvas.renderMode == CanvasRenderMode::WorldSpace) return false;
    if (canvas.renderMode == CanvasRenderMode::ScreenCamera) {
        if (Camera* camera = canvas.worldCamera.Get())
            return !camera->targetTexture() && camera->isActiveAndEnabled();
    }
    return true;
}

}  // namespace

EventSystem::EventSystem(Engine& engine) : engine_(engine) {
    // The handler captures this, so the destructor must remove it before the object goes away.
    handler_ = engine_.AddPhaseHandler(FramePhase::Input, "input", [this] { Process(); });
}

EventSystem::~EventSystem() {
    engine_.RemovePhaseHandler(handler_);
}

EventSystem& EventSystem::Current() {
    return Engine::Current().Service<EventSystem>();
}

EventSystem* EventSystem::Find() {
    return Engine::Exists() ? Engine::Current().FindService<EventSystem>() : nullptr;
}

void EventSystem::PointerDown(int pointerId, Vector2 screen) {
    // The key is only a filler in pointer and scroll entries; Handle reads it for the two key
    // kinds alone.
    queue_.push_back({InputKind::Down, pointerId, screen, {}, KeyCode::Escape});
}

void EventSystem::PointerMove(int pointerId, Vector2 screen) {
    queue_.push_back({InputKind::Move, pointerId, screen, {}, KeyCode::Escape});
}

void EventSystem::PointerUp(int pointerId, Vector2 screen) {
    queue_.push_back({InputKind::Up, pointerId, screen, {}, KeyCode::Escape});
}

void EventSystem::Scroll(Vector2 screen, Vector2 notches) {
    queue_.push_back({InputKind::Scroll, 0, screen, notches, KeyCode::Escape});
}

void EventSystem::KeyDown(KeyCode key) {
    queue_.push_back({InputKind::KeyDown, 0, {}, {}, key});
}

void EventSystem::KeyUp(KeyCode key) {
    queue_.push_back({InputKind::KeyUp, 0, {}, {}, key});
}

void EventSystem::SetScreenSize(int width, int height) {
    screenWidth_ = std::max(0, width);
    screenHeight_ = std::max(0, height);
}

// A size set through SetScreenSize wins over the renderer's. With neither available the result is
// zero, which the conversions below treat as failure.
Vector2 EventSystem::screenSize() const {
    if (screenWidth_ > 0 && screenHeight_ > 0)
        return {static_cast<float>(screenWidth_), static_cast<float>(screenHeight_)};
    if (RenderSystem* render = engine_.FindService<RenderSystem>(); render && render->isStarted())
        return {static_cast<float>(render->screenWidth()),
                static_cast<float>(render->screenHeight())};
    return {};
}

void EventSystem::Process() {
    // The down and up flags last from one input phase to the next, so they are cleared even when
    // no input is waiting.
    downThisFrame_.fill(false);
    upThisFrame_.fill(false);
    // Handlers may feed more input (a script); that waits for the next frame.
    std::deque<QueuedInput> pending;
    // Taking the whole queue also keeps the loop valid: a handler that pushes input changes
    // queue_, not the container being walked.
    pending.swap(queue_);
    for (const QueuedInput& input : pending) Handle(input);
}

void EventSystem::Handle(const QueuedInput& input) {
    switch (input.kind) {
        case InputKind::KeyDown:
            // Repeated KeyDown events for a held key don't count as new presses. A press and
            // release in the same batch set both flags and leave the key not held, so a quick tap
            // isn't missed.
            if (!held_[Index(input.key)]) downThisFrame_[Index(input.key)] = true;
            held_[Index(input.key)] = true;
            return;
        case InputKind::KeyUp:
            if (held_[Index(input.key)]) upThisFrame_[Index(input.key)] = true;
            held_[Index(input.key)] = false;
            return;
        case InputKind::Scroll:
            HandleScroll(input.position, input.scroll);
            return;
        case InputKind::Down:
            HandleDown(pointers_[input.pointerId], input.position);
            return;
        case InputKind::Move:
            HandleMove(pointers_[input.pointerId], input.position);
            return;
        case InputKind::Up:
            HandleUp(pointers_[input.pointerId], input.position);
            return;
    }
}

void EventSystem::HandleDown(PointerState& pointer, Vector2 position) {
    // Finishes the earlier press at its last known position, so its handlers still get their
    // release before the new press starts.
    if (pointer.pressed) HandleUp(pointer, pointer.lastPosition);  // a lost release
    PointerEventData& data = pointer.data;
    int id = data.pointerId;
    // Starts from blank data, so drag and click state from the previous press can't leak into this
    // one.
    data = PointerEventData{};
    data.pointerId = id;
    data.position = data.pressPosition = position;
    pointer.lastPosition = position;
    pointer.pressed = true;

    GameObject* hit = Raycast(position);
    data.hitObject = hit;
    GameObject* press = HandlerObject<PointerDownHandler>(hit);
    // With no press handler on the way up, a click handler's object is taken, so that the release
    // can still be matched to it. The down call below then finds nothing to run.
    if (!press) press = HandlerObject<PointerClickHandler>(hit);
    data.pressObject = press;
    // Searched separately from the press object: a button inside a scrolling list can take the
    // press while the list takes the drag.
    data.dragObject = HandlerObject<DragHandler>(hit);
    data.eligibleForClick = true;

    double now = engine_.time().unscaledTime;
    // The time is measured from the previous press, not the first of the series. Quick presses on
    // one object count 1, 2, 3, and a pause or another object starts again at 1.
    if (press && pointer.lastClickObject == press &&
        now - pointer.lastClickTime < multiClickInterval) {
        data.clickCount = pointer.lastClickCount + 1;
    } else {
        data.clickCount = 1;
    }
    data.clickTime = now;
    pointer.lastClickObject = press;
    pointer.lastClickTime = now;
    pointer.lastClickCount = data.clickCount;

    Execute<PointerDownHandler>(press, "OnPointerDown",
                                [&](PointerDownHandler& h) { h.OnPointerDown(data); });
}

// Handlers may destroy the object they run on, its parents or the whole scene. Between
// handler calls the objects are therefore held by handles and resolved again, never by
// pointers; an object gone by then simply gets no further events.

void EventSystem::HandleMove(PointerState& pointer, Vector2 position) {
    PointerEventData& data = pointer.data;
    // Computed before lastPosition is overwritten, otherwise the delta would be zero.
    data.delta = position - pointer.lastPosition;
    data.position = position;
    pointer.lastPosition = position;
    // A pointer that isn't pressed only has its position and delta recorded; no handler is called.
    if (!pointer.pressed) return;
    const Ref<GameObject> drag = data.dragObject;
    if (!drag) return;
    // Measured from the press position, so many small moves add up. With a threshold of 10, moves
    // of 6 and 6 in one direction start the drag on the second.
    if (!data.dragging && (position - data.pressPosition).Length() >= dragThreshold) {
        data.dragging = true;
        Execute<BeginDragHandler>(drag.Get(), "OnBeginDrag",
                                  [&](BeginDragHandler& h) { h.OnBeginDrag(data); });
        // Another object took the pointer over: the press ends without a click.
        if (const Ref<GameObject> press = data.pressObject; press && press.id() != drag.id()) {
            Execute<PointerUpHandler>(press.Get(), "OnPointerUp",
                                      [&](PointerUpHandler& h) { h.OnPointerUp(data); });
            // Cleared so that HandleUp doesn't send a second OnPointerUp. When press and drag are
            // the same object this branch is skipped and a click stays possible.
            data.pressObject.Reset();
            data.eligibleForClick = false;
        }
    }
    // The move that starts a drag also delivers the first OnDrag. The target is read again because
    // the handlers above may have destroyed it.
    if (data.dragging)
        if (GameObject* target = data.dragObject.Get())
            Execute<DragHandler>(target, "OnDrag", [&](DragHandler& h) { h.OnDrag(data); });
}

void EventSystem::HandleUp(PointerState& pointer, Vector2 position) {
    if (!pointer.pressed) return;
    // A release at a new position is played as a move first. A press at 0 and release at 50 with
    // no move between can still start a drag, and so lose its click if another object takes over.
    if (position != pointer.lastPosition) HandleMove(pointer, position);
    PointerEventData& data = pointer.data;
    data.position = position;
    // Cleared before the handlers run, so the pointer already counts as released while they do.
    pointer.pressed = false;
    const Ref<GameObject> hit = Raycast(position);
    data.hitObject = hit;
    const Ref<GameObject> press = data.pressObject;
    Execute<PointerUpHandler>(press.Get(), "OnPointerUp",
                              [&](PointerUpHandler& h) { h.OnPointerUp(data); });
    // The release handlers ran: the pressed object or what lies under the pointer may be gone.
    if (GameObject* pressed = press.Get(); pressed && data.eligibleForClick &&
                                           HandlerObject<PointerClickHandler>(hit.Get()) == pressed)
        Execute<PointerClickHandler>(pressed, "OnPointerClick",
                                     [&](PointerClickHandler& h) { h.OnPointerClick(data); });
    // Comes last, so a drag ends after the release and any click. The objects are dropped only
    // afterwards, so these handlers can still read them from the data.
    if (data.dragging)
        if (GameObject* drag = data.dragObject.Get())
            Execute<EndDragHandler>(drag, "OnEndDrag",
                                    [&](EndDragHandler& h) { h.OnEndDrag(data); });
    data.dragging = false;
    data.pressObject.Reset();
    data.dragObject.Reset();
}

void EventSystem::HandleScroll(Vector2 position, Vector2 notches) {
    // Uses fresh data rather than a pointer's state, so scrolling can't disturb a press or drag in
    // progress.
    PointerEventData data;
    data.position = position;
    data.scrollDelta = notches;
    GameObject* hit = Raycast(position);
    data.hitObject = hit;
    Execute<ScrollHandler>(HandlerObject<ScrollHandler>(hit), "OnScroll",
                           [&](ScrollHandler& h) { h.OnScroll(data); });
}

std::vector<Canvas*> EventSystem::CanvasesInDrawOrder() const {
    std::vector<Canvas*> canvases;
    for (Canvas* canvas : engine_.scenes().FindObjectsOfType<Canvas>())
        if (canvas->enabled() && DrawsOnScreen(*canvas)) canvases.push_back(canvas);
    // Cameras draw the screen before the overlays; each in depth, then sorting order.
    auto key = [](const Canvas* canvas) {
        Camera* camera = canvas->renderMode == CanvasRenderMode::ScreenCamera
                             ? canvas->worldCamera.Get()
                             : nullptr;
        // Tuples compare from left to right: a camera canvas at depth 5 with order 100 gives (0,
        // 5, 100) and sorts before an overlay at (1, 0, 0), so the overlay is on top.
        return std::tuple(camera ? 0 : 1, camera ? camera->depth : 0.0f, canvas->sortingOrder());
    };
    // A stable sort keeps canvases with equal keys in the order in which they were found.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [&](Canvas* a, Canvas* b) { return key(a) < key(b); });
    return canvases;
}

bool EventSystem::ScreenToCanvas(Canvas& canvas, Vector2 screen, Vector3& world) const {
    Vector2 size = screenSize();
    RectTransform* rt = canvas.gameObject().rectTransform();
    if (size.x <= 0 || size.y <= 0 || !rt) return false;
    // Sizes the canvas as drawing would, so the mapping is right even before its first draw at
    // this size. This changes the canvas's RectTransform although the method is const.
    canvas.FitTo(static_cast<int>(size.x), static_cast<int>(size.y));
    Rect r = rt->rect();
    // Scales the pixel position into the rect: on a screen 1080 wide with a rect from -540 to 540,
    // x = 270 gives -540 + 0.25 * 1080 = -270.
    Vector3 local{r.x + screen.x / size.x * r.width, r.y + screen.y / size.y * r.height, 0};
    world = canvas.transform().TransformPoint(local);
    return true;
}

std::vector<GameObject*> EventSystem::RaycastAll(Vector2 screen) const {
    std::vector<GameObject*> hits;
    for (Canvas* canvas : CanvasesInDrawOrder()) {
        Vector3 world;
        if (ScreenToCanvas(*canvas, screen, world))
            CollectHits(canvas->gameObject(), world, true, hits);
    }
    // Hits were gathered from back to front; reversed, the topmost comes first, which is the one
    // Raycast returns.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

GameObject* EventSystem::Raycast(Vector2 screen) const {
    auto hits = RaycastAll(screen);
    return hits.empty() ? nullptr : hits.front();
}

Canvas* EventSystem::CanvasOf(const RectTransform& rect) const {
    // Starts at the object itself and skips canvases that aren't on screen, going on to the
    // parents.
    for (GameObject* object = &rect.gameObject(); object; object = object->parent())
        if (auto* canvas = object->GetComponent<Canvas>(); canvas && DrawsOnScreen(*canvas))
            return canvas;
    return nullptr;
}

bool EventSystem::ScreenToLocal(const RectTransform& rect, Vector2 screen, Vector2& local) const {
    Canvas* canvas = CanvasOf(rect);
    Vector3 world;
    // Runs before the rect's own conversion because it may resize the canvas, which can move
    // everything laid out under it. On failure local is left untouched.
    if (!canvas || !ScreenToCanvas(*canvas, screen, world)) return false;
    Vector3 p = rect.InverseTransformPoint(world);
    local = {p.x, p.y};
    return true;
}

// The inverse of ScreenToLocal: the point goes through world space into canvas space and is then
// scaled to pixels. In the 1080-wide example, canvas x = -270 gives 270 / 1080 * 1080 = 270.
bool EventSystem::LocalToScreen(const RectTransform& rect, Vector2 local, Vector2& screen) const {
    Canvas* canvas = CanvasOf(rect);
    Vector2 size = screenSize();
    RectTransform* canvasRect = canvas ? canvas->gameObject().rectTransform() : nullptr;
    if (!canvasRect || size.x <= 0 || size.y <= 0) return false;
    canvas->FitTo(static_cast<int>(size.x), static_cast<int>(size.y));
    Vector3 world = rect.TransformPoint(Vector3(local));
    Vector3 inCanvas = canvas->transform().InverseTransformPoint(world);
    Rect r = canvasRect->rect();
    // An empty canvas rect would mean dividing by zero, so the conversion fails and screen stays
    // unchanged.
    if (r.width <= 0 || r.height <= 0) return false;
    screen = {(inCanvas.x - r.x) / r.width * size.x, (inCanvas.y - r.y) / r.height * size.y};
    return true;
}

}  // namespace stage
