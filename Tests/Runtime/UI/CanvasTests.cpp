// The canvas component: defaults, clamped settings, the resolved render mode,
// the rect transform it drives, its stored form against an independent
// writer, and the canvas manager's root list and frame steps.
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"

#include <cstdio>
#include <string>

using namespace canvastests;

namespace
{
std::vector<uint8_t> PythonStoredForm(const std::string& call)
{
    return PythonCanvasWriter(call);
}

// The canvas's fields as an older writer declared them.
struct CanvasVersion2
{
    // The values do not matter: an instance serves just to generate the type tree, and the bytes
    // come from the Python writer.
    PPtr<Object> m_GameObject;
    uint8_t m_Enabled = 1;
    int32_t m_RenderMode = 0;
    PPtr<Object> m_Camera;
    float m_PlaneDistance = 0;
    bool m_PixelPerfect = false, m_ReceivesEvents = false, m_OverrideSorting = false, m_OverridePixelPerfect = false;
    float m_SortingBucketNormalizedSize = 0;
    int32_t m_AdditionalShaderChannelsFlag = 0;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int8_t m_TargetDisplay = 0;
    // Must equal the type name that the test passes to SafeReadObjectAs.
    static const char* GetTypeString() { return "Canvas"; }
    // The order of these calls is the stored layout. Names, types, order and alignment must agree
    // with what canvas_writer.py puts out, or the tree would describe other bytes than the ones
    // read.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the tree as version 2, which the canvas can tell from its current form when it
        // reads.
        transfer.SetVersion(2);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // Pads after the single byte of m_Enabled, so the 32-bit render mode starts on a four-byte
        // boundary.
        transfer.Align();
        transfer.Transfer(m_RenderMode, "m_RenderMode");
        transfer.Transfer(m_Camera, "m_Camera");
        transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
        transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
        transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
        transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
        transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
        transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
        transfer.Transfer(m_AdditionalShaderChannelsFlag, "m_AdditionalShaderChannelsFlag");
        transfer.Align();
        transfer.Transfer(m_SortingLayerID, "m_SortingLayerID");
        transfer.Transfer(m_SortingOrder, "m_SortingOrder");
        transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    }
};

} // namespace

TEST_F(CanvasTest, ANewCanvasHasTheDocumentedDefaults)
{
    // Added directly, because NewCanvas would set the render mode and hide the default.
    UI::Canvas* canvas = Add<UI::Canvas>(*NewUIObject("fresh"));
    EXPECT_EQ(canvas->GetRenderMode(), UI::kRenderModeWorldSpace);
    EXPECT_EQ(canvas->GetPlaneDistance(), 100.0f);
    EXPECT_EQ(canvas->GetScaleFactor(), 1.0f);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 100.0f);
    EXPECT_TRUE(canvas->GetReceivesEvents());
    EXPECT_FALSE(canvas->GetOverrideSorting());
    EXPECT_EQ(canvas->GetTargetDisplay(), 0);
}

// The setter and CheckConsistency have different lower limits, 0.0001 and 0.001. A value between
// them, such as 0.0005, passes the setter and is raised later.
TEST_F(CanvasTest, ScaleFactorsAreRaisedAndNaNIsIgnored)
{
    UI::Canvas* canvas = NewCanvas("scale");
    canvas->SetScaleFactor(0);
    EXPECT_EQ(canvas->GetScaleFactor(), 0.0001f);
    // NaN leaves the earlier value in place; it is neither stored nor turned into the minimum.
    canvas->SetScaleFactor(NAN);
    EXPECT_EQ(canvas->GetScaleFactor(), 0.0001f);
    canvas->SetScaleFactor(0.0005f);
    EXPECT_EQ(canvas->GetScaleFactor(), 0.0005f);
    canvas->CheckConsistency();
    EXPECT_EQ(canvas->GetScaleFactor(), 0.001f);
    // Negative values are raised to the same minimum as a scale factor of 0.
    canvas->SetReferencePixelsPerUnit(-3);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 0.0001f);
}

// Two different reasons give 0: an overlay ignores the call, while the world space canvas accepts
// layers but does not know this one.
TEST_F(CanvasTest, SortingLayersAreIgnoredOnOverlaysAndUnknownOnesStoreZero)
{
    UI::Canvas* overlay = NewCanvas("overlay");
    overlay->SetSortingLayerID(12345);
    EXPECT_EQ(overlay->GetSortingLayerID(), 0);

    UI::Canvas* world = NewCanvas("world", nullptr, UI::kRenderModeWorldSpace);
    world->SetSortingLayerID(987654);
    EXPECT_EQ(world->GetSortingLayerID(), 0);
}

TEST_F(CanvasTest, ACameraCanvasWithoutALiveCameraIsAnOverlaySizedToTheDisplay)
{
    SetScreenSize(1024, 768);
    UI::Canvas* canvas = NewCanvas("camera canvas", nullptr, UI::kRenderModeScreenSpaceCamera);
    // The stored mode stays as it was set. GetRenderMode resolves it, and without a camera the
    // result is an overlay.
    EXPECT_EQ(canvas->GetOwnRenderMode(), UI::kRenderModeScreenSpaceCamera);
    EXPECT_EQ(canvas->GetRenderMode(), UI::kRenderModeScreenSpaceOverlay);
    canvas->UpdateCanvasRectTransform(true);
    UI::RectTransform* rect = canvas->GetGameObject().QueryComponent<UI::RectTransform>();
    EXPECT_EQ(rect->GetSizeDelta().x, 1024.0f);
    EXPECT_EQ(rect->GetSizeDelta().y, 768.0f);
}

// Size and position both come out as 512 x 384, by different ways: the size is the display divided
// by the scale factor (1024 / 2), the position is the centre of the display, and the local scale
// is the factor itself. Size times scale covers the 1024 x 768 display again.
TEST_F(CanvasTest, AnOverlayIsSizedPlacedAndScaledFromTheDisplay)
{
    SetScreenSize(1024, 768);
    UI::Canvas* canvas = NewCanvas("overlay");
    // No canvas update follows: setting the factor has to refresh the rect transform by itself.
    canvas->SetScaleFactor(2);
    UI::RectTransform* rect = canvas->GetGameObject().QueryComponent<UI::RectTransform>();
    EXPECT_EQ(rect->GetSizeDelta().x, 512.0f);
    EXPECT_EQ(rect->GetSizeDelta().y, 384.0f);
    const Vector3f position = rect->GetPosition();
    EXPECT_FLOAT_EQ(position.x, 512.0f);
    EXPECT_FLOAT_EQ(position.y, 384.0f);
    EXPECT_FLOAT_EQ(position.z, 0.0f);
    const Vector3f scale = rect->GetLocalScale();
    EXPECT_FLOAT_EQ(scale.x, 2.0f);
    EXPECT_FLOAT_EQ(scale.y, 2.0f);
    EXPECT_FLOAT_EQ(scale.z, 2.0f);
}

TEST_F(CanvasTest, ACameraCanvasFollowsItsCameraUnlessTheCameraIsItsChild)
{
    GameObject* cameraHolder = NewUIObject("camera holder");
    TransformOf(*cameraHolder).SetPosition(Vector3f(5, 6, 7));
    Camera* outside = NewCamera("outside");
    TransformOf(outside->GetGameObject()).SetPosition(Vector3f(1, 2, 3));
    UI::Canvas* follows = NewCanvas("follows", nullptr, UI::kRenderModeScreenSpaceCamera);
    follows->SetCamera(outside);
    follows->SetPlaneDistance(10);
    // The unrotated camera looks along +z, so the canvas lands at the camera's x and y and at z =
    // 3 + 10.
    follows->AlignCanvasRectTransformWithCamera();
    const Vector3f moved = TransformOf(follows->GetGameObject()).GetPosition();
    EXPECT_FLOAT_EQ(moved.x, 1);
    EXPECT_FLOAT_EQ(moved.y, 2);
    EXPECT_FLOAT_EQ(moved.z, 13);

    UI::Canvas* parent = NewCanvas("parent", nullptr, UI::kRenderModeScreenSpaceCamera);
    TransformOf(parent->GetGameObject()).SetPosition(Vector3f(40, 50, 60));
    // A canvas that moved to its own child camera would take the camera along and move again at
    // the next alignment, so this one has to stay where it is.
    Camera* child = NewCamera("child", &parent->GetGameObject());
    parent->SetCamera(child);
    // Without this, a fallback to overlay mode could also explain why the canvas did not move.
    ASSERT_EQ(parent->GetRenderMode(), UI::kRenderModeScreenSpaceCamera);
    parent->AlignCanvasRectTransformWithCamera();
    const Vector3f kept = TransformOf(parent->GetGameObject()).GetPosition();
    EXPECT_FLOAT_EQ(kept.x, 40);
    EXPECT_FLOAT_EQ(kept.z, 60);
}

// The canvas is fresh and the writer gets no setting but the game object's ID, so this compares
// the defaults as well as the layout.
TEST_F(CanvasTest, TheStoredFormMatchesAnIndependentWriter)
{
    UI::Canvas* canvas = Add<UI::Canvas>(*NewUIObject("stored"));
    const int go = canvas->GetGameObject().GetInstanceID();
    EXPECT_EQ(WriteStreamed(*canvas), PythonStoredForm("canvas(out, " + std::to_string(go) + ")"));
}

// Reads bytes through a tree of the older version instead of the current layout, which sends them
// through the conversion for old data.
TEST_F(CanvasTest, AVersionTwoFormReadsWithTheThreeExtraChannels)
{
    UI::Canvas* canvas = Add<UI::Canvas>(*NewUIObject("old"));
    const int go = canvas->GetGameObject().GetInstanceID();
    CanvasVersion2 old;
    TypeTree tree;
    GenerateTree(old, tree);
    // The values differ from the defaults where it matters, such as 42.5 against a plane distance
    // of 100, so a field that was skipped would show.
    const std::vector<uint8_t> bytes = PythonStoredForm(
        "canvas(out, " + std::to_string(go) + ", render_mode=0, plane_distance=42.5, pixel_perfect=1, channels=3, "
        "sorting_order=-7, target_display=2)");
    SafeReadObjectAs(*canvas, tree, bytes, "Canvas");
    // 25 is 1 | 8 | 16. The stored 3 does not come through as it is: its bit 2 is absent from the
    // result.
    EXPECT_EQ(canvas->GetAdditionalShaderChannels(), 25);
    // The GetOwn getters give the stored values, before the canvas resolves them against its
    // camera or its parents.
    EXPECT_EQ(canvas->GetOwnRenderMode(), 0);
    EXPECT_EQ(canvas->GetPlaneDistance(), 42.5f);
    EXPECT_TRUE(canvas->GetOwnPixelPerfect());
    EXPECT_EQ(canvas->GetOwnSortingOrder(), -7);
    EXPECT_EQ(canvas->GetOwnTargetDisplay(), 2);
}

TEST_F(CanvasTest, OverlaysAreListedBySortingOrderThenInsertedBehindEqualOnes)
{
    UI::Canvas* five = NewCanvas("five");
    five->SetSortingOrder(5);
    UI::Canvas* minusThree = NewCanvas("minus three");
    minusThree->SetSortingOrder(-3);
    UI::CanvasManager& manager = UI::GetCanvasManager();
    // The canvas with order 5 was made first, so the sorting order must outweigh the order of
    // creation.
    EXPECT_LT(manager.GetRenderOrder(minusThree), manager.GetRenderOrder(five));

    // Equal orders: a later canvas is inserted behind; a full sort orders by instance ID.
    GameObject* a = NewUIObject("a");
    GameObject* b = NewUIObject("b");
    UI::Canvas* second = Add<UI::Canvas>(*b);
    second->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    second->SetSortingOrder(5);
    UI::Canvas* first = Add<UI::Canvas>(*a);
    first->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    // The order is changed while the canvas is off the list, so the AddCanvas below does the
    // placing with 5 already set.
    manager.RemoveCanvas(first);
    first->SetSortingOrder(5);
    manager.AddCanvas(first);
    // With the orders -3, 5, 5 already or newly listed, the added canvas must be the last entry,
    // at index size - 1.
    EXPECT_EQ(manager.GetRenderOrder(first), int(manager.GetRootCanvases().size()) - 1);
    EXPECT_GT(manager.GetRenderOrder(first), manager.GetRenderOrder(second));
    manager.SortCanvases();
    // Which of the two got the smaller ID is not assumed, so the expected result is worked out
    // from the IDs themselves.
    const bool firstHasTheSmallerID = first->GetInstanceID() < second->GetInstanceID();
    EXPECT_EQ(manager.GetRenderOrder(first) < manager.GetRenderOrder(second), firstHasTheSmallerID);
    EXPECT_EQ(manager.GetRenderOrder(minusThree), 0);
}

// The far canvas is made second, so its place in front comes from the distance and not from the
// order of insertion. Both use one camera, which leaves the plane distance as the difference.
TEST_F(CanvasTest, CameraCanvasesWithTheGreaterPlaneDistanceComeFirst)
{
    Camera* camera = NewCamera("eye");
    UI::Canvas* near = NewCanvas("near", nullptr, UI::kRenderModeScreenSpaceCamera);
    near->SetCamera(camera);
    near->SetPlaneDistance(10);
    UI::Canvas* far = NewCanvas("far", nullptr, UI::kRenderModeScreenSpaceCamera);
    far->SetCamera(camera);
    far->SetPlaneDistance(100);
    UI::CanvasManager& manager = UI::GetCanvasManager();
    EXPECT_LT(manager.GetRenderOrder(far), manager.GetRenderOrder(near));
}

// A nested canvas is held in its parent's list, an overriding one in the manager's root list.
// GetRenderOrder answers with the size of the root list for a canvas that is not in it, one past
// the last valid index.
TEST_F(CanvasTest, NestedCanvasesSortOnlyWhenOverridingAndOtherwiseHaveNoRenderOrder)
{
    UI::Canvas* root = NewCanvas("root");
    UI::Canvas* nested = NewCanvas("nested", &root->GetGameObject());
    UI::CanvasManager& manager = UI::GetCanvasManager();
    EXPECT_EQ(nested->GetParentCanvas(), root);
    EXPECT_EQ(manager.GetRenderOrder(nested), int(manager.GetRootCanvases().size()));
    ASSERT_EQ(root->GetNestedCanvases().size(), 1u);

    // The canvas changes lists in both directions: it must leave the old list as it enters the new
    // one, or it would be handled twice.
    nested->SetOverrideSorting(true);
    EXPECT_TRUE(root->GetNestedCanvases().empty());
    EXPECT_LT(manager.GetRenderOrder(nested), int(manager.GetRootCanvases().size()));
    nested->SetOverrideSorting(false);
    EXPECT_EQ(root->GetNestedCanvases().size(), 1u);
    EXPECT_EQ(manager.GetRenderOrder(nested), int(manager.GetRootCanvases().size()));

    // On a canvas without a parent the setting has no effect, and the getter keeps answering
    // false.
    root->SetOverrideSorting(true);
    EXPECT_FALSE(root->GetOverrideSorting());
}

// While the middle canvas is active it is the nearest one above. After Deactivate,
// SyncTransformParent searches again and has to pass over it to reach the top.
TEST_F(CanvasTest, ACanvasUnderAnInactiveCanvasAttachesToTheNextOneAbove)
{
    UI::Canvas* top = NewCanvas("top");
    GameObject* middle = NewUIObject("middle", &top->GetGameObject());
    Add<UI::Canvas>(*middle);
    UI::Canvas* inner = NewCanvas("inner", middle);
    EXPECT_EQ(inner->GetParentCanvas()->GetGameObjectPtr(), middle);
    middle->Deactivate();
    inner->SyncTransformParent();
    EXPECT_EQ(inner->GetParentCanvas(), top);
}

TEST_F(CanvasTest, DisplaySizesOutsideTheExtraDisplaysAreTheMainScreens)
{
    SetScreenSize(1125, 2436);
    // The main display itself, an index with no display behind it, and a negative one.
    for (int display : {0, 7, -1})
    {
        const Vector2f size = UI::CanvasManager::GetDisplaySize(display);
        EXPECT_EQ(size.x, 1125.0f) << display;
        EXPECT_EQ(size.y, 2436.0f) << display;
    }
}

// Uses a recording device on the stack, so the device that was current is kept and put back before
// the local one goes out of scope.
TEST_F(CanvasTest, OverlaysPrepareTheDeviceOnlyForTheirDisplay)
{
    GfxDeviceRecording device(kGfxRendererNull);
    GfxDevice* previous = GetUncheckedGfxDevice();
    SetGfxDevice(&device);
    ShaderPassContextInitialize();
    UI::Canvas* canvas = NewCanvas("overlay");
    canvas->SetTargetDisplay(1);
    // Forgets the calls made so far, so the Clear entries below come from RenderOverlays.
    device.ClearRecord();
    UI::GetCanvasManager().RenderOverlays(0);
    // The canvas is on display 1, so rendering display 0 must not even clear.
    EXPECT_TRUE(device.RecordOf("Clear").empty());

    canvas->SetTargetDisplay(0);
    UI::GetCanvasManager().RenderOverlays(0);
    ASSERT_EQ(device.RecordOf("Clear").size(), 1u);
    EXPECT_EQ(device.GetViewport(), RectT<int>(0, 0, 1125, 2436));
    // x and y are the width and height in pixels, z and w are 1 plus their reciprocals.
    const Vector4f params = device.GetBuiltinParamValues().GetVectorParam(kShaderVecScreenParams);
    EXPECT_EQ(params.x, 1125.0f);
    EXPECT_EQ(params.y, 2436.0f);
    EXPECT_FLOAT_EQ(params.z, 1.0f + 1.0f / 1125.0f);
    EXPECT_FLOAT_EQ(params.w, 1.0f + 1.0f / 2436.0f);
    const Lumaq::FastPropertyName zTest("vorla_GUIZTestMode");
    // The sheet is read as raw bytes at an offset. A negative offset means the property is not
    // there, so it has to be ruled out before the read.
    const int offset = g_SharedPassContext->properties.FindFloatOffset(zTest);
    ASSERT_GE(offset, 0);
    EXPECT_EQ(*reinterpret_cast<const float*>(g_SharedPassContext->properties.GetValueData(offset)), 8.0f);
    SetGfxDevice(previous);
}

TEST_F(CanvasTest, ACameraCanvasIsEmittedOnlyForItsOwnCamera)
{
    Camera* mine = NewCamera("mine");
    Camera* other = NewCamera("other");
    UI::Canvas* canvas = NewCanvas("camera canvas", nullptr, UI::kRenderModeScreenSpaceCamera);
    canvas->SetCamera(mine);
    // Gives the canvas something to emit; the update after it has to run before the emit call.
    NewDrawnElement(canvas->GetGameObject(), Rectf(0, 0, 100, 100));
    UpdateCanvases();
    UI::GetCanvasManager().EmitWorldScreenspaceCameraGeometry(UI::kCanvasOnScreenCameras | UI::kCanvasOffScreenCameras, -1);
    IntermediateRenderers& mineList = GetIntermediateRendererManager().GetIntermediateRenderers(mine->GetInstanceID());
    IntermediateRenderers& otherList = GetIntermediateRendererManager().GetIntermediateRenderers(other->GetInstanceID());
    EXPECT_EQ(mineList.GetRendererCount(), 1u);
    EXPECT_EQ(otherList.GetRendererCount(), 0u);
    // The emitted renderer counts as a user of the canvas's assets. Clearing the camera's list
    // below must release that use and bring the count back to 0.
    EXPECT_EQ(canvas->GetAssetUsers().GetCount(), 1u);

    // Asking directly for the wrong camera must add nothing either.
    UI::GetCanvasManager().EmitGeometryForCamera(other);
    EXPECT_EQ(otherList.GetRendererCount(), 0u);
    mineList.Clear(0);
    EXPECT_EQ(canvas->GetAssetUsers().GetCount(), 0u);
}

TEST_F(CanvasTest, ATransparentCanvasSchedulesNothingAndKeepsItsBatchesEmpty)
{
    UI::Canvas* canvas = NewCanvas("batches");
    NewDrawnElement(canvas->GetGameObject(), Rectf(0, 0, 100, 100));
    UpdateCanvases();
    // Batches are generated by jobs, so their list may be read only after this wait.
    canvas->WaitOnBatchGeneration();
    EXPECT_EQ(canvas->GetBatches().batches.size(), 1u);

    UI::CanvasGroup* group = Add<UI::CanvasGroup>(canvas->GetGameObject());
    group->SetAlpha(0);
    // Asks for a rebuild by hand, so that an empty result comes from the alpha of 0 and not from
    // the update finding nothing to do.
    canvas->GetCanvasData().SetFlags(UI::kRebuildBatches);
    UpdateCanvases();
    // An empty fence shows that no job was scheduled, which is why no wait is needed here. The
    // batch from the first half must be gone as well.
    EXPECT_TRUE(canvas->GetBatches().batchFence.IsEmpty());
    EXPECT_TRUE(canvas->GetBatches().batches.empty());
}
