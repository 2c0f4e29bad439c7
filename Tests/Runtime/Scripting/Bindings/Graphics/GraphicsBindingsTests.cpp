/*
 * Checks the camera, renderer, texture and material bindings, partly by calling the binding
 * functions directly and partly by invoking the managed methods by name, and compares the outcome
 * with the native objects. The fixture records the game objects it makes by instance ID and
 * destroys them after each test, then has the render manager process its pending camera changes.
 * Ray casts are observed through a recorder installed as the process-wide raycast interface, which
 * has to be taken out again before the recorder goes out of scope.
 */
#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Tests/Support/RaycastStub.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/Engine/TextureScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
// Fetches the native pointer cached in a script wrapper. The cast to T is unchecked, so the caller
// must name the right native type; a wrapper whose constructor failed gives null, as the texture
// test relies on.
template<class T>
T* NativeOf(void* wrapper)
{
    return static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(static_cast<ScriptingObjectPtr>(wrapper)));
}

class GraphicsBindingsTest : public BatchDeleteTest
{
protected:
    void SetUp() override
    {
        BatchDeleteTest::SetUp();
        GraphicsSettings::InitializeClass();
    }
    void TearDown() override
    {
        // Objects are kept as instance IDs, not pointers, so one that a test has already destroyed
        // resolves to null and is skipped.
        for (int32_t id : m_Objects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(static_cast<GameObject*>(go));
        m_Objects.clear();
        // Destroyed cameras may still be waiting in the manager's pending changes. They are
        // processed here so that the next test starts with a correct camera count.
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->AddRemoveCamerasDelayed();
        BatchDeleteTest::TearDown();
    }

    GameObjectScript* MakeGameObject(const char* name)
    {
        GameObjectScript* go = NewGameObject(dravik_string_new(name));
        m_Objects.push_back(NativeOf<GameObject>(go)->GetInstanceID());
        return go;
    }
    template<class T>
    T* Add(GameObjectScript* go)
    {
        return reinterpret_cast<T*>(AddComponent(go, ScriptTypeOf<T>()));
    }
    CameraScript* MakeCamera(const char* name, float depth)
    {
        CameraScript* camera = Add<CameraScript>(MakeGameObject(name));
        // The depth is set before the manager takes in the pending camera. Without the call that
        // follows, the new camera might not be listed yet when a test asks for the cameras.
        NativeOf<Camera>(camera)->SetDepth(depth);
        GetRenderManager().AddRemoveCamerasDelayed();
        return camera;
    }

    std::vector<int32_t> m_Objects;
};

// Records the casts it is asked for and hits one game object.
struct RecordingRaycast : RaycastStub
{
    // Leaves the hit structure untouched and bases its answer on hitObject, which is inherited
    // from the stub: set means a hit, null means a miss. The cast is recorded in both cases.
    bool Raycast(const Ray& ray, float distance, int mask, QueryTriggerInteraction interaction, RaycastHit&) override
    {
        casts.push_back({ray, distance, uint32_t(mask), interaction});
        return hitObject != nullptr;
    }
    struct Cast
    {
        Ray ray;
        float distance;
        uint32_t mask;
        int interaction;
    };
    std::vector<Cast> casts;
};
} // namespace

TEST_F(GraphicsBindingsTest, GetAllCamerasNeedsRoomForEveryCameraAndListsScreenCamerasFirst)
{
    // The camera with the greater depth is made first, so the expected order, front at -1 before
    // back at 2, cannot come from the order of creation.
    CameraScript* back = MakeCamera("back", 2);
    CameraScript* front = MakeCamera("front", -1);
    DravikClass* camera = ScriptClassOf<CameraScript>();
    ASSERT_EQ(2, CameraAllCamerasCount());

    DravikArray* small = dravik_array_new(camera, 1);
    Outcome tooSmall = Call(camera, "GetAllCameras", nullptr, {small});
    EXPECT_EQ("System.ArgumentException", tooSmall.ExceptionClass());
    EXPECT_EQ("Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the "
              "needed size.",
              tooSmall.ExceptionMessage());
    // The size is checked before anything is written, so the single slot is still null after the
    // exception.
    EXPECT_EQ(nullptr, dravik_array_get_ref(small, 0));

    DravikArray* roomy = dravik_array_new(camera, 4);
    Outcome filled = Call(camera, "GetAllCameras", nullptr, {roomy});
    ASSERT_EQ(nullptr, filled.exception);
    EXPECT_EQ(2, filled.Int());
    // Screen cameras in ascending depth.
    EXPECT_EQ(&front->base.base.base.header, dravik_array_get_ref(roomy, 0));
    EXPECT_EQ(&back->base.base.base.header, dravik_array_get_ref(roomy, 1));
    EXPECT_EQ(nullptr, dravik_array_get_ref(roomy, 2));

    EXPECT_EQ("System.NullReferenceException", Call(camera, "GetAllCameras", nullptr, {nullptr}).ExceptionClass());
}

TEST_F(GraphicsBindingsTest, RaycastTryCastsWithCullingAndEventMaskButNeverLayerTwo)
{
    CameraScript* camera = MakeCamera("eye", 0);
    Camera& native = *NativeOf<Camera>(camera);
    native.SetCullingMask(0xF0F7u);
    // GetState gives read-only access, so the constness is cast away to put the event mask
    // straight into the camera's state.
    const_cast<Camera::CopiableState&>(native.GetState()).eventMask = 0x0FFFu;
    GameObjectScript* target = MakeGameObject("target");

    RecordingRaycast raycast;
    raycast.hitObject = NativeOf<GameObject>(target);
    // The direction has length 2 on purpose: the recorded ray must have z = 1, which shows that
    // the binding normalizes it.
    const RayScript ray{{0, 0, 0}, {0, 0, 2}};
    // No interface: nothing.
    EXPECT_EQ(nullptr, CameraRaycastTry(camera, ray, 10, -1));
    SetRaycastInterface(&raycast);
    // With the recorder in place, a zero distance and a zero direction are both turned away before
    // the interface is reached, which the empty cast list confirms.
    EXPECT_EQ(nullptr, CameraRaycastTry(camera, ray, 0, -1));
    EXPECT_EQ(nullptr, CameraRaycastTry(camera, RayScript{{0, 0, 0}, {0, 0, 0}}, 10, -1));
    EXPECT_TRUE(raycast.casts.empty());

    EXPECT_EQ(target, CameraRaycastTry(camera, ray, 10, 0));
    ASSERT_EQ(1u, raycast.casts.size());
    // The two camera masks are combined and bit 2 is cleared: 0xF0F7 & 0x0FFF = 0x00F7, and
    // without the 0x4 of layer two 0x00F3 remains. The last argument was 0 in this call, so it
    // does not narrow the mask.
    EXPECT_EQ(0x00F3u, raycast.casts[0].mask);
    EXPECT_EQ(0, raycast.casts[0].interaction);
    EXPECT_FLOAT_EQ(10, raycast.casts[0].distance);
    EXPECT_FLOAT_EQ(1, raycast.casts[0].ray.m_Direction.z);
    // The distance may be as short as the float epsilon and the direction
    // longer than 1e-5; a miss names nothing.
    struct Case
    {
        RayScript ray;
        float distance;
        bool casts;
    };
    const float epsilon = 1.1920929e-7f;
    // Each limit is tried from both sides. nextafter gives the largest float below epsilon, so the
    // first two rows pin the distance limit to one float step, with epsilon itself still casting;
    // the lengths 2e-5 and 5e-6 lie on either side of 1e-5.
    const Case cases[] = {
        {ray, epsilon, true},
        {ray, std::nextafter(epsilon, 0.0f), false},
        {RayScript{{0, 0, 0}, {0, 2e-5f, 0}}, 10, true},
        {RayScript{{0, 0, 0}, {0, 5e-6f, 0}}, 10, false},
    };
    for (const Case& c : cases)
    {
        raycast.casts.clear();
        EXPECT_EQ(c.casts ? target : nullptr, CameraRaycastTry(camera, c.ray, c.distance, -1)) << c.distance;
        ASSERT_EQ(c.casts ? 1u : 0u, raycast.casts.size()) << c.distance;
        if (c.casts)
        {
            // Even a direction of length 2e-5 has to arrive with length 1, so short directions
            // that pass the limit are normalized as well.
            EXPECT_FLOAT_EQ(1, Magnitude(raycast.casts[0].ray.m_Direction));
        }
    }
    raycast.hitObject = nullptr;
    EXPECT_EQ(nullptr, CameraRaycastTry(camera, ray, 10, -1));
    // The 2D cast has no interface here.
    EXPECT_EQ(nullptr, CameraRaycastTry2D(camera, ray, 10, -1));
    // The recorder is a local variable, so the global interface pointer must be reset before the
    // test returns or it would dangle.
    SetRaycastInterface(nullptr);
}

TEST_F(GraphicsBindingsTest, SortingOrderKeepsTheLowSixteenBitsSigned)
{
    GameObjectScript* go = MakeGameObject("sorted");
    DravikClass* meshRenderer = CoreClass("VorlaEngine", "Renderer");
    ASSERT_NE(nullptr, meshRenderer);
    // The renderer is added on the native side by type name and its wrapper is fetched afterwards,
    // so the stored value can be read both natively and through the binding.
    Renderer* renderer = static_cast<Renderer*>(
        AddComponentUnchecked(*NativeOf<GameObject>(go), Vorla::Type::FindTypeByName("MeshRenderer", Vorla::Type::kCaseSensitive)));
    auto* script = reinterpret_cast<RendererScript*>(Scripting::ScriptingWrapperFor(renderer));
    struct Case
    {
        int32_t given;
        int32_t stored;
    };
    // The order is cut to 16 bits and read as signed: 70000 - 65536 = 4464, 32768 becomes -32768
    // and 65535 becomes -1, while -1 and 12 fit and stay as they are.
    for (const Case& c : {Case{70000, 4464}, Case{32768, -32768}, Case{-1, -1}, Case{65535, -1}, Case{12, 12}})
    {
        RendererSetSortingOrder(script, c.given);
        EXPECT_EQ(c.stored, renderer->GetSortingOrder()) << c.given;
        EXPECT_EQ(c.stored, RendererSortingOrder(script)) << c.given;
    }
}

TEST_F(GraphicsBindingsTest, TexturesCreatedFromScriptsCheckTheirParametersAndReadability)
{
    DravikClass* texture2D = ScriptClassOf<Texture2DScript>();
    int32_t four = 4, two = 2;
    // Value arguments are passed by address and object references as they are. Width and height
    // differ, so swapped arguments would show in the checks below.
    auto* texture = reinterpret_cast<Texture2DScript*>(New(texture2D, {&four, &two}));
    Texture2D* native = NativeOf<Texture2D>(texture);
    ASSERT_NE(nullptr, native);
    EXPECT_EQ(4, TextureWidth(&texture->base));
    EXPECT_EQ(2, TextureHeight(&texture->base));
    EXPECT_EQ(TextureFormat(4), native->GetDataFormat());

    // Refused sizes leave no texture behind.
    const size_t before = Object::GetLoadedObjectCount();
    // Allocation and constructor call are separate steps here, which keeps the wrapper at hand
    // after the constructor has raised, so its native pointer can still be examined.
    DravikObject* refused = dravik_object_new(texture2D);
    int32_t width = 100000, height = 4;
    Outcome failed = Call(texture2D, ".ctor", refused, {&width, &height});
    EXPECT_EQ("VorlaEngine.VorlaException", failed.ExceptionClass());
    EXPECT_EQ("Failed to create texture because of invalid parameters.", failed.ExceptionMessage());
    EXPECT_EQ(before, Object::GetLoadedObjectCount());
    EXPECT_EQ(nullptr, NativeOf<Texture2D>(refused));

    {
        LogCapture log;
        DravikArray* empty = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Byte"), 0);
        // An empty array only logs a message and returns without an exception, whereas the array
        // of three bytes below, too short for a 4 by 2 texture, raises one.
        EXPECT_EQ(nullptr, Call(texture2D, "LoadRawTextureData", texture, {empty}).exception);
        EXPECT_TRUE(log.Contains("No texture data provided to LoadRawTextureData")) << log.Text();
    }
    DravikArray* few = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Byte"), 3);
    Outcome overread = Call(texture2D, "LoadRawTextureData", texture, {few});
    EXPECT_EQ("LoadRawTextureData: not enough data provided (will result in overread).", overread.ExceptionMessage());

    native->SetName("locked");
    bool yes = true;
    // Applying with both flags true takes the pixels away from scripts, which the refused read
    // below depends on. The overload is selected by naming a parameter type.
    ASSERT_EQ(nullptr, CallOverload(texture2D, "Apply", "System.Boolean", texture, {&yes, &yes}).exception);
    float half = 0.5f;
    Outcome unreadable = Call(texture2D, "GetPixelBilinear", texture, {&half, &half});
    EXPECT_EQ("VorlaEngine.VorlaException", unreadable.ExceptionClass());
    EXPECT_EQ("Texture 'locked' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
              "readable in the Texture Import Settings.",
              unreadable.ExceptionMessage());
    // The texture was not made through the fixture, so TearDown does not know it and the test has
    // to destroy it.
    DestroySingleObject(native);
}

TEST(GraphicsBindings, CopyingPropertiesFromANullMaterialLogsAndRaisesNothing)
{
    DravikClass* material = ScriptClassOf<MaterialScript>();
    // Allocated without running a constructor, so there is no native material behind it. The null
    // source is noticed before this missing target is, which is why the copy logs a message and
    // does not raise.
    DravikObject* gone = dravik_object_new(material);
    LogCapture log;
    Outcome copied = Call(material, "CopyPropertiesFromMaterial", gone, {nullptr});
    EXPECT_EQ(nullptr, copied.exception);
    EXPECT_TRUE(log.Contains("Trying to copy properties from null material.")) << log.Text();
    // Other calls on a destroyed material raise the null reference.
    EXPECT_EQ("System.NullReferenceException", Call(material, "get_passCount", gone).ExceptionClass());
}
