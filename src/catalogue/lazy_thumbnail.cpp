/*
 * Delays a web button's thumbnail until the button is near the visible part of its row. Each frame
 * a waiting component measures its button against the viewport, starts one background load when
 * close enough, and hands the finished sprite to the icon. The state moves from Waiting to Loading
 * and then to Shown or Failed, and never goes back, so a path is tried once.
 */
#include "src/catalogue/lazy_thumbnail.h"

#include <algorithm>

#include "engine/ui/scroll_view.h"
#include "src/catalogue/thumbnail_loader.h"
#include "src/shared/logger_helper.h"

STAGE_REGISTER(LazyThumbnail) {
    type.Field("path", &LazyThumbnail::path)
        .Field("label", &LazyThumbnail::label)
        .Field("icon", &LazyThumbnail::icon);
}

namespace {

// The bounds of `rect` in `space`'s local coordinates.
stage::Rect BoundsIn(const stage::RectTransform& rect, const stage::Transform& space) {
    // All four corners are converted because rotation or a negative scale between the two spaces
    // can make any of them the outermost. The result is the upright box around them.
    const stage::Rect r = rect.rect();
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (stage::Vector2 corner : {r.min(), r.max(), stage::Vector2{r.x, r.y + r.height},
                                  stage::Vector2{r.x + r.width, r.y}}) {
        const stage::Vector3 p =
            space.InverseTransformPoint(rect.TransformPoint(stage::Vector3(corner)));
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// What the button is seen through: its scroll view's viewport, or else the canvas at the top
// of its tree (the screen).
stage::RectTransform* ViewOf(stage::GameObject& button) {
    if (stage::ScrollView* scroll = button.GetComponentInParent<stage::ScrollView>()) {
        if (stage::RectTransform* viewport = scroll->viewport.Get()) return viewport;
        return scroll->gameObject().rectTransform();
    }
    // Walks to the root without stopping, so the outermost ancestor with a RectTransform wins;
    // null when there is none.
    stage::RectTransform* top = nullptr;
    for (stage::GameObject* object = button.parent(); object; object = object->parent())
        if (stage::RectTransform* rect = object->rectTransform()) top = rect;
    return top;
}

}  // namespace

bool LazyThumbnail::NearView() const {
    stage::RectTransform* view = ViewOf(gameObject());
    stage::RectTransform* own = gameObject().rectTransform();
    // With nothing to measure against, the button counts as near, so its picture loads rather than
    // waiting forever.
    if (!view || !own) return true;
    // One view's width (and height) of margin each side: what a flick brings in next.
    const stage::Rect v = view->rect();
    const stage::Rect b = BoundsIn(*own, *view);
    // For a view with x = -200 and width 400, a button passes when its left edge is at most 600
    // and its right edge at least -600.
    return b.x <= v.x + 2 * v.width && b.x + b.width >= v.x - v.width &&
           b.y <= v.y + 2 * v.height && b.y + b.height >= v.y - v.height;
}

void LazyThumbnail::LateUpdate() {
    if (state_ != State::Waiting || path.empty() || !NearView()) return;
    // Set before the load starts, so the following frames return at the first check instead of
    // starting another.
    state_ = State::Loading;
    auto loading = catalogue::LoadThumbnailAsync(path);
    stage::Ref<LazyThumbnail> self(this);
    loading.OnCompleted([self, loading] {
        LazyThumbnail* thumbnail = self.Get();
        if (!thumbnail) return;  // the button went while its picture loaded
        if (loading.failed()) {
            thumbnail->state_ = State::Failed;
            LoggerHelper::Print("No thumbnail for " + thumbnail->label + ": " + loading.error());
            return;
        }
        thumbnail->sprite_ = stage::Sprite::FromTexture(loading.result());
        thumbnail->state_ = State::Shown;
        if (stage::Image* image = thumbnail->icon.Get()) image->SetSprite(thumbnail->sprite_);
    });
}
