// Canvas groups (stored alpha, change messages, the alpha they give a
// canvas) and the pixel-snapping and point-in-rectangle helpers, with the
// rectangle's corners computed independently with Eigen.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/UI/RectTransformUtil.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <Eigen/Geometry>

#include <cmath>
#include <cstdio>
#include <string>

using namespace canvastests;

namespace
{
// Passes the call text to the Python canvas writer. The returned bytes are what a test streams
// into a group.
std::vector<uint8_t> PythonGroupForm(const std::string& call)
{
    return PythonCanvasWriter(call);
}

} // namespace

TEST_F(CanvasTest, GroupAlphaIsClampedAndAChangeIsSentOnlyWhenEnabled)
{
    GameObject* go = NewUIObject("group");
    DimensionRecorder* recorder = Add<DimensionRecorder>(*go);
    UI::CanvasGroup* group = Add<UI::CanvasGroup>(*go);
    // Zeroed after the group is added, so that messages from adding it are not counted.
    recorder->groupChanges = 0;
    group->SetAlpha(1.5f);
    EXPECT_EQ(group->GetAlpha(), 1.0f);
    EXPECT_EQ(recorder->groupChanges, 1);
    // 1.5 was stored as 1, so setting 1 is no change and sends no second message.
    group->SetAlpha(1.0f);
    EXPECT_EQ(recorder->groupChanges, 1);

    group->SetEnabled(false);
    // Reset after disabling, so that a message from that call does not count.
    recorder->groupChanges = 0;
    group->SetAlpha(0.25f);
    // A disabled group still stores the new alpha and just keeps quiet about it.
    EXPECT_EQ(group->GetAlpha(), 0.25f);
    EXPECT_EQ(recorder->groupChanges, 0);
    group->SetEnabled(true);
    // Enabling sends one message, which is how listeners learn of a value set while the group was
    // disabled.
    EXPECT_EQ(recorder->groupChanges, 1);
}

// Re-parenting the group's object, or giving it a child, tells its whole
// subtree while the group is enabled.
TEST_F(CanvasTest, AGroupsReparentAndNewChildReachEveryDescendant)
{
    GameObject* group = NewUIObject("group");
    UI::CanvasGroup* canvasGroup = Add<UI::CanvasGroup>(*group);
    GameObject* child = NewUIObject("child", group);
    // Two levels below the group, so a message that reached only direct children would be noticed.
    GameObject* grandchild = NewUIObject("grandchild", child);
    DimensionRecorder* own = Add<DimensionRecorder>(*group);
    DimensionRecorder* near = Add<DimensionRecorder>(*child);
    DimensionRecorder* far = Add<DimensionRecorder>(*grandchild);
    GameObject* other = NewUIObject("other");
    DimensionRecorder* outside = Add<DimensionRecorder>(*other);
    auto reset = [&] { own->groupChanges = near->groupChanges = far->groupChanges = outside->groupChanges = 0; };

    reset();
    // Moves the group below the object that carries the outside recorder. From here on that
    // recorder sits above the group.
    group->QueryComponent<Transform>()->SetParent(other->QueryComponent<Transform>());
    EXPECT_EQ(own->groupChanges, 1) << "re-parented";
    EXPECT_EQ(near->groupChanges, 1);
    EXPECT_EQ(far->groupChanges, 1);

    reset();
    NewUIObject("added", group);
    // Only a lower bound, unlike the exact count for re-parenting: creating the object and
    // attaching it may send more than one message.
    EXPECT_GE(own->groupChanges, 1) << "a child added";
    EXPECT_GE(near->groupChanges, 1);
    EXPECT_GE(far->groupChanges, 1);
    EXPECT_EQ(outside->groupChanges, 0) << "the group's new parent is not below it";

    canvasGroup->SetEnabled(false);
    // Comes after the disabling, so only the two hierarchy changes below can be counted.
    reset();
    group->QueryComponent<Transform>()->SetParent(nullptr);
    NewUIObject("added while disabled", group);
    // Counts cannot be negative, so a sum of zero means that all three are zero.
    EXPECT_EQ(near->groupChanges + far->groupChanges + own->groupChanges, 0);
}

TEST_F(CanvasTest, ALoadedNegativeGroupAlphaBecomesZero)
{
    GameObject* go = NewUIObject("loaded");
    UI::CanvasGroup* group = Add<UI::CanvasGroup>(*go);
    ReadStreamed(*group, PythonGroupForm("canvas_group(out, " + std::to_string(go->GetInstanceID()) +
                                         ", alpha=-0.2, interactable=0, ignore_parent_groups=1)"));
    // Called by hand after the streamed read: the alpha is expected to be in range only after this
    // step, which turns -0.2 into 0.
    group->CheckConsistency();
    EXPECT_EQ(group->GetAlpha(), 0.0f);
    EXPECT_FALSE(group->GetInteractable());
    // Not named in the call above, so this one comes from the form's default, while its two
    // neighbours were given explicitly.
    EXPECT_TRUE(group->GetBlocksRaycasts());
    EXPECT_TRUE(group->GetIgnoreParentGroups());
}

TEST_F(CanvasTest, GroupsAboveACanvasMultiplyItsAlphaUntilOneIgnoresItsParents)
{
    GameObject* outer = NewUIObject("outer");
    Add<UI::CanvasGroup>(*outer)->SetAlpha(0.5f);
    UI::Canvas* canvas = NewCanvas("canvas", outer);
    UI::CanvasGroup* own = Add<UI::CanvasGroup>(canvas->GetGameObject());
    own->SetAlpha(0.5f);
    // The group on the canvas object and the one above it both count: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(canvas->CalculateCanvasAlpha(), 0.25f);
    own->SetIgnoreParentGroups(true);
    // The walk upwards ends at the canvas's own group, so the outer factor drops out and 0.5
    // remains.
    EXPECT_FLOAT_EQ(canvas->CalculateCanvasAlpha(), 0.5f);
}

TEST_F(CanvasTest, PixelPerfectPointsSnapToThePixelGrid)
{
    SetScreenSize(1024, 768);
    UI::Canvas* canvas = NewCanvas("pixels");
    canvas->SetPixelPerfect(true);
    Transform* element = &TransformOf(canvas->GetGameObject());
    // Half of 1024, a whole number, so the rectangle's corner lies on the pixel grid and the cases
    // below can expect whole results.
    ASSERT_EQ(canvas->GetGameObject().QueryComponent<UI::RectTransform>()->GetRect().x, -512.0f);
    struct Case
    {
        Vector2f in, out;
    };
    // The second case fixes how halves round: 10.5 becomes 11 and 20.5 becomes 21, where rounding
    // to even would give 10 and 20.
    for (const Case& c : {Case{Vector2f(10.4f, 20.6f), Vector2f(10, 21)}, Case{Vector2f(10.5f, 20.5f), Vector2f(11, 21)}})
    {
        const Vector2f snapped = UI::PixelAdjustPoint(c.in, element, canvas);
        EXPECT_NEAR(snapped.x, c.out.x, 1e-4f);
        EXPECT_NEAR(snapped.y, c.out.y, 1e-4f);
    }

    // Scale 2 with the pixel canvas's rect at the origin: half pixels.
    canvas->SetScaleFactor(2);
    UI::Canvas* nested = NewCanvas("nested", &canvas->GetGameObject());
    // The root's setting is switched off and the nested canvas overrides it, so the snapping below
    // follows the nested canvas's own setting.
    canvas->SetPixelPerfect(false);
    nested->SetOverridePixelPerfect(true);
    nested->SetPixelPerfect(true);
    UI::RectTransform* rect = nested->GetGameObject().QueryComponent<UI::RectTransform>();
    // A pivot of (0, 0) puts the rectangle's corner at its local origin, so no offset enters the
    // rounding.
    rect->SetPivot(Vector2f(0, 0));
    rect->SetSizeDelta(Vector2f(100, 100));
    ASSERT_EQ(rect->GetRect().x, 0.0f);
    const Vector2f half = UI::PixelAdjustPoint(Vector2f(10.3f, 0), rect, nested);
    // 10.3 units are 20.6 pixels at scale 2. That rounds to 21 pixels, which is 10.5 units.
    EXPECT_NEAR(half.x, 10.5f, 1e-4f);
    EXPECT_NEAR(half.y, 0.0f, 1e-4f);
}

TEST_F(CanvasTest, WorldAndNonPixelPerfectCanvasesLeaveGeometryAlone)
{
    UI::Canvas* world = NewCanvas("world", nullptr, UI::kRenderModeWorldSpace);
    world->SetPixelPerfect(true);
    UI::Canvas* plain = NewCanvas("plain");
    // Two separate reasons to do nothing: the world canvas has pixel perfection on but is not in
    // screen space, and the plain one never had it switched on.
    for (UI::Canvas* canvas : {world, plain})
    {
        UI::RectTransform* rect = canvas->GetGameObject().QueryComponent<UI::RectTransform>();
        const Vector2f p = UI::PixelAdjustPoint(Vector2f(10.3f, 4.7f), rect, canvas);
        // Compared exactly, because the point must come back untouched and not merely close after
        // a round trip through pixels.
        EXPECT_EQ(p.x, 10.3f);
        EXPECT_EQ(p.y, 4.7f);
        const Rectf r = UI::PixelAdjustRect(rect, canvas);
        EXPECT_TRUE(r == rect->GetRect());
    }
    // A null rectangle yields an empty one, even with a valid canvas.
    EXPECT_TRUE(UI::PixelAdjustRect(nullptr, plain) == Rectf(0, 0, 0, 0));
}

TEST_F(CanvasTest, APointOnAnEdgeIsInsideAndJustOutsideIsNot)
{
    SetScreenSize(1024, 768);
    UI::Canvas* canvas = NewCanvas("overlay");
    GameObject* go = NewUIObject("element", &canvas->GetGameObject());
    UI::RectTransform* rect = go->QueryComponent<UI::RectTransform>();
    rect->SetSizeDelta(Vector2f(200, 100));
    rect->SetLocalPosition(Vector3f(30, -20, 0));
    const float angle = 30.0f * float(M_PI) / 180.0f;
    // A turn about z as a quaternion uses half the angle: 30 degrees give z = sin 15, about 0.259,
    // and w = cos 15, about 0.966.
    rect->SetLocalRotation(Quaternionf(0, 0, std::sin(angle / 2), std::cos(angle / 2)));
    rect->SetLocalScale(Vector3f(2, 2, 1));

    // World placement of the element's local rect, from the chain of poses.
    const Vector3f cp = TransformOf(canvas->GetGameObject()).GetLocalPosition();
    const Vector3f cs = TransformOf(canvas->GetGameObject()).GetLocalScale();
    // Read from right to left: the element's scale, rotation and position come first, then the
    // canvas's scale and position.
    Eigen::Affine3f world = Eigen::Translation3f(cp.x, cp.y, cp.z) * Eigen::Scaling(cs.x, cs.y, cs.z) *
                            Eigen::Translation3f(30, -20, 0) * Eigen::AngleAxisf(angle, Eigen::Vector3f::UnitZ()) *
                            Eigen::Scaling(2.0f, 2.0f, 1.0f);
    const Rectf r = rect->GetRect();
    const Eigen::Vector3f bottomLeft = world * Eigen::Vector3f(r.x, r.y, 0);
    const Eigen::Vector3f bottomRight = world * Eigen::Vector3f(r.x + r.width, r.y, 0);
    const Eigen::Vector3f onEdge = (bottomLeft + bottomRight) / 2;
    // The bottom edge faces local -y. The linear part leaves out the translation, and normalizing
    // removes the scale, so the offsets below are in world units.
    const Eigen::Vector3f outward = (world.linear() * Eigen::Vector3f(0, -1, 0)).normalized();
    const Eigen::Vector3f outside = onEdge + outward * 0.001f * 2;
    const Eigen::Vector3f inside = onEdge - outward * 0.5f;

    // No camera is given, so the world coordinates on the overlay canvas serve directly as screen
    // points.
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(inside.x(), inside.y()), rect, nullptr));
    EXPECT_FALSE(UI::PointInRectangle(Vector2f(outside.x(), outside.y()), rect, nullptr));
    const Eigen::Vector3f corner = world * Eigen::Vector3f(r.x, r.y + r.height, 0);
    // After the rotation, float rounding can push a computed corner slightly to either side of the
    // edge, so it is enough that one of the two counts as inside.
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(bottomLeft.x(), bottomLeft.y()), rect, nullptr) ||
                UI::PointInRectangle(Vector2f(corner.x(), corner.y()), rect, nullptr));

    // An axis-aligned element: exact edges.
    GameObject* flat = NewUIObject("flat", &canvas->GetGameObject());
    UI::RectTransform* flatRect = flat->QueryComponent<UI::RectTransform>();
    flatRect->SetSizeDelta(Vector2f(100, 50));
    const Vector3f left = flatRect->TransformPoint(Vector3f(flatRect->GetRect().x, 0, 0));
    // Without rotation the point lies exactly on the left edge, so this fixes that the edge itself
    // is inside, while 0.001 further left is not.
    EXPECT_TRUE(UI::PointInRectangle(Vector2f(left.x, left.y), flatRect, nullptr));
    EXPECT_FALSE(UI::PointInRectangle(Vector2f(left.x - 0.001f, left.y), flatRect, nullptr));
}

TEST(CanvasHelpers, ADegenerateSegmentMeasuresToItsPoint)
{
    // Both ends coincide, so there is no direction to project on, and dividing by the squared
    // length would divide by zero. The distance to the point is sqrt(9 + 16) = 5.
    EXPECT_FLOAT_EQ(UI::DistancePointToLineSegment(Vector3f(3, 4, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 5.0f);
    EXPECT_FLOAT_EQ(UI::DistancePointToLineSegment(Vector3f(5, 2, 0), Vector3f(0, 0, 0), Vector3f(10, 0, 0)), 2.0f);
    // The foot of the perpendicular, x = 13, lies beyond the end at 10 and is clamped to it. The
    // offset (3, 4) gives 5, where the infinite line would give 4.
    EXPECT_FLOAT_EQ(UI::DistancePointToLineSegment(Vector3f(13, 4, 0), Vector3f(0, 0, 0), Vector3f(10, 0, 0)), 5.0f);
}
