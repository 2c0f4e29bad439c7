// Raw images on a real canvas: the quad's UVs read back from the mesh
// builder, the native size of a part of the texture and the rebuilds a
// texture change asks for. The white quad without a texture is drawn by the
// whole-player scene test.
#include "Scripts/UI/RawImage.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <vector>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
struct RawImageTest : ::testing::Test
{
    GameObject* canvasObject = nullptr;
    GameObject* imageObject = nullptr;
    RawImageScript* image = nullptr;
    VertexHelperScript* vh = nullptr;
    std::vector<Object*> objects;

    void SetUp() override
    {
        InitializeBatchDelete();
        EnsureUIClasses();
        canvasObject = &NewUIObject("canvas");
        ASSERT_NE(AddComponentUnchecked(*canvasObject, TypeOf<UI::Canvas>()), nullptr);
        imageObject = &NewUIObject("raw", canvasObject);
        Rect().SetSizeDelta(Vector2f(100, 50));
        image = reinterpret_cast<RawImageScript*>(AddScript(*imageObject, UIClass("RawImage")));
        ASSERT_NE(image, nullptr);
        vh = NewVertexHelper();
        Settle();
    }
    void TearDown() override
    {
        VertexHelperDispose(vh);
        DestroyNow(*canvasObject);
        Settle();
        for (Object* object : objects)
            DestroySingleObject(object);
        CleanupBatchDelete();
    }
    static void Settle() { CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance()); }
    UI::RectTransform& Rect() { return *static_cast<UI::RectTransform*>(imageObject->QueryComponent<Transform>()); }
    ObjectScript* MakeTexture(int w, int h)
    {
        auto* texture = reinterpret_cast<Texture2DScript*>(dravik_object_new(ScriptClassOf<Texture2DScript>()));
        Texture2DConstruct(texture, w, h);
        objects.push_back(static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(texture))));
        return &texture->base.base;
    }
    bool Queued()
    {
        IndexedSetScript* queue = CanvasUpdateRegistryInstance()->m_GraphicRebuildQueue;
        for (int32_t i = 0; i < IndexedSetCount(queue); ++i)
            if (IndexedSetGet(queue, i) == reinterpret_cast<DravikObject*>(image))
                return true;
        return false;
    }
    UIVertexScript Vertex(int32_t i)
    {
        UIVertexScript v{};
        VertexHelperPopulateUIVertex(vh, v, i);
        return v;
    }
};

TEST_F(RawImageTest, TheUVRectPicksThePartOfTheTextureAndItsNativeSize)
{
    RawImageSetTexture(image, MakeTexture(512, 256));
    RawImageSetUVRect(image, {0.25f, 0.25f, 0.5f, 0.5f});
    RawImagePopulateMesh(image, vh);
    ASSERT_EQ(VertexHelperVertCount(vh), 4);
    const float expected[4][2] = {{0.25f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.25f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(Vertex(i).uv0.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(Vertex(i).uv0.y, expected[i][1]) << i;
    }

    RawImageSetTexture(image, MakeTexture(640, 480));
    RawImageSetUVRect(image, {0.0f, 0.0f, 0.5f, 1.0f});
    RawImageSetNativeSize(image);
    EXPECT_EQ(Rect().GetSizeDelta(), Vector2f(320, 480));
    EXPECT_EQ(Rect().GetAnchorMax(), Rect().GetAnchorMin());
}

TEST_F(RawImageTest, OnlyANewTextureOrRectAsksForARebuild)
{
    ObjectScript* texture = MakeTexture(64, 64);
    RawImageSetTexture(image, texture);
    EXPECT_TRUE(Queued());
    Settle();
    RawImageSetTexture(image, texture);
    RawImageSetUVRect(image, {0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_FALSE(Queued()) << "the same texture and rect again";
    RawImageSetUVRect(image, {0.0f, 0.0f, 2.0f, 1.0f});
    EXPECT_TRUE(Queued());
}
} // namespace
