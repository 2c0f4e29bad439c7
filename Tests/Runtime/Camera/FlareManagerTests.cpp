// Lens flares: the visibility fade per camera with screen bounds and an
// occlusion ray, the image cells of the texture layouts, and drawing, which
// needs the camera's visibilities (its added flare layer).
#include "Runtime/Camera/FlareManager.h"

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Tests/Support/RaycastStub.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
// Stands in for the physics raycast: it answers with a preset result and keeps the arguments of
// the latest cast for the test to read. The RaycastHit is left unfilled, so code run against it
// may rely on the return value alone.
struct FakeRaycast : RaycastStub
{
    bool hit = false;
    int calls = 0;
    float distance = 0;
    uint32_t mask = 0;
    int interaction = -1;
    Vector3f direction{0, 0, 0};
    std::thread::id thread;
    bool Raycast(const Ray& ray, float length, int layers, QueryTriggerInteraction triggers, RaycastHit&) override
    {
        ++calls;
        thread = std::this_thread::get_id();
        distance = length;
        mask = uint32_t(layers);
        interaction = triggers;
        direction = ray.m_Direction;
        return hit;
    }
};

// Puts one camera and one flare into the process-wide flare manager, with the time and raycast
// interfaces under the test's control. Because that state outlives the fixture, TearDown has to
// undo each registration.
class FlareManagerTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        graphicstests::EnsureGraphicsObjectClasses();
        m_Time = NewPlayerTestObject<TimeManager>();
        m_Time->Reset();
        // The fixed frame time makes the fades countable: with the fade speed of 3 set below, one
        // update adds 3 / 60 = 0.05.
        m_Time->activeClock.deltaTime = 1.0f / 60.0f;
        SetManagerPtrInContext(kTimeManager, m_Time);
        m_Camera = NewCamera("flares");
        // Drawing into a 512 x 512 surface.
        m_Color = {};
        // The surface is a member because the handle given to the camera points at it, so it has
        // to live as long as the camera may use it.
        m_Color.width = m_Color.height = 512;
        m_Color.colorSurface = true;
        RenderSurfaceHandle handle(&m_Color);
        m_Camera->SetTargetTextureBuffers(nullptr, 0, 1, &handle, RenderSurfaceHandle(), nullptr);
        GetFlareManager().AddCamera(*m_Camera);
        GetRenderManager().SetCurrentCameraAndStackState(m_Camera, nullptr);
        m_Index = GetFlareManager().AddFlare();
        // A reused slot keeps what its last producer filled in.
        Entry() = FlareManager::FlareEntry();
        Entry().used = 1;
        Entry().position = Vector3f(0, 0, 10);
        Entry().fadeSpeed = 3.0f;
    }
    void TearDown() override
    {
        // A test's fake raycast is a local of its body and is already gone here, so the pointer is
        // dropped before the rest of the teardown.
        SetRaycastInterface(nullptr);
        // Gives the slot back, so the next test's AddFlare can take it again.
        Entry().used = 0;
        GetRenderManager().SetCurrentCameraAndStackState(nullptr, nullptr);
        GetFlareManager().RemoveCamera(*m_Camera);
        // The context must let go of the time manager before the object is destroyed, or later
        // lookups would find a dead pointer.
        SetManagerPtrInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        CameraTest::TearDown();
    }
    FlareManager::FlareEntry& Entry() { return GetFlareManager().GetEntry(m_Index); }
    float Visibility() const { return GetFlareManager().GetVisibility(*m_Camera, m_Index); }
    // Updates until the visibility reaches the target; the number of frames, or -1.
    int FramesUntil(float target)
    {
        for (int frame = 1; frame <= 1000; ++frame)
        {
            GetFlareManager().Update();
            // The comparison is exact, so a fade that stops just short of the target does not
            // count. The limit of 1000 frames ends the loop when the target is never reached, as
            // with an occluded flare.
            if (Visibility() == target)
                return frame;
        }
        return -1;
    }

    TimeManager* m_Time = nullptr;
    RenderSurfaceBase m_Color;
    Camera* m_Camera = nullptr;
    int m_Index = -1;
};
} // namespace

// Fading in takes 1 / 0.05 = 20 updates. Fading out runs at half that rate, 0.025 an update, and
// so takes 40.
TEST_F(FlareManagerTest, AtSixtyFramesASecondFadeSpeedThreeFadesInInTwentyFramesAndOutInForty)
{
    EXPECT_EQ(0.0f, Visibility());
    EXPECT_EQ(20, FramesUntil(1.0f));
    // Off the screen's right side.
    Entry().position = Vector3f(100, 0, 10);
    for (int frame = 1; frame <= 40; ++frame)
        GetFlareManager().Update();
    // Forty steps of 0.025 in floats leave a residue below any visible value.
    EXPECT_NEAR(0.0f, Visibility(), 1e-6f);
    // One more update takes the residue to exactly zero. FramesUntil updates before it compares,
    // so 1 is the smallest count it can return.
    EXPECT_EQ(1, FramesUntil(0.0f));
    // A reused slot starts hidden for every camera.
    Entry().position = Vector3f(0, 0, 10);
    // Fades back in fully first, so that the zero read after AddFlare comes from reusing the slot
    // and not from the fade-out above.
    FramesUntil(1.0f);
    // Clearing the flag is what frees the slot; AddFlare then hands out the same index.
    Entry().used = 0;
    EXPECT_EQ(m_Index, GetFlareManager().AddFlare());
    EXPECT_EQ(0.0f, Visibility());
}

TEST_F(FlareManagerTest, TheScreenEdgeAndTheFarPlaneHideAndADirectionalFlareIgnoresTheFarPlane)
{
    m_Camera->SetOrthographic(true);
    m_Camera->SetOrthographicSize(4);
    // The orthographic size is half the view height, so the half width is 4 times the aspect and
    // the left edge lies at minus that.
    const float edge = -4.0f * m_Camera->GetAspect();
    // The edge case below means something only if the point lands on viewport x = 0 exactly, hence
    // an exact check that stops the test.
    ASSERT_EQ(0.0f, m_Camera->WorldToViewportPoint(Vector3f(edge, 0, 10)).x);
    struct Case
    {
        const char* what;
        Vector3f position;
        bool directional;
        // One update from hidden gives 0.05 when the flare is in view and leaves 0 when it is not.
        // A point exactly on the edge counts as outside.
        float expected;
    } cases[] = {
        {"inside", Vector3f(0, 0, 10), false, 0.05f},
        {"left edge", Vector3f(edge, 0, 10), false, 0.0f},
        {"past the far plane", Vector3f(0, 0, 2000), false, 0.0f},
        {"directional, forward", Vector3f(0, 0, 1), true, 0.05f},
    };
    for (const Case& c : cases)
    {
        // Adding the camera again starts its visibilities over at zero. Without this the left edge
        // case would begin at the 0.05 of the case before and end at 0.025 instead of 0.
        GetFlareManager().AddCamera(*m_Camera);
        Entry().position = c.position;
        // For a directional flare the position is read as a direction, so (0, 0, 1) means forward
        // and not a point one unit away.
        Entry().directional = c.directional ? 1 : 0;
        GetFlareManager().Update();
        EXPECT_FLOAT_EQ(c.expected, Visibility()) << c.what;
    }
}

TEST_F(FlareManagerTest, AHitOnTheRayTowardsTheFlareKeepsItHidden)
{
    FakeRaycast raycast;
    SetRaycastInterface(&raycast);
    Entry().ignoreLayers = 0x0000FFFFu;
    raycast.hit = true;
    // -1 means that a thousand updates went by without full visibility; the next check shows that
    // the fade did not even begin.
    EXPECT_EQ(-1, FramesUntil(1.0f));
    EXPECT_EQ(0.0f, Visibility());
    // The ray is as long as the way from the camera to the flare, here 10, so colliders behind the
    // flare cannot hide it.
    EXPECT_FLOAT_EQ(10.0f, raycast.distance);
    // The cast gets the complement of the ignored layers: ~0x0000FFFF is 0xFFFF0000.
    EXPECT_EQ(0xFFFF0000u, raycast.mask);
    // Triggers count as the physics settings say; the cast syncs the
    // physics scene, so it runs on the calling thread, not in a job.
    EXPECT_EQ(0, raycast.interaction);
    EXPECT_EQ(std::this_thread::get_id(), raycast.thread);
    raycast.hit = false;
    // With the way clear, the very next update takes the first step of 0.05; the blocked frames
    // leave no delay behind.
    GetFlareManager().Update();
    EXPECT_FLOAT_EQ(0.05f, Visibility());

    // A directional flare casts back along its axis, 10000 long.
    Entry().directional = 1;
    Entry().position = Vector3f(0, 0, 1);
    GetFlareManager().Update();
    EXPECT_EQ(10000.0f, raycast.distance);
    EXPECT_EQ(-1.0f, raycast.direction.z);
}

TEST(FlareImageRect, LayoutsPlaceTheirImages)
{
    // The two insets differ, so a mix-up of the x and y axes would show in the results.
    const Vector2f h(0.01f, 0.02f);
    struct Case
    {
        int layout, image;
        // Top is larger than bottom because v grows upwards. Layout 0, image 0 is the upper half
        // of the texture, 0 to 1 by 1 to 0.5, which the insets shrink to 0.01 to 0.99 by 0.98 to
        // 0.52.
        float left, top, right, bottom;
    } cases[] = {
        {0, 0, 0.01f, 0.98f, 0.99f, 0.52f},
        {0, 3, 0.01f, 0.23f, 0.49f, 0.02f},
        {1, 2, 0.0f, 0.25f, 0.49f, 0.02f},
        {1, 4, 0.76f, 0.48f, 0.99f, 0.395f},
        // A grid of two columns: image 3 is the lower-right cell.
        {3, 3, 0.51f, 0.48f, 0.99f, 0.02f},
        {5, 5, 0.26f, 0.73f, 0.49f, 0.52f},
    };
    // Layout 5 counts along four columns: image 5 is column 1 of row 1 from the top, the cell 0.25
    // to 0.5 by 0.75 to 0.5. Inset by h it becomes 0.26 to 0.49 by 0.73 to 0.52.
    for (const Case& c : cases)
    {
        float rect[4];
        GetFlareImageRect(c.layout, c.image, h, rect);
        EXPECT_NEAR(c.left, rect[0], 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(c.top, rect[1], 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(c.right, rect[2], 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(c.bottom, rect[3], 1e-6f) << c.layout << " " << c.image;
    }
}

// Each corner offset is the one before turned by a quarter. From the extent (1, 2) come (-1, -2),
// (2, -1), (1, 2) and (-2, 1), which around (10, 20) give the expected positions.
TEST(FlareElementQuad, CornersTurnWithTheExtent)
{
    FlareVertex v[4];
    const ColorRGBA32 white(255, 255, 255, 255);
    SetupMonoFlareElement(v, Vector2f(1, 2), Vector2f(0.1f, 0.9f), Vector2f(0.8f, 0.2f), white, Vector3f(10, 20, -5));
    // The first corner takes u from the second texture coordinate and v from the first, so u runs
    // from 0.8 to 0.1 along the first side.
    const float expected[4][4] = {{9, 18, 0.8f, 0.9f}, {12, 19, 0.1f, 0.9f}, {11, 22, 0.1f, 0.2f}, {8, 21, 0.8f, 0.2f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i][0], v[i].position.x) << i;
        EXPECT_EQ(expected[i][1], v[i].position.y) << i;
        EXPECT_EQ(-5.0f, v[i].position.z) << i;
        EXPECT_EQ(expected[i][2], v[i].uv.x) << i;
        EXPECT_EQ(expected[i][3], v[i].uv.y) << i;
    }
}

// Drawing with the lens-flare shader on the recording device.
class FlareDrawingTest : public FlareManagerTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since Entry() needs the slot it adds.
        FlareManagerTest::SetUp();
        m_Device.Start();
        InitializeMeshVertexFormatManager();
        m_Settings = NewPlayerTestObject<GraphicsSettings>();
        m_Settings->Reset();
        SetManagerPtrInContext(kGraphicsSettings, m_Settings);
        // Built while the device takes the test shaders' program type.
        GraphicsCaps& caps = GetGraphicsCaps();
        // The type is appended only if it is absent and the fixed-size array still has room, so
        // repeated set-ups neither duplicate it nor write past the end.
        if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
        m_Shader = graphicstests::NewBuiltShader("Test/LensFlare", 1);
        BuiltinShaderSettings& lensFlare = m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kLensFlare);
        lensFlare.m_Mode = 1;
        lensFlare.m_ShaderID = m_Shader->GetInstanceID();
        m_Texture = NewPlayerTestObject<Texture2D>();
        m_Texture->Reset();
        m_Texture->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
        m_Flare = NewPlayerTestObject<Flare>();
        dynamic_array<FlareElement> elements(kMemTempAlloc);
        // The number of elements fixes the size of the buffer write that the drawing test expects.
        elements.resize_initialized(3, FlareElement());
        m_Flare->SetElements(elements);
        m_Flare->SetTexture(PPtr<Texture>(m_Texture->GetInstanceID()));
        Entry().flare = PPtr<Flare>(m_Flare->GetInstanceID());
        Entry().brightness = 1.0f;
    }
    void TearDown() override
    {
        // The slot outlives this fixture, so its reference is cleared before the flare it names is
        // destroyed.
        Entry().flare = PPtr<Flare>();
        DestroySingleObject(m_Flare);
        DestroySingleObject(m_Texture);
        SetManagerPtrInContext(kGraphicsSettings, nullptr);
        DestroySingleObject(m_Settings);
        m_Device.TearDown();
        ShaderPassContextCleanup();
        FlareManagerTest::TearDown();
    }
    // The bytes the geometry jobs wrote into the dynamic buffer.
    std::vector<std::string> Written()
    {
        std::vector<std::string> writes;
        for (const core::string& line : m_Device.Device().RecordOf("BeginBufferWrite"))
            writes.push_back(line.c_str());
        return writes;
    }

    CameraRecordingDevice m_Device;
    GraphicsSettings* m_Settings = nullptr;
    Shader* m_Shader = nullptr;
    Texture2D* m_Texture = nullptr;
    Flare* m_Flare = nullptr;
};

TEST_F(FlareDrawingTest, AVisibleFlareWritesFourVerticesPerElementWithItsTexture)
{
    // Drops the calls recorded during set-up, so that Written() shows the writes of this draw
    // alone.
    m_Device.Device().ClearRecord();
    GetFlareManager().RenderFlares(m_Camera->GetWorldToCameraMatrix());
    // No Update was called, so this first fade step was taken by RenderFlares itself.
    EXPECT_FLOAT_EQ(0.05f, Visibility());
    // Three elements of four 24-byte vertices.
    EXPECT_EQ(std::vector<std::string>{"BeginBufferWrite(0,288)"}, Written());
    // A non-negative index means that the draw left the texture property in the shared pass
    // context.
    EXPECT_GE(g_SharedPassContext->properties.FindTexturePropertyIndex(Lumaq::FastPropertyName("_FlareTexture")), 0);
}

TEST_F(FlareDrawingTest, ACameraWhoseFlareLayerWasRemovedDrawsNothing)
{
    FlareLayer* layer = NewPlayerTestObject<FlareLayer>();
    m_Camera->GetGameObject().AddComponentInternal(layer);
    layer->AddToManager();
    // Registering through the layer restarts the camera at hidden, which is 0 and differs from the
    // -1 of a camera without visibilities.
    EXPECT_EQ(0.0f, Visibility());
    // The fixture's TearDown removes the same camera once more, so RemoveCamera has to accept one
    // that is already gone.
    layer->RemoveFromManager();
    EXPECT_EQ(-1.0f, Visibility());
    m_Device.Device().ClearRecord();
    GetFlareManager().RenderFlares(m_Camera->GetWorldToCameraMatrix());
    EXPECT_TRUE(Written().empty());
    // Drawing made no visibilities for it either.
    EXPECT_EQ(-1.0f, Visibility());
}
