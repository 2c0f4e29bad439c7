/*
 * Checks how motion-vector records are split into jobs, turned into shader properties, chosen from
 * the opaque objects, sorted and drawn. The job and property tests call free functions directly,
 * while the rest run on a fixture that adds graphics caps, a render buffer pool, a material hook
 * and graphics settings to the render loop fixture. Frame tests first render a forward frame to
 * get opaque records, then copy those into a fresh context for the motion-vector loop. Results
 * come back through the global draw list and the shared pass context, so both must be cleared when
 * an earlier frame could hide the answer.
 */
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"

#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/DynamicPropertySheet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace renderlooptests;

namespace
{
// A float or matrix value of the sheet; NaN or null when absent.
float FloatOf(const ShaderPropertySheet& sheet, const char* name)
{
    // NaN is unequal to every number, so an EXPECT_EQ on a missing property fails even when the
    // expected value is 0.
    const int offset = sheet.FindFloatOffset(Lumaq::FastPropertyName(name));
    return offset < 0 ? std::nanf("") : *reinterpret_cast<const float*>(sheet.GetValueData(offset));
}

const Matrix4x4f* MatrixOf(const ShaderPropertySheet& sheet, const char* name)
{
    // The lookup asks for a matrix by type, and the returned pointer leads into the sheet's own
    // storage, so it must not outlive the sheet.
    const int offset = sheet.FindOffset(Lumaq::FastPropertyName(name), ShaderPropertySheet::kMatrix);
    return offset < 0 ? nullptr : reinterpret_cast<const Matrix4x4f*>(sheet.GetValueData(offset));
}

// 300 records at 128 per job give three ranges, the last holding 44. 1000 records would fill more
// jobs than there are threads, so they become four ranges of 251, 251, 251 and 247. No records
// still give one empty range.
TEST(MotionVectorJobs, AtLeast128RecordsPerJobAndOneJobForNone)
{
    struct Case
    {
        size_t records;
        unsigned threads;
        // The ranges are half-open: the end of one is the first of the next, so no record is
        // skipped or handled twice.
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
    } cases[] = {
        {0, 4, {{0, 0}}},
        {100, 4, {{0, 100}}},
        {300, 4, {{0, 128}, {128, 256}, {256, 300}}},
        {1000, 4, {{0, 251}, {251, 502}, {502, 753}, {753, 1000}}},
        {200, 0, {{0, 200}}}, // no job queue: one thread
    };
    for (const Case& c : cases)
    {
        const dynamic_array<MotionVectorJobRange> ranges = MotionVectorJobRanges(c.records, c.threads);
        std::vector<std::pair<uint32_t, uint32_t>> got;
        // Pairs have an equality operator, so the whole list is compared at once, including the
        // number of ranges.
        for (const MotionVectorJobRange& r : ranges)
            got.emplace_back(r.first, r.end);
        EXPECT_EQ(c.ranges, got) << c.records << " records, " << c.threads << " threads";
    }
}

TEST(MotionVectorProperties, ModeAndLastPositionsChooseTheFlags)
{
    RPDataMotionVector record;
    // Zeroing leaves the fields that the test doesn't set at null or 0. The cast to void pointer
    // keeps compilers from warning about a memset over a class type.
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    // The two matrices get different contents, a translation and a scale, so a mix-up between them
    // would show in the checks below.
    record.previousM.SetTranslate(Vector3f(1, 2, 3));
    record.previousVP.SetScale(Vector3f(2, 2, 2));
    struct Case
    {
        // The mode sits in the flags from kMotionVectorShift upwards. Mode 1 leaves both
        // properties at 0, mode 2 forces no motion, and the last-position bit raises only its own
        // property.
        uint32_t flags;
        float hasLast, forceNoMotion;
    } cases[] = {
        {1u << kMotionVectorShift, 0, 0},
        {2u << kMotionVectorShift, 0, 1},
        {(1u << kMotionVectorShift) | kRendererHasLastPositionDataBit, 1, 0},
    };
    for (const Case& c : cases)
    {
        DynamicPropertySheet sheet(kMemTempAlloc);
        SetMotionVectorObjectProperties(sheet, c.flags, -0.001f, false, record);
        EXPECT_EQ(c.hasLast, FloatOf(sheet, "_HasLastPositionData")) << c.flags;
        EXPECT_EQ(c.forceNoMotion, FloatOf(sheet, "_ForceNoMotion")) << c.flags;
        EXPECT_EQ(-0.001f, FloatOf(sheet, "_MotionVectorDepthBias"));
        const Matrix4x4f* m = MatrixOf(sheet, "_PreviousM");
        ASSERT_NE(m, nullptr);
        // Row 2, column 3 holds the z part of the translation (1, 2, 3).
        EXPECT_EQ(3.0f, m->Get(2, 3));
        ASSERT_NE(MatrixOf(sheet, "_PreviousVP"), nullptr);
        EXPECT_EQ(2.0f, MatrixOf(sheet, "_PreviousVP")->Get(0, 0));
        EXPECT_NE(MatrixOf(sheet, "_NonJitteredVP"), nullptr);
        // The call passed false as its fourth argument, and then the stereo matrix must be absent,
        // not merely zero.
        EXPECT_EQ(MatrixOf(sheet, "_StereoPreviousVP"), nullptr);
    }
}

// Extends the render loop fixture with what the motion-vector loop reads from global state.
// Everything replaced in SetUp is saved first and put back in TearDown, so tests don't affect each
// other.
class MotionVectorRenderLoopTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        // Saved after the base set-up, so TearDown returns to the caps the base class left, before
        // the base class undoes its own changes.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        for (int format = 0; format < kRTFormatCount; ++format)
            caps.supportsRenderTextureFormat[format] = true;
        RenderBufferManager::InitRenderBufferManager();
        m_SavedHooks = GetCameraRenderHooks();
        CameraRenderHooks hooks = m_SavedHooks;
        // A slot that already holds a material over the same shader is kept, so repeated frames in
        // one test share one material.
        hooks.createMaterialIfNeeded = [](Material** slot, Shader& shader) {
            if (*slot == nullptr || (*slot)->GetShader() != &shader)
                *slot = Material::CreateMaterial(shader, 0);
        };
        SetCameraRenderHooks(hooks);
        m_Settings = NewPlayerTestObject<GraphicsSettings>();
        m_Settings->Reset();
        SetManagerPtrInContext(kGraphicsSettings, m_Settings);
        // The motion-vector pass is deliberately not the first: its index 2 differs from the index
        // 1 that an object's own shader uses in the record test.
        m_MotionShader = NewMotionShader({"Always", "Always", "MotionVectors"});
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kMotionVectors).m_ShaderID =
            m_MotionShader->GetInstanceID();
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kMotionVectors).m_Mode = 1;
        GetRenderManager().SetCurrentCameraAndStackState(m_Camera, nullptr);
        // The recording device runs no programs; the camera-motion quad needs a vertex stage.
        Device().SetActiveShaderStages(1u << kShaderVertex);
    }
    void TearDown() override
    {
        // A reference to the shared slot itself, so that setting it to null below clears the
        // global. Otherwise the next test would find a pointer to a destroyed material. This also
        // happens before the base TearDown destroys the shader under that material.
        Material*& material = GetSharedMotionVectorMaterial();
        if (material != nullptr)
            DestroySingleObject(material);
        material = nullptr;
        // No pooled texture may still be active when the pool is cleaned up further down.
        RenderTexture::SetActive(nullptr);
        GetRenderManager().SetCurrentCameraAndStackState(nullptr, nullptr);
        // The manager slot is emptied before the settings object is destroyed, so the context
        // never points to a dead object.
        SetManagerPtrInContext(kGraphicsSettings, nullptr);
        DestroySingleObject(m_Settings);
        SetCameraRenderHooks(m_SavedHooks);
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        GetGraphicsCaps() = m_SavedCaps;
        RenderLoopTest::TearDown();
    }

    // Builds a shader with one sub-shader and one pass per light mode, in list order, so a
    // position in the list is also the pass index. The base fixture destroys the shader at the end
    // of the test.
    Shader* NewMotionShader(const std::vector<const char*>& lightModes)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        // The program type must be in the caps before the shader is built. It is added only if it
        // is missing and the fixed-size array has room, so repeated calls add no duplicates.
        if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
        Shader* shader = NewPlayerTestObject<Shader>();
        shader->GetParsedForm()->m_Name = "Test/Motion";
        Lumaq::SerializedSubShader sub;
        for (const char* mode : lightModes)
            sub.m_Passes.push_back(TestPass("M", mode));
        shader->GetParsedForm()->m_SubShaders.push_back(sub);
        BuildTestShader(*shader);
        m_Shaders.push_back(shader);
        return shader;
    }

    // A node whose world matrix moved by `moved` since the last frame.
    int AddMotionNode(Material* material, uint32_t mode, float moved, uint32_t extraFlags = 0)
    {
        const int index = AddNode({material}, Vector3f(0, 0, 5));
        RenderNode& node = m_Scene->renderNodeQueue.GetNode(index);
        // OR keeps the flag bits that AddNode has already set.
        node.rendererFlags |= (mode << kMotionVectorShift) | extraFlags;
        // Starting from a copy, only the x translation can differ. A moved value of 0 gives equal
        // matrices, since AddNode placed the node at (0, 0, 5) too.
        node.prevWorldMatrix = node.worldMatrix;
        node.prevWorldMatrix.SetTranslate(Vector3f(moved, 0, 5));
        return index;
    }

    // The opaque records of a forward frame, then the motion-vector loop over them.
    void RenderMotionVectors()
    {
        // This fills m_Opaque and cleans its context up again, which is why the context is
        // initialized anew below. The draws of this frame are dropped so that g_Draws holds the
        // motion-vector draws alone.
        RenderFrame();
        g_Draws.clear();
        InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
        m_Loop->context->opaqueObjects.assign(m_Opaque.begin(), m_Opaque.end());
        DoMotionVectorRenderLoop(*m_Loop->context);
        CleanupAfterRenderLoop(*m_Loop);
    }

    // Reads the node numbers out of the recorded draws: "batch 2,1" and "single 3" give 1, 2, 3.
    // Sorting makes the result independent of draw order and of how nodes were batched.
    static std::vector<int> DrawnNodes()
    {
        std::vector<int> nodes;
        for (const std::string& draw : g_Draws)
        {
            const std::string list = draw.substr(draw.find(' ') + 1);
            size_t start = 0;
            while (start < list.size())
            {
                // After the last number find returns npos, which min cuts to the list's size. The
                // start then passes the end and the loop stops.
                const size_t comma = std::min(list.find(',', start), list.size());
                nodes.push_back(std::stoi(list.substr(start, comma - start)));
                start = comma + 1;
            }
        }
        std::sort(nodes.begin(), nodes.end());
        return nodes;
    }

    // Reads the texture the loop set as a global shader property. Without that property the
    // default ID comes back, which the tests expect to be invalid.
    static TextureID Published()
    {
        const ShaderPropertySheet::TextureProperty* property = g_SharedPassContext->properties.FindTextureProperty(
            Lumaq::FastPropertyName("_CameraMotionVectorsTexture"));
        return property != nullptr ? property->texEnv.textureID : TextureID();
    }

    GraphicsCaps m_SavedCaps;
    CameraRenderHooks m_SavedHooks;
    GraphicsSettings* m_Settings = nullptr;
    Shader* m_MotionShader = nullptr;
};

// Objects that moved, force no motion or bring their own motion are drawn;
// camera-only objects never, static per-object ones not.
TEST_F(MotionVectorRenderLoopTest, RecordsForMovedForcedAndOwnPassObjects)
{
    Material* plain = NewTaggedMaterial("Opaque", false);
    // This shader has its motion-vector pass at index 1 while the template below says 2, so the
    // pass index of a record shows which shader was chosen.
    Material* own = Material::CreateMaterial(*NewMotionShader({"Always", "MotionVectors"}), 0);
    m_Materials.push_back(own);
    AddMotionNode(plain, 0, 1.0f);                                  // 0: camera only, moved
    AddMotionNode(plain, 1, 0.0f);                                  // 1: static
    AddMotionNode(plain, 1, 1.0f);                                  // 2: moved
    AddMotionNode(plain, 2, 0.0f);                                  // 3: static, forced no motion
    AddMotionNode(plain, 1, 0.0f, kRendererHasLastPositionDataBit); // 4: static, last positions
    AddMotionNode(own, 1, 0.0f);                                    // 5: static, own pass
    AddMotionNode(plain, 1, 5e-6f);                                 // 6: within the tolerance
    RenderFrame();
    InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
    m_Loop->context->opaqueObjects.assign(m_Opaque.begin(), m_Opaque.end());

    RPDataMotionVector recordTemplate;
    std::memset(static_cast<void*>(&recordTemplate), 0, sizeof(recordTemplate));
    // Index 2 is the motion-vector pass of the shared shader. Records of objects without an own
    // pass must keep this value and the null material data.
    recordTemplate.passIndex = 2;
    MotionVectorRenderLoop* loop = VORLA_NEW(MotionVectorRenderLoop, kMemTempJobAlloc)(*m_Loop->context, nullptr);
    loop->Prepare(recordTemplate);
    std::vector<uint32_t> nodes;
    for (const RPDataMotionVector& record : loop->passData)
    {
        // A record refers to its object by index into the loop's list, and only that object knows
        // the scene node.
        const RenderObjectData& object = loop->objects[size_t(record.objectIndex)];
        nodes.push_back(object.nodeIndex);
        const RenderNode& node = m_Scene->renderNodeQueue.GetNode(int(object.nodeIndex));
        EXPECT_EQ(0, std::memcmp(&record.previousM, &node.prevWorldMatrix, sizeof(Matrix4x4f)));
        if (object.nodeIndex == 5)
        {
            EXPECT_EQ(record.sharedMaterialData, node.materials[0].sharedMaterialData);
            EXPECT_EQ(1, record.passIndex);
        }
        else
        {
            EXPECT_EQ(record.sharedMaterialData, nullptr);
            EXPECT_EQ(2, record.passIndex);
        }
    }
    std::sort(nodes.begin(), nodes.end());
    // Node 0 is left out although it moved, because its mode is 0. Nodes 1 and 6 are left out
    // because they count as static.
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 4, 5}), nodes);
    loop->Release();
    CleanupAfterRenderLoop(*m_Loop);
}

TEST_F(MotionVectorRenderLoopTest, SortDistanceTopBitsAscendingThenDistanceDescending)
{
    // The zeroed objects below have node index 0, and this gives the scene a real node with that
    // index.
    AddNode({NewTaggedMaterial("Opaque", false)}, Vector3f(0, 0, 5));
    InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
    struct Case
    {
        // 3.0 and 2.5 are 0x40400000 and 0x40200000 as bits, with the same sign and exponent, so
        // the larger goes first. 300.0 and 1.0 are 0x43960000 and 0x3F800000, whose exponents
        // differ, so the smaller goes first.
        float first, second;
        int expectedFirst; // object index drawn first
    } cases[] = {
        {3.0f, 2.5f, 0},   // equal top bits: larger first
        {2.5f, 3.0f, 1},
        {300.0f, 1.0f, 1}, // differing top bits: 1.0 first
        {1.0f, 300.0f, 0},
        {4.0f, 4.0f, 0},   // equal in every key: lower index first
    };
    for (const Case& c : cases)
    {
        dynamic_array<RenderObjectData>& objects = m_Loop->context->opaqueObjects;
        objects.clear();
        for (float distance : {c.first, c.second})
        {
            RenderObjectData& object = objects.emplace_back();
            std::memset(&object, 0, sizeof(object));
            object.sortDistance = distance;
        }
        MotionVectorRenderLoop* loop = VORLA_NEW(MotionVectorRenderLoop, kMemTempJobAlloc)(*m_Loop->context, nullptr);
        // Records go in with the higher index first, so the tie case passes only if the sort
        // really swaps them.
        for (int order : {1, 0})
        {
            RPDataMotionVector& record = loop->passData.emplace_back();
            std::memset(static_cast<void*>(&record), 0, sizeof(record));
            record.objectIndex = order;
        }
        JobFence fence;
        loop->SortRenderPassData(fence, loop->passData, true, nullptr);
        // The sort may run as jobs, so the fence must complete before the records are read or the
        // loop is released.
        CompleteFenceInternal(fence);
        EXPECT_EQ(c.expectedFirst, loop->passData[0].objectIndex) << c.first << " " << c.second;
        loop->Release();
    }
    CleanupAfterRenderLoop(*m_Loop);
}

// The whole loop: without the depth bit nothing; with it the camera's
// texture is published, the moved and forced objects drawn and the matrices
// stashed for the next frame.
TEST_F(MotionVectorRenderLoopTest, MotionBitAloneDrawsNoneAndWithDepthTheTextureIsPublished)
{
    Material* plain = NewTaggedMaterial("Opaque", false);
    AddMotionNode(plain, 1, 0.0f);
    AddMotionNode(plain, 1, 1.0f);
    AddMotionNode(plain, 2, 0.0f);
    // SetUp left the camera without a stack state. This scope provides one, and the reference
    // taken from it is used only while the scope lives.
    AutoScopedCameraStackRenderingState stack(*m_Camera);
    CameraStackRenderingState& state = *GetRenderManager().GetCurrentCameraStackState();

    m_Camera->SetDepthTextureMode(kDepthTexMotionVectorsBit);
    RenderMotionVectors();
    EXPECT_TRUE(g_Draws.empty());
    EXPECT_EQ(state.GetBuiltinRT(kMotionVectorBuiltinRT), nullptr);
    EXPECT_FALSE(Published().IsValid());

    m_Camera->SetDepthTextureMode(kDepthTexMotionVectorsBit | kDepthTexDepthBit);
    RenderMotionVectors();
    // Node 0 is static in mode 1 and stays out, node 1 moved, and node 2 is drawn because mode 2
    // forces no motion.
    EXPECT_EQ((std::vector<int>{1, 2}), DrawnNodes());
    RenderTexture* texture = state.GetBuiltinRT(kMotionVectorBuiltinRT);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetColorFormat(), kRTFormatRGHalf);
    // Into the back buffer the texture carries its own depth.
    EXPECT_EQ(texture->GetDepthFormat(), kDepthFormatMin24bits_Stencil);
    EXPECT_EQ(Published(), texture->GetTextureID());
    m_Camera->UpdatePreviousViewProjectionMatrix();
    const Matrix4x4f expected = GetNonJitteredViewProjectionMatrix(*m_Camera, 2);
    // Compared byte for byte: the stored matrix must be exactly this frame's non-jittered one, as
    // any jitter would later read as motion.
    EXPECT_EQ(0, std::memcmp(&expected, &m_Camera->GetPreviousViewProjectionMatrix(), sizeof(Matrix4x4f)));
}

// Without objects the texture is still drawn and published; a setting that
// is off or a shader without a motion-vector pass draws nothing.
TEST_F(MotionVectorRenderLoopTest, NoObjectsStillPublishAndUnusableShadersDrawNothing)
{
    AutoScopedCameraStackRenderingState stack(*m_Camera);
    m_Camera->SetDepthTextureMode(kDepthTexMotionVectorsBit | kDepthTexDepthBit);
    RenderMotionVectors();
    EXPECT_TRUE(g_Draws.empty());
    EXPECT_TRUE(Published().IsValid());

    // Drops the texture published by the first frame, which would otherwise make the next checks
    // see a stale value.
    g_SharedPassContext->properties.Clear(false);
    BuiltinShaderSettings& setting = m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kMotionVectors);
    setting.m_Mode = 0;
    RenderMotionVectors();
    EXPECT_FALSE(Published().IsValid());
    // The setting is switched on again so that the missing pass is the only reason left for not
    // publishing.
    setting.m_Mode = 1;
    setting.m_ShaderID = NewMotionShader({"Always", "Always", "Always"})->GetInstanceID();
    RenderMotionVectors();
    EXPECT_FALSE(Published().IsValid());
}
} // namespace
