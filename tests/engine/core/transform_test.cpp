// Transforms, rect layout and the rotation conventions.
#include "engine_fixture.h"

namespace stage::testing {
namespace {

using TransformTest = EngineTest;

// Checks the rotation conventions on bare quaternions, then the placement of objects in a live
// hierarchy, and last the layout of rectangles inside a parent rectangle. Each placement is set
// through one set of coordinates and read back through another: local against world, anchors and
// size against the resulting rectangle, edge offsets against position and size. The expected
// numbers can all be worked out by hand from the parent's values.
TEST(EulerAngles, RoundTripThroughQuaternions) {
    const Vector3 cases[] = {{0, 0, 0},    {0, 0, 90},     {30, 0, 0}, {0, 45, 0},
                             {10, 20, 30}, {80, 170, 250}, {0, 0, 359}};
    for (Vector3 e : cases) {
        Vector3 back = Quaternion::Euler(e).eulerAngles();
        Quaternion a = Quaternion::Euler(e), b = Quaternion::Euler(back);
        // Compare rotations (an Euler triple has two spellings); q and -q are the same rotation.
        float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f) << e.x << "," << e.y << "," << e.z;
    }
}

TEST(EulerAngles, ZRotatesFirstThenXThenY) {
    // 90° about z takes x to y; then 90° about x takes y to z.
    Vector3 v = Quaternion::Euler({90, 0, 90}) * Vector3{1, 0, 0};
    EXPECT_TRUE(NearlyEqual(v, {0, 0, 1}, 1e-5f)) << v.x << "," << v.y << "," << v.z;
}

TEST_F(TransformTest, WorldPositionComposesParentTranslationRotationAndScale) {
    auto& parent = GameObject::Create("parent");
    auto& child = GameObject::Create("child", parent);
    parent.transform().SetLocalPosition({10, 0, 0});
    parent.transform().SetLocalEulerAngles({0, 0, 90});
    parent.transform().SetLocalScale({2, 2, 2});
    child.transform().SetLocalPosition({1, 0, 0});
    // Scale comes first, then rotation, then translation: (1, 0, 0) doubles to (2, 0, 0), turns to
    // (0, 2, 0) and moves to (10, 2, 0).
    EXPECT_TRUE(NearlyEqual(child.transform().position(), {10, 2, 0}, 1e-4f));
    EXPECT_TRUE(NearlyEqual(child.transform().lossyScale(), {2, 2, 2}));
    // The way back undoes the steps in reverse: less the parent's position it is (0, 4, 0), turned
    // back (4, 0, 0), halved (2, 0, 0).
    child.transform().SetPosition({10, 4, 0});
    EXPECT_TRUE(NearlyEqual(child.transform().localPosition(), {2, 0, 0}, 1e-4f));
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPlacementWhenAsked) {
    auto& a = GameObject::Create("a");
    auto& b = GameObject::Create("b");
    auto& item = GameObject::Create("item", a);
    a.transform().SetLocalPosition({5, 0, 0});
    b.transform().SetLocalPosition({0, 5, 0});
    item.transform().SetLocalPosition({1, 1, 0});
    // The item stands at (5, 0, 0) + (1, 1, 0) = (6, 1, 0) in the world. To stay there under b,
    // its local position has to become (6, -4, 0).
    item.SetParent(&b, true);
    EXPECT_TRUE(NearlyEqual(item.transform().position(), {6, 1, 0}));
    // Without keeping the world placement, the local position is carried over as it is and the
    // item moves in the world.
    item.SetParent(&a, false);
    EXPECT_TRUE(NearlyEqual(item.transform().localPosition(), {6, -4, 0}));
    // The item is a child of a again, so this would close a loop in the hierarchy.
    EXPECT_THROW(a.SetParent(&item), std::invalid_argument);
}

TEST_F(TransformTest, SiblingOrderCanBeChanged) {
    auto& parent = GameObject::Create("parent");
    for (const char* n : {"a", "b", "c"}) GameObject::Create(n, parent);
    // The order goes from a, b, c to c, a, b, and the next move makes it a, c, b.
    parent.GetChild(2).SetAsFirstSibling();
    EXPECT_EQ(parent.GetChild(0).name(), "c");
    parent.GetChild(0).SetSiblingIndex(1);
    EXPECT_EQ(parent.GetChild(1).name(), "c");
    EXPECT_EQ(parent.GetChild(1).GetSiblingIndex(), 1u);
    EXPECT_THROW(parent.GetChild(3), std::out_of_range);
}

// The expected rectangle gives its lower left corner and its size, measured from the parent's
// pivot. The parent therefore spans -200 to 200 across and -100 to 100 upwards.
struct LayoutCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expectedInParent;  // parent is 400×200 with its pivot in the middle
};

class RectLayout : public TransformTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(RectLayout, PlacesTheRectangleInsideItsParent) {
    auto& canvas = GameObject::Create("canvas", TransformKind::Rect);
    canvas.rectTransform()->SetSizeDelta({400, 200});
    auto& item = GameObject::Create("item", canvas, TransformKind::Rect);
    RectTransform& rt = *item.rectTransform();
    const LayoutCase& c = GetParam();
    rt.SetAnchorMin(c.anchorMin);
    rt.SetAnchorMax(c.anchorMax);
    rt.SetPivot(c.pivot);
    rt.SetAnchoredPosition(c.anchoredPosition);
    rt.SetSizeDelta(c.sizeDelta);
    Rect r = rt.rectInParent();
    EXPECT_NEAR(r.x, c.expectedInParent.x, 1e-3);
    EXPECT_NEAR(r.y, c.expectedInParent.y, 1e-3);
    EXPECT_NEAR(r.width, c.expectedInParent.width, 1e-3);
    EXPECT_NEAR(r.height, c.expectedInParent.height, 1e-3);
}

// The size delta is added to the span between the anchors: with margins the width is 400 - 20 =
// 380, which centred starts at -190. In the corner case the pivot is the item's own lower left
// corner, so it lands at -200 + 10 and -100 + 5. The bar hangs from the top edge by its pivot, so
// its lower side is at 100 - 30 = 70.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectLayout,
    ::testing::Values(
        LayoutCase{
            "Centered", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {-50, -25, 100, 50}},
        LayoutCase{"Stretched", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {-200, -100, 400, 200}},
        LayoutCase{"StretchedWithMargins",
                   {0, 0},
                   {1, 1},
                   {.5f, .5f},
                   {0, 0},
                   {-20, -10},
                   {-190, -95, 380, 190}},
        LayoutCase{
            "BottomLeftCorner", {0, 0}, {0, 0}, {0, 0}, {10, 5}, {50, 20}, {-190, -95, 50, 20}},
        LayoutCase{
            "TopStretchedBar", {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 30}, {-200, 70, 400, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformTest, EdgeOffsetsAreTheSamePlacementSeenFromTheEdges) {
    auto& canvas = GameObject::Create("canvas", TransformKind::Rect);
    canvas.rectTransform()->SetSizeDelta({400, 200});
    RectTransform& rt = *GameObject::Create("item", canvas, TransformKind::Rect).rectTransform();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    // Position and size start away from zero, so that the two edge setters have something to undo
    // in both.
    rt.SetAnchoredPosition({7, 3});
    rt.SetSizeDelta({-40, -20});
    rt.SetOffsetMin({0, 0});
    rt.SetOffsetMax({0, 0});
    EXPECT_EQ(rt.sizeDelta(), Vector2(0, 0));
    EXPECT_EQ(rt.anchoredPosition(), Vector2(0, 0));
    Rect r = rt.rectInParent();
    EXPECT_NEAR(r.width, 400, 1e-3);
    // Moving only the lower left corner inwards takes 10 off the width and 20 off the height, and
    // the opposite corner stays.
    rt.SetOffsetMin({10, 20});
    EXPECT_NEAR(rt.rect().width, 390, 1e-3);
    EXPECT_NEAR(rt.rect().height, 180, 1e-3);
    EXPECT_EQ(rt.offsetMin(), Vector2(10, 20));
    // The local position replaces the place the offsets gave on x, and the depth is kept as given.
    rt.SetLocalPosition({0, 0, 5});
    EXPECT_NEAR(rt.localPosition().x, 0, 1e-3);
    EXPECT_NEAR(rt.localPosition().z, 5, 1e-6);
}

}  // namespace
}  // namespace stage::testing
