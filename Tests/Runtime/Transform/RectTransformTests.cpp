/*
 * Drives UI::RectTransform through its setters, parenting, serialization and activation, and
 * compares the rect, local position and anchored position that result. The fixture builds small
 * trees of game objects, each with a rect transform and a component that logs dimension messages
 * by name into g_Dimensions. Tests usually call GetRect and clear that log before the step under
 * test, so that only that step's messages are counted. Tests of driven properties and sprite
 * sizing install global hooks and put null hooks back at the end. The stored-form tests write
 * values to bytes and read them back, both directly and through a type tree from an older layout.
 */
#include "Runtime/Transform/RectTransform.h"

#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Transform/TransformTestFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using UI::RectTransform;

namespace
{
// Names of the objects whose dimensions changed, in the order the messages arrived. It is a global
// because the message callback is a plain function with no access to the fixture.
std::vector<std::string> g_Dimensions;

void RecordDimensions(void* receiver, int, MessageData&)
{
    // The receiver arrives as void*, so the cast holds only while the callback is registered for a
    // component type. The name read here is the one given to MakeRect, which is how the tests tell
    // rects apart.
    g_Dimensions.push_back(static_cast<Vorla::Component*>(receiver)->GetName());
}

// Steps a float by whole units in the last place by adding to its bit pattern. A positive step on
// a positive value gives a larger float, while on a negative value it moves further from zero,
// because the sign sits in a separate bit. The memcpy calls avoid the undefined behaviour of
// reading a float through an integer pointer.
float UlpsAway(float value, int ulps)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    bits += ulps;
    std::memcpy(&value, &bits, sizeof(bits));
    return value;
}

// EXPECT_FLOAT_EQ tolerates four units in the last place, so this helper is looser than the
// bitwise checks further down and suits values that come out of arithmetic.
void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

class RectTransformTest : public TransformTest
{
protected:
    // Clears the log and registers the recorder for every test, so no test sees names left by an
    // earlier one. Registration has to come before ResolveCallbacks, which puts the new callback
    // to use.
    void SetUp() override
    {
        TransformTest::SetUp();
        g_Dimensions.clear();
        MessageHandler::Get().RegisterMessageCallback(TypeOf<TestComponent>(), kRectTransformDimensionsChange,
                                                      &RecordDimensions, nullptr);
        MessageHandler::Get().ResolveCallbacks();
    }

    // An active game object with a rect transform and a recording component.
    RectTransform* MakeRect(const char* name, Transform* parent = nullptr)
    {
        GameObject* go = NewTestGameObject(name);
        RectTransform* t = NewTestObject<RectTransform>();
        // Defaults are applied before the component is attached, so the object starts from centred
        // anchors and a 100 by 100 size.
        t->Reset();
        go->AddComponentInternal(t);
        go->AddComponentInternal(static_cast<Vorla::Component*>(NewStandIn(TypeOf<TestComponent>())));
        m_Objects.push_back(go);
        // Parenting happens while the object is still inactive and keeps the local pose, so
        // activation already sees the final parent.
        if (parent != nullptr)
            t->SetParent(parent, Transform::kSetParentKeepLocalPose);
        go->Activate();
        return t;
    }

    // A parent whose own rect is (0, 0, 200, 100): pivot at the lower left.
    RectTransform* MakeParent()
    {
        // With no rect parent the size delta is the whole size, and the rect starts at minus pivot
        // times size. A zero pivot therefore puts the lower left corner at the origin, which keeps
        // the expected numbers in the child tests simple.
        RectTransform* parent = MakeRect("parent");
        parent->SetPivot(Vector2f(0.0f, 0.0f));
        parent->SetSizeDelta(Vector2f(200.0f, 100.0f));
        return parent;
    }
};
} // namespace

TEST_F(RectTransformTest, DefaultsWithoutRectParent)
{
    RectTransform* t = MakeRect("r");
    EXPECT_EQ(t->GetAnchorMin(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(t->GetAnchorMax(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(t->GetSizeDelta(), Vector2f(100.0f, 100.0f));
    EXPECT_EQ(t->GetPivot(), Vector2f(0.5f, 0.5f));
    // The rect is relative to the pivot: -0.5 * 100 = -50 on both axes.
    ExpectRect(t->GetRect(), -50.0f, -50.0f, 100.0f, 100.0f);

    // Under a plain transform the reference points are still the origin.
    Transform* plain = Make("plain");
    RectTransform* child = MakeRect("child", plain);
    child->SetAnchoredPosition(Vector2f(3.0f, 4.0f));
    ExpectRect(child->GetRect(), -50.0f, -50.0f, 100.0f, 100.0f);
    ExpectNear(child->GetLocalPosition(), Vector3f(3.0f, 4.0f, 0.0f));
}

TEST_F(RectTransformTest, StretchedUnderParentRect)
{
    RectTransform* parent = MakeParent();
    ExpectRect(parent->GetRect(), 0.0f, 0.0f, 200.0f, 100.0f);
    RectTransform* child = MakeRect("child", parent);
    child->SetAnchorMin(Vector2f(0.0f, 0.0f));
    child->SetAnchorMax(Vector2f(1.0f, 1.0f));
    child->SetSizeDelta(Vector2f(0.0f, 0.0f));
    child->SetAnchoredPosition(Vector2f(5.0f, -2.0f));
    // Anchors at 0 and 1 span the parent, so the size is 200 by 100 plus a zero size delta. The
    // centred pivot puts the rect's corner at (-100, -50).
    ExpectRect(child->GetRect(), -100.0f, -50.0f, 200.0f, 100.0f);
    // The reference point is the pivot's place between the anchors, (100, 50) in the parent.
    // Adding the anchored position (5, -2) gives (105, 48).
    ExpectNear(child->GetLocalPosition(), Vector3f(105.0f, 48.0f, 0.0f));
    const Rectf inParent = child->CalculateRectInParentSpace();
    // In parent space the pivot-relative corner is shifted by the local position: 105 - 100 = 5
    // and 48 - 50 = -2.
    ExpectRect(inParent, 5.0f, -2.0f, 200.0f, 100.0f);
}

// Pins both sides of the limit: ten steps still count as equal and eleven do not, and a difference
// in either component is enough. The two zeros are equal although their bits differ. The tiniest
// values of opposite sign are unequal although they lie only two steps apart, so closeness in
// steps does not carry across the sign.
TEST_F(RectTransformTest, RobustComparisonWithinTenUlps)
{
    struct Case
    {
        Vector2f a, b;
        bool equal;
    };
    const Case cases[] = {
        {{100.0f, 1.0f}, {UlpsAway(100.0f, 5), 1.0f}, true},
        {{100.0f, 1.0f}, {UlpsAway(100.0f, 10), 1.0f}, true},
        {{100.0f, 1.0f}, {UlpsAway(100.0f, 11), 1.0f}, false},
        {{100.0f, 1.0f}, {100.0f, UlpsAway(1.0f, -11)}, false},
        {{-0.0f, 0.0f}, {0.0f, 0.0f}, true},
        {{-1e-45f, 0.0f}, {1e-45f, 0.0f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectTransform::CompareVector2fRobust(c.a, c.b, 10), c.equal) << c.a.x << " " << c.b.x;
}

TEST_F(RectTransformTest, SetterIgnoresChangesWithinTenUlps)
{
    RectTransform* t = MakeRect("r");
    // Settles any pending rect work from creation first, so the log cleared next holds only what
    // the setters below send.
    t->GetRect();
    g_Dimensions.clear();
    t->SetSizeDelta(Vector2f(UlpsAway(100.0f, 5), 100.0f));
    // The near value is dropped, not stored silently: the size reads back as exactly 100. Small
    // changes are thus measured against the held value each time.
    EXPECT_EQ(t->GetSizeDelta(), Vector2f(100.0f, 100.0f));
    EXPECT_TRUE(g_Dimensions.empty());

    t->SetSizeDelta(Vector2f(UlpsAway(100.0f, 11), 100.0f));
    EXPECT_EQ(t->GetSizeDelta().x, UlpsAway(100.0f, 11));
    EXPECT_EQ(g_Dimensions, (std::vector<std::string>{"r"}));

    g_Dimensions.clear();
    // Going to zero is a real change and may log a message, so the log is cleared again before the
    // step that matters, which sets -0 over 0.
    t->SetSizeDelta(Vector2f(0.0f, 0.0f));
    g_Dimensions.clear();
    t->SetSizeDelta(Vector2f(-0.0f, 0.0f));
    EXPECT_TRUE(g_Dimensions.empty());
}

// Checks who is told about a resize and in what order. Stretched anchors make a child's size
// depend on its parent, so the change passes from parent to stretched to grandchild, and the
// deepest is told first. The fixed child has both anchors at one point, so its size stays the same
// and neither it nor its own child is told.
TEST_F(RectTransformTest, DimensionChangeGoesToChangedDescendantsFirst)
{
    RectTransform* parent = MakeParent();
    RectTransform* stretched = MakeRect("stretched", parent);
    stretched->SetAnchorMin(Vector2f(0.0f, 0.0f));
    stretched->SetAnchorMax(Vector2f(1.0f, 1.0f));
    RectTransform* grandchild = MakeRect("grandchild", stretched);
    grandchild->SetAnchorMin(Vector2f(0.0f, 0.0f));
    // Only the x anchors are spread, which is enough here because the parent changes in width
    // alone, from 200 to 300.
    grandchild->SetAnchorMax(Vector2f(1.0f, 0.0f));
    RectTransform* fixedChild = MakeRect("fixed", parent);
    MakeRect("fixedGrandchild", fixedChild);
    parent->GetRect();
    g_Dimensions.clear();

    parent->SetSizeDelta(Vector2f(300.0f, 100.0f));
    EXPECT_EQ(g_Dimensions, (std::vector<std::string>{"grandchild", "stretched", "parent"}));

    // Only the anchored position: the local position moves, the rect does not.
    g_Dimensions.clear();
    parent->SetAnchoredPosition(Vector2f(7.0f, 0.0f));
    EXPECT_TRUE(g_Dimensions.empty());
    ExpectNear(parent->GetLocalPosition(), Vector3f(7.0f, 0.0f, 0.0f));
}

TEST_F(RectTransformTest, PlainMoveDerivesAnchoredPosition)
{
    RectTransform* parent = MakeParent();
    RectTransform* child = MakeRect("child", parent);
    child->SetAnchorMin(Vector2f(0.0f, 0.0f));
    child->SetAnchorMax(Vector2f(0.0f, 0.0f));
    child->GetRect();

    // A plain transform move bypasses the anchored position. With both anchors at the parent's
    // lower left, which is the origin of its rect, the derived anchored position equals the local
    // x and y. The z value has no anchored counterpart and must survive.
    child->SetLocalPosition(Vector3f(30.0f, 20.0f, 5.0f));
    const Vector2f anchored = child->GetAnchoredPosition();
    EXPECT_FLOAT_EQ(anchored.x, 30.0f);
    EXPECT_FLOAT_EQ(anchored.y, 20.0f);
    EXPECT_FLOAT_EQ(child->GetLocalPosition().z, 5.0f);

    // The per-frame step does the same for every moved rect transform.
    child->SetLocalPosition(Vector3f(40.0f, 10.0f, 5.0f));
    // Reads the hierarchy's change bits directly, because GetAnchoredPosition would itself derive
    // the move and leave the per-frame step nothing to do. Both bit checks therefore come before
    // the first anchored position is asked for.
    const TransformAccess access = child->GetTransformAccess();
    const uint64_t mask = gRectTransformGlobalTChangeSystem.Mask();
    ASSERT_NE(mask, 0u);
    EXPECT_NE(access.hierarchy->changedSystems[access.index] & mask, 0u);
    RectTransform::UpdateIfTransformDispatchIsDirty();
    EXPECT_EQ(access.hierarchy->changedSystems[access.index] & mask, 0u);
    EXPECT_FLOAT_EQ(child->GetAnchoredPosition().x, 40.0f);
    EXPECT_FLOAT_EQ(child->GetAnchoredPosition().y, 10.0f);
}

TEST_F(RectTransformTest, LocalZAndDrivenEntryPoints)
{
    RectTransform* t = MakeRect("r");
    t->GetRect();
    g_Dimensions.clear();
    // Setting the z it already has must not send a message.
    t->SetLocalPositionZ(0.0f);
    EXPECT_TRUE(g_Dimensions.empty());
    t->SetLocalPositionZ(3.0f);
    EXPECT_FLOAT_EQ(t->GetLocalPosition().z, 3.0f);

    t->SetDrivenByObject(t);
    t->SetDrivenProperties(5);
    // Setting a driver is accepted but not reported back: the getter still returns null after both
    // calls.
    EXPECT_EQ(t->GetDrivenByObject(), nullptr);
}

// Carries a child from one rect parent to another by saving its world position and size,
// reparenting, and writing them back. The new parent has a different place and pivot, so the
// anchored position has to change for the world values to stay equal.
TEST_F(RectTransformTest, ReparentingKeepsWorldSpace)
{
    RectTransform* a = MakeParent();
    RectTransform* b = MakeRect("b");
    b->SetLocalPosition(Vector3f(500.0f, 0.0f, 0.0f));
    RectTransform* child = MakeRect("child", a);
    child->SetAnchoredPosition(Vector2f(10.0f, 10.0f));
    Vector3f worldBefore;
    Vector2f sizeBefore;
    child->GetWorldSpace(worldBefore, sizeBefore);

    child->SetParent(b, Transform::kSetParentKeepWorldPose);
    // Written after the reparenting, since the world values must be converted relative to the new
    // parent.
    child->SetWorldSpace(worldBefore, sizeBefore, true);
    Vector3f worldAfter;
    Vector2f sizeAfter;
    child->GetWorldSpace(worldAfter, sizeAfter);
    ExpectNear(worldAfter, worldBefore, 1e-3f);
    EXPECT_NEAR(sizeAfter.x, sizeBefore.x, 1e-3f);
    EXPECT_NEAR(sizeAfter.y, sizeBefore.y, 1e-3f);
}

// Two things change at once here: the parent's scale goes from 2 to 1, and the rectangle that the
// stretched child follows goes from 200 by 100 to 300 by 50. Comparing world corners catches an
// error in position, size or scale together.
TEST_F(RectTransformTest, KeepWorldReparentingOutOfAScaledParentKeepsTheWorldCorners)
{
    RectTransform* scaled = MakeParent();
    scaled->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    RectTransform* other = MakeRect("other");
    other->SetSizeDelta(Vector2f(300.0f, 50.0f));
    other->SetLocalPosition(Vector3f(700.0f, -40.0f, 0.0f));
    // Stretched over its parent, so its size follows the parent's rectangle.
    RectTransform* child = MakeRect("child", scaled);
    child->SetAnchorMin(Vector2f(0.0f, 0.0f));
    child->SetAnchorMax(Vector2f(1.0f, 1.0f));
    child->SetSizeDelta(Vector2f(-20.0f, -10.0f));
    child->SetAnchoredPosition(Vector2f(5.0f, 3.0f));
    // Maps the lower left and upper right rect corners to world space. In the scaled parent the
    // child is 180 by 90 with its pivot at (105, 53), so its corners are (15, 8) and (195, 98)
    // there, and (30, 16) and (390, 196) in the world.
    const auto corners = [](RectTransform& t) {
        const Rectf r = t.GetRect();
        return std::vector<Vector3f>{t.TransformPoint(Vector3f(r.x, r.y, 0.0f)),
                                     t.TransformPoint(Vector3f(r.x + r.width, r.y + r.height, 0.0f))};
    };
    const std::vector<Vector3f> before = corners(*child);

    ASSERT_TRUE(child->SetParent(other, Transform::kSetParentKeepWorldPose));
    const std::vector<Vector3f> after = corners(*child);
    for (size_t i = 0; i < before.size(); ++i)
        ExpectNear(after[i], before[i], 1e-3f);
}

TEST_F(RectTransformTest, ResetRestoresDefaults)
{
    RectTransform* t = MakeRect("r");
    t->SetAnchorMin(Vector2f(0.0f, 0.0f));
    t->SetAnchoredPosition(Vector2f(4.0f, 4.0f));
    t->SetPivot(Vector2f(1.0f, 1.0f));
    // ResetReplacement restores the anchors and pivot but leaves the anchored position at (4, 4).
    // Only the full Reset below takes that back to zero.
    t->ResetReplacement();
    EXPECT_EQ(t->GetAnchorMin(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(t->GetPivot(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(t->GetAnchoredPosition(), Vector2f(4.0f, 4.0f));
    t->Reset();
    EXPECT_EQ(t->GetAnchoredPosition(), Vector2f(0.0f, 0.0f));
}

namespace
{
// An older writer that stored the components in the other order.
struct SwappedVector2
{
    float y, x;
    // Reports the same type name as the real vector, so the stored tree differs from the current
    // layout in field order alone.
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(y, "y");
        transfer.Transfer(x, "x");
    }
};
} // namespace

// The plain write must be exactly the two floats, x then y, with no header or padding. The
// tolerant read must match fields by name: bytes holding 7 then 3 are labelled y and x, so they
// come back as (3, 7). A read by position would give (7, 3).
TEST(Vector2fStoredForm, StreamedAndTolerantReads)
{
    Vector2f v(1.5f, -2.0f);
    std::vector<uint8_t> bytes = WriteValue(v);
    const float expected[] = {1.5f, -2.0f};
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof(expected)), 0);

    TypeTree tree;
    GenerateTree(v, tree);
    EXPECT_STREQ(tree.Root().Type(), "Vector2f");
    EXPECT_STREQ(FindNode(tree, "x").Type(), "float");

    SwappedVector2 old{7.0f, 3.0f};
    TypeTree oldTree;
    GenerateTree(old, oldTree);
    std::vector<uint8_t> oldBytes = WriteValue(old);
    Vector2f read(0.0f, 0.0f);
    SafeReadValue(read, oldTree, oldBytes);
    EXPECT_EQ(read, Vector2f(3.0f, 7.0f));
}

namespace
{
std::vector<std::string> g_Reapplied;
// Stands in for the code that reapplies driven values and only notes which rect it was called for.
void RecordReapply(UI::RectTransform& rect)
{
    g_Reapplied.push_back(rect.GetGameObject().GetName());
}
// Succeeds but reports no sprite, which is a different case from having no hook installed at all.
bool NoSprite(GameObject&, bool& hasSprite, Vector2f&, float&, Vector3f&, Vector3f&)
{
    hasSprite = false;
    return true;
}
// Reports a sprite 200 by 100 at 100 per unit, with bounds that are off centre on x, so that the
// pivot cannot come out at the default by accident.
bool WithSprite(GameObject&, bool& hasSprite, Vector2f& size, float& pixelsPerUnit, Vector3f& centre, Vector3f& extents)
{
    hasSprite = true;
    size = Vector2f(200.0f, 100.0f);
    pixelsPerUnit = 100.0f;
    centre = Vector3f(0.5f, 0.0f, 0.0f);
    extents = Vector3f(1.0f, 0.5f, 0.0f);
    return true;
}
} // namespace

TEST_F(RectTransformTest, ReapplyDrivenPropertiesOnActivationAndRemoval)
{
    g_Reapplied.clear();
    // The hooks are set through a free function and are not tied to the fixture, so they must be
    // in place before MakeRect and be put back at the end, or later tests would call into this
    // recorder.
    SetRectTransformHooks({&RecordReapply, nullptr});
    RectTransform* t = MakeRect("r");
    // Added to an inactive game object (default awake), then activated.
    EXPECT_EQ(g_Reapplied, (std::vector<std::string>{"r", "r"}));
    g_Reapplied.clear();
    // Awakes from loading or from code leave the drivers alone.
    t->AwakeFromLoad(kDidLoadFromDisk);
    t->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_TRUE(g_Reapplied.empty());
    t->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(g_Reapplied.size(), 1u);
    g_Reapplied.clear();
    t->GetGameObject().Deactivate();
    // Deactivating the object also reapplies the driven properties, once.
    EXPECT_EQ(g_Reapplied, (std::vector<std::string>{"r"}));
    SetRectTransformHooks({nullptr, nullptr});
}

// Covers three outcomes in turn: without a hook the size stays, with a hook but no sprite it
// becomes 1 by 1, and with a sprite it follows the sprite.
TEST_F(RectTransformTest, SmartResetSizesFromTheSprite)
{
    RectTransform* t = MakeRect("r");
    t->SmartReset(); // no sprite renderer: nothing
    EXPECT_EQ(t->GetSizeDelta(), Vector2f(100.0f, 100.0f));

    SetRectTransformHooks({nullptr, &NoSprite});
    t->SmartReset();
    EXPECT_EQ(t->GetSizeDelta(), Vector2f(1.0f, 1.0f));

    SetRectTransformHooks({nullptr, &WithSprite});
    t->SmartReset();
    // Size is sprite size over units: 200 / 100 = 2 and 100 / 100 = 1.
    EXPECT_EQ(t->GetSizeDelta(), Vector2f(2.0f, 1.0f));
    // The pivot is where the origin falls within the bounds. On x these run from 0.5 - 1 = -0.5 to
    // 1.5, so the origin is 0.5 / 2 = 0.25 of the way along; y is symmetric and gives 0.5.
    EXPECT_FLOAT_EQ(t->GetPivot().x, 0.25f);
    EXPECT_FLOAT_EQ(t->GetPivot().y, 0.5f);
    SetRectTransformHooks({nullptr, nullptr});
}

namespace
{
// The rect-transform record as an old writer stored it, and as it is read now.
struct OldRectRecord
{
    Vector2f m_Position;
    static const char* GetTypeString() { return "RectTransform"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Position, "m_Position", 0x200000);
    }
};
// Shares its type name with the old record, because the accepted old names are looked up by type
// name together with the current field name.
struct NewRectRecord
{
    Vector2f m_AnchoredPosition;
    static const char* GetTypeString() { return "RectTransform"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition", 0x200000);
    }
};
} // namespace

// First checks that the old name is registered, then that a read really uses it. Without the
// conversion no stored field would match, and the value would not arrive as (12, -3).
TEST_F(RectTransformTest, OldAnchoredPositionNameIsAccepted)
{
    const AllowNameConversions::OldNames* names = SafeBinaryRead::GetAllowNameConversions(
        SafeBinaryRead::GetGlobalAllowNameConversions(), "RectTransform", "m_AnchoredPosition");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->count("m_Position"), 1u);

    OldRectRecord old{Vector2f(12.0f, -3.0f)};
    TypeTree tree;
    GenerateTree(old, tree);
    std::vector<uint8_t> bytes = WriteValue(old);
    NewRectRecord now{Vector2f(0.0f, 0.0f)};
    SafeReadValue(now, tree, bytes);
    EXPECT_EQ(now.m_AnchoredPosition, Vector2f(12.0f, -3.0f));
}

TEST_F(RectTransformTest, StoredFormFollowsTheTransformFields)
{
    RectTransform* source = MakeRect("source");
    source->SetAnchorMin(Vector2f(0.0f, 0.25f));
    source->SetAnchorMax(Vector2f(1.0f, 0.75f));
    source->SetAnchoredPosition(Vector2f(3.0f, 4.0f));
    source->SetSizeDelta(Vector2f(-10.0f, 20.0f));
    source->SetPivot(Vector2f(0.0f, 1.0f));

    TypeTree tree;
    GenerateTypeTreeTransfer generate(tree, 0, source, sizeof(RectTransform));
    // Goes through the virtual transfer so that the tree holds the base transform's fields
    // followed by the five rectangle fields. This order is the stored format, and changing it
    // changes the bytes checked below.
    source->VirtualRedirectTransfer(generate);
    std::vector<std::string> names;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        names.push_back(std::string(it.Name()) + ":" + it.Type());
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_LocalRotation:Quaternionf",
                                               "m_LocalPosition:Vector3f", "m_LocalScale:Vector3f", "m_Children:vector",
                                               "m_Father:PPtr<Transform>", "m_AnchorMin:Vector2f", "m_AnchorMax:Vector2f",
                                               "m_AnchoredPosition:Vector2f", "m_SizeDelta:Vector2f", "m_Pivot:Vector2f"}));
    EXPECT_EQ(FindNode(tree, "m_Pivot").GetNode().m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_EQ(FindNode(tree, "m_Children").GetNode().m_MetaFlag & 0x41u, 0x41u);

    // Without ownership fields: pose floats, then the ten rectangle floats.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data, 64);
    StreamedBinaryWrite<false> write;
    // The reader further down must be given the same flag, otherwise the two sides would disagree
    // on which fields the bytes contain.
    CachedWriter& out = write.Init(kIgnoreOwnershipFields);
    out.InitWrite(writer);
    source->VirtualRedirectTransfer(write);
    // Has to run before the size is checked, since the cached writer may still hold data until
    // then.
    out.CompleteWriting();
    // The pose takes four floats of rotation, three of position and three of scale; the rectangle
    // takes five vectors of two floats. That makes 80 bytes.
    ASSERT_EQ(data.size(), (10u + 10u) * 4u);
    float floats[20];
    std::memcpy(floats, data.data(), sizeof(floats));
    const float rectPart[] = {0.0f, 0.25f, 1.0f, 0.75f, 3.0f, 4.0f, -10.0f, 20.0f, 0.0f, 1.0f};
    EXPECT_EQ(std::memcmp(floats + 10, rectPart, sizeof(rectPart)), 0);

    RectTransform* copy = MakeRect("copy");
    // Forces the copy's default 100 by 100 rect to be computed before the read, so that a stale
    // rect would show up in the check after it.
    copy->GetRect();
    MemoryCacheReader reader(data.data(), data.size(), 64);
    StreamedBinaryRead<false> read;
    CachedReader& in = read.Init(kIgnoreOwnershipFields);
    in.InitRead(reader, 0, data.size());
    copy->VirtualRedirectTransfer(read);
    in.End();
    EXPECT_EQ(copy->GetSizeDelta(), Vector2f(-10.0f, 20.0f));
    // Reading marks the rect for recomputation.
    const Rectf r = copy->GetRect();
    // The copy has no rect parent, so its spread anchors add nothing and the size is the size
    // delta itself. A negative width is kept as it is, not clamped.
    EXPECT_FLOAT_EQ(r.width, -10.0f);
    EXPECT_FLOAT_EQ(r.height, 20.0f);
}

namespace
{
// The four setters one after another, as a script would set a rect from a
// parent edge, each value read just before it is set.
void SetFromEdgeOneByOne(RectTransform& rect, int edge, float inset, float size)
{
    // Edges 2 and 3 work on y, 0 and 1 on x. Edges 1 and 2 are the far ends, where both anchors go
    // to 1; the other two put them at 0.
    const int axis = (edge == 2 || edge == 3) ? 1 : 0;
    const bool end = edge == 2 || edge == 1;
    Vector2f anchor = rect.GetAnchorMin();
    anchor[axis] = end ? 1.0f : 0.0f;
    rect.SetAnchorMin(anchor);
    anchor = rect.GetAnchorMax();
    anchor[axis] = end ? 1.0f : 0.0f;
    rect.SetAnchorMax(anchor);
    Vector2f sizeDelta = rect.GetSizeDelta();
    sizeDelta[axis] = size;
    rect.SetSizeDelta(sizeDelta);
    Vector2f position = rect.GetAnchoredPosition();
    const float pivot = rect.GetPivot()[axis];
    // Finds the pivot from the edge. At a near edge with inset 10, size 30 and pivot 0.5 it is 10
    // + 15 = 25. At a far edge with inset 3, size 17 and pivot 1 it is -3 - 0 = -3. Results are
    // later compared bit by bit, so regrouping this sum could alter the last bit and fail a test.
    position[axis] = end ? -inset - (1.0f - pivot) * size : inset + size * pivot;
    rect.SetAnchoredPosition(position);
}
} // namespace

// Setting from a parent edge in one call leaves every value, and sends the
// dimension changes, the four setters one by one do; a plain move made
// before it is still turned into an anchored position first.
TEST_F(RectTransformTest, SettingFromAParentEdgeMatchesTheFourSettersOneByOne)
{
    // The movedFirst flag makes a plain move before each pass. The twice flag repeats the call, so
    // that the second pass mostly meets values that are already held.
    struct Case
    {
        int edge;
        float inset, size;
        Vector2f pivot;
        bool movedFirst;
        bool twice;
    };
    const Case cases[] = {
        {0, 10.0f, 30.0f, Vector2f(0.5f, 0.5f), false, false}, {1, 7.5f, 41.0f, Vector2f(0.2f, 0.9f), false, false},
        {2, 3.0f, 17.0f, Vector2f(0.0f, 1.0f), true, false},   {3, 0.0f, 100.0f, Vector2f(0.3f, 0.3f), true, false},
        {0, 10.0f, 30.0f, Vector2f(0.5f, 0.5f), false, true},  {2, 3.0f, 17.0f, Vector2f(0.7f, 0.1f), true, true},
    };
    RectTransform* parent = MakeParent();
    for (const Case& c : cases)
    {
        RectTransform* one = MakeRect("one", parent);
        RectTransform* four = MakeRect("four", parent);
        for (RectTransform* rect : {one, four})
        {
            // Both rects start from the same state under the same parent, so any later difference
            // comes from the way they were set.
            rect->SetPivot(c.pivot);
            rect->SetSizeDelta(Vector2f(23.0f, 29.0f));
            rect->SetAnchoredPosition(Vector2f(-4.0f, 6.0f));
            rect->GetRect();
        }
        const int repeats = c.twice ? 2 : 1;
        for (int r = 0; r < repeats; ++r)
        {
            if (c.movedFirst)
                for (RectTransform* rect : {one, four})
                    rect->SetLocalPosition(Vector3f(13.0f + float(r), -8.0f, 0.0f));
            // Cleared after the plain moves, so only messages from the two ways of setting are
            // compared. They are counted by name because both rects write to one log.
            g_Dimensions.clear();
            EXPECT_TRUE(one->SetInsetAndSizeFromParentEdge(c.edge, c.inset, c.size));
            SetFromEdgeOneByOne(*four, c.edge, c.inset, c.size);
            EXPECT_EQ(std::count(g_Dimensions.begin(), g_Dimensions.end(), "one"),
                      std::count(g_Dimensions.begin(), g_Dimensions.end(), "four"))
                << "edge " << c.edge << " pass " << r;
        }
        EXPECT_EQ(one->GetAnchorMin(), four->GetAnchorMin()) << "edge " << c.edge;
        EXPECT_EQ(one->GetAnchorMax(), four->GetAnchorMax()) << "edge " << c.edge;
        EXPECT_EQ(one->GetSizeDelta(), four->GetSizeDelta()) << "edge " << c.edge;
        EXPECT_EQ(one->GetAnchoredPosition(), four->GetAnchoredPosition()) << "edge " << c.edge;
        EXPECT_EQ(one->GetLocalPosition(), four->GetLocalPosition()) << "edge " << c.edge;
        EXPECT_EQ(one->GetRect(), four->GetRect()) << "edge " << c.edge;
        if (c.movedFirst)
        {
            // The other axis keeps the plain move, turned into an anchored position.
            const int across = (c.edge == 2 || c.edge == 3) ? 0 : 1;
            // For edge 2 done twice, the last plain move put x at 13 + 1 = 14. Only y is set from
            // the edge, so x must still be 14.
            EXPECT_EQ(one->GetLocalPosition()[across], across == 0 ? 13.0f + float(repeats - 1) : -8.0f) << "edge " << c.edge;
        }
    }
}

// A value already held within ten units in the last place stops that setter at
// its compare; eleven away it is set. Setting from a parent edge agrees with
// the four setters one by one on either side, whichever value is off.
TEST_F(RectTransformTest, SettingFromAParentEdgeOverHeldValuesMatchesTheFourSetters)
{
    // The first four values double as indexes into the before, after and reference arrays below,
    // so their order must match those arrays. The last one means that no field is off and must not
    // be used as an index.
    enum Field
    {
        kAnchorMin,
        kAnchorMax,
        kSizeDelta,
        kAnchoredPosition,
        kNone
    };
    struct Case
    {
        int edge;
        Field off;
        int ulps;
        bool negativeZero;   // the anchor held as -0 where 0 is set
    };
    const Case cases[] = {
        {2, kNone, 0, false},           {0, kNone, 0, false},           {2, kAnchorMin, 10, false},   {2, kAnchorMin, 11, false},
        {2, kAnchorMax, -10, false},    {2, kAnchorMax, -11, false},    {0, kSizeDelta, 10, false},   {0, kSizeDelta, 11, false},
        {2, kAnchoredPosition, 10, false}, {2, kAnchoredPosition, -11, false}, {0, kAnchorMin, 0, true}, {3, kAnchorMax, 0, true},
    };
    RectTransform* parent = MakeParent();
    for (const Case& c : cases)
    {
        const int axis = (c.edge == 2 || c.edge == 3) ? 1 : 0;
        const float inset = 6.0f;
        const float size = 37.0f;
        RectTransform* one = MakeRect("one", parent);
        RectTransform* four = MakeRect("four", parent);
        Vector2f held;
        for (RectTransform* rect : {one, four})
        {
            rect->SetPivot(Vector2f(0.3f, 0.7f));
            // Brings every field to exactly the value that the later call will set, so that only
            // the field nudged below differs from it.
            rect->SetInsetAndSizeFromParentEdge(c.edge, inset, size);
            // Away first, so the setter takes the value near the held one.
            auto place = [&](void (RectTransform::*set)(const Vector2f&), Vector2f value) {
                Vector2f away = value;
                away[axis] += 0.5f;
                (rect->*set)(away);
                value[axis] = c.negativeZero ? -0.0f : UlpsAway(value[axis], c.ulps);
                (rect->*set)(value);
                held = value;
            };
            switch (c.off)
            {
                case kAnchorMin: place(&RectTransform::SetAnchorMin, rect->GetAnchorMin()); break;
                case kAnchorMax: place(&RectTransform::SetAnchorMax, rect->GetAnchorMax()); break;
                case kSizeDelta: place(&RectTransform::SetSizeDelta, rect->GetSizeDelta()); break;
                case kAnchoredPosition: place(&RectTransform::SetAnchoredPosition, rect->GetAnchoredPosition()); break;
                case kNone: break;
            }
            rect->GetRect();
        }
        const Vector2f before[4] = {one->GetAnchorMin(), one->GetAnchorMax(), one->GetSizeDelta(), one->GetAnchoredPosition()};
        g_Dimensions.clear();
        EXPECT_TRUE(one->SetInsetAndSizeFromParentEdge(c.edge, inset, size));
        SetFromEdgeOneByOne(*four, c.edge, inset, size);
        const Vector2f after[4] = {one->GetAnchorMin(), one->GetAnchorMax(), one->GetSizeDelta(), one->GetAnchoredPosition()};
        const Vector2f reference[4] = {four->GetAnchorMin(), four->GetAnchorMax(), four->GetSizeDelta(), four->GetAnchoredPosition()};
        // Only a gap of more than ten steps should be overwritten. The negative zero cases have
        // zero steps and so count as unchanged.
        const bool changes = c.off != kNone && std::abs(c.ulps) > 10;
        for (int f = 0; f < 4; ++f)
        {
            // Compares bits, because an ordinary comparison treats -0 and 0 as equal and would
            // miss a held -0 being replaced.
            EXPECT_EQ(std::memcmp(&after[f], &reference[f], sizeof(Vector2f)), 0) << "field " << f << " off " << c.off << " ulps " << c.ulps;
            if (!changes)
            {
                EXPECT_EQ(std::memcmp(&after[f], &before[f], sizeof(Vector2f)), 0) << "field " << f << " off " << c.off;
            }
        }
        if (c.off != kNone && !changes)
        {
            EXPECT_EQ(std::memcmp(&after[c.off], &held, sizeof(Vector2f)), 0) << "the held value stays, off " << c.off;
        }
        EXPECT_EQ(one->GetLocalPosition(), four->GetLocalPosition()) << "off " << c.off << " ulps " << c.ulps;
        EXPECT_EQ(one->GetRect(), four->GetRect()) << "off " << c.off << " ulps " << c.ulps;
        const auto sent = [&](const char* name) { return std::count(g_Dimensions.begin(), g_Dimensions.end(), name); };
        EXPECT_EQ(sent("one"), sent("four")) << "off " << c.off << " ulps " << c.ulps;
        if (!changes)
        {
            // When every setter stops at its compare, not a single dimension message may go out.
            EXPECT_EQ(sent("one"), 0) << "off " << c.off;
        }
    }
}

// Asking a rect transform for its anchored position first turns every plain
// move it is reached by into an anchored position: its own, its parent's chain
// of moved rects and their subtrees, and a moved descendant. A leaf with
// nothing moved above or at it turns nothing.
TEST_F(RectTransformTest, AskingDerivesThePlainMovesTheWalkReaches)
{
    // Mid is a child of the root, and leaf and sibling are both children of mid. The values index
    // the nodes and the per-node arrays.
    enum Node
    {
        kMid,
        kLeaf,
        kSibling,
        kNodeCount
    };
    struct Case
    {
        int moved;          // a Node, or -1
        int clearedByHand;  // its move bit cleared as if already consumed, or -1
        Node asker;
        bool derived[kNodeCount];
        bool stepFirst;     // the per-frame step ran before the move, clearing every bit
    };
    const Case cases[] = {
        {-1, -1, kLeaf, {false, false, false}, false},
        {kLeaf, -1, kLeaf, {false, true, false}, false},
        {kSibling, -1, kLeaf, {false, false, false}, false},  // not reached from the leaf
        {kMid, kLeaf, kLeaf, {true, false, true}, false},     // the parent's move still climbs
        {kLeaf, -1, kMid, {false, true, false}, false},       // a moved descendant
        {-1, -1, kMid, {false, false, false}, true},
        {kLeaf, -1, kMid, {false, true, false}, true},
        {kMid, -1, kLeaf, {true, true, true}, true},
    };
    const uint64_t mask = gRectTransformGlobalTChangeSystem.Mask();
    ASSERT_NE(mask, 0u);
    for (const Case& c : cases)
    {
        RectTransform* root = MakeParent();
        RectTransform* nodes[kNodeCount];
        nodes[kMid] = MakeRect("mid", root);
        nodes[kLeaf] = MakeRect("leaf", nodes[kMid]);
        nodes[kSibling] = MakeRect("sibling", nodes[kMid]);
        for (RectTransform* node : nodes)
        {
            node->SetAnchorMin(Vector2f(0.0f, 0.0f));
            node->SetAnchorMax(Vector2f(0.0f, 0.0f));
            node->GetRect();
        }
        Vector2f before[kNodeCount];
        for (int n = 0; n < kNodeCount; ++n)
            before[n] = nodes[n]->GetAnchoredPosition();
        auto bitOf = [&](int n) {
            const TransformAccess a = nodes[n]->GetTransformAccess();
            return a.hierarchy->changedSystems[a.index] & mask;
        };
        if (c.stepFirst)
        {
            // Moves the root so that the step has something to process. The baselines are then
            // read again, as the step may have derived new values.
            root->SetLocalPosition(Vector3f(1.0f, 2.0f, 0.0f));
            RectTransform::UpdateIfTransformDispatchIsDirty();
            for (int n = 0; n < kNodeCount; ++n)
                before[n] = nodes[n]->GetAnchoredPosition();
            // No bit left anywhere in the hierarchy.
            EXPECT_EQ(root->GetTransformAccess().hierarchy->combinedChangedSystems & mask, 0u);
        }
        if (c.moved >= 0)
            nodes[c.moved]->SetLocalPosition(nodes[c.moved]->GetLocalPosition() + Vector3f(7.0f, -3.0f, 0.0f));
        // Records which nodes carry the move bit before anything is asked, since asking is what
        // clears bits.
        bool pending[kNodeCount];
        for (int n = 0; n < kNodeCount; ++n)
            pending[n] = bitOf(n) != 0;
        if (c.clearedByHand >= 0)
        {
            const TransformAccess a = nodes[c.clearedByHand]->GetTransformAccess();
            // Clears only this node's own bit and leaves the hierarchy's combined bits alone, so
            // the walk still has to look at the parents.
            a.hierarchy->changedSystems[a.index] &= ~mask;
            pending[c.clearedByHand] = false;
        }

        // The result is dropped on purpose; what counts is which pending moves the call consumes.
        nodes[c.asker]->GetAnchoredPosition();
        for (int n = 0; n < kNodeCount; ++n)
        {
            // A derived move consumes its bit; the others keep theirs.
            EXPECT_EQ(bitOf(n) != 0, pending[n] && !c.derived[n]) << "case moved " << c.moved << " asker " << c.asker << " node " << n;
        }
        // Kept apart from the bit checks above, because the getter used here derives moves itself
        // and would clear bits not yet checked.
        for (int n = 0; n < kNodeCount; ++n)
        {
            if (!c.derived[n])
                continue;
            // Anchors at the parent's lower left: the move adds to the anchored position.
            const Vector2f now = nodes[n]->GetAnchoredPosition();
            // Only the moved node's local position changed, so only it gains (7, -3). Nodes below
            // a moved parent keep their place relative to it, and deriving them gives the old
            // value again.
            const Vector2f expected = n == c.moved ? before[n] + Vector2f(7.0f, -3.0f) : before[n];
            EXPECT_FLOAT_EQ(now.x, expected.x) << "node " << n;
            EXPECT_FLOAT_EQ(now.y, expected.y) << "node " << n;
        }
    }
}
