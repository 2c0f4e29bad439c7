#pragma once
// A recorded list of rendering commands replayed on the main thread at a
// fixed point of a camera's or a light's rendering. Commands live in one
// byte stream (an id at a multiple of 4, then its record at 4- or 8-byte
// alignment) and name engine objects by index into the buffer's tables of
// instance IDs, resolved anew for every run. Main thread, except the
// reference count, which any holder may drop.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Containers/GrowableBuffer.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <atomic>
#include <cstdint>
#include <utility>

class Material;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class SharedMaterialData;
class ShaderPropertySheet;
class Texture;
struct GPUFenceInternals;
struct ShaderPassContext;

enum RenderingCommandType : uint32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandDrawMeshInstanced = 4,
    kRenderCommandDrawMeshInstancedIndirect = 5,
    kRenderCommandSetComputeValueParam = 6,
    kRenderCommandSetComputeTextureParam = 7,
    kRenderCommandSetComputeBufferParam = 8,
    kRenderCommandDispatchCompute = 9,
    kRenderCommandCopyCount = 10,
    kRenderCommandSetRenderTarget = 11,
    kRenderCommandSetRenderTargetBuffers = 12,
    kRenderCommandSetRandomWriteTarget = 13,
    kRenderCommandSetRandomWriteTargetBuffer = 14,
    kRenderCommandClearRandomWriteTargets = 15,
    kRenderCommandSetViewport = 16,
    kRenderCommandCopyTexture = 17,
    kRenderCommandBlit = 18,
    kRenderCommandClear = 19,
    kRenderCommandGetTempRT = 20,
    kRenderCommandReleaseTempRT = 21,
    kRenderCommandSetGlobalFloat = 22,
    kRenderCommandSetGlobalVector = 23,
    kRenderCommandSetGlobalMatrix = 24,
    kRenderCommandSetGlobalTexture = 25,
    kRenderCommandSetGlobalBuffer = 26,
    kRenderCommandSetGlobalFloatArray = 27,
    kRenderCommandSetGlobalVectorArray = 28,
    kRenderCommandSetGlobalMatrixArray = 29,
    kRenderCommandSetKeyword = 30,
    kRenderCommandSetViewProjection = 31,
    kRenderCommandSetGlobalDepthBias = 32,
    kRenderCommandSetShadowSamplingMode = 33,
    kRenderCommandInsertCustomMarkerCallback = 34,
    kRenderCommandNoOp35 = 35,
    kRenderCommandNoOp36 = 36,
    kRenderCommandCreateGPUFence = 37,
    kRenderCommandWaitOnGPUFence = 38,
    kRenderCommandGenerateMips = 39,
    kRenderCommandInsertCustomMarkerCallbackAndData = 40,
    kRenderCommandInsertCustomBlitCallbackAndData = 41,
    kRenderCommandInsertPluginTextureUpdateCallback = 42,
    kRenderCommandCount = 43,
};

// A render texture named by built-in type, temporary name or instance ID.
struct RenderTextureParam
{
    int32_t type;
    int32_t name;
    int32_t instanceID;
};

typedef std::pair<Lumaq::FastPropertyName, RenderTexture*> TempRTPair;
typedef dynamic_array<TempRTPair> TempRTArray;

class RenderingCommandBuffer
{
public:
    static constexpr int kBuiltinTargetCount = 20;
    // Flags of ExecuteCommandBuffer.
    static constexpr uint32_t kExecuteKeepState = 1u << 0;

    // Recorded references of one class and what they resolved to.
    template<class T>
    struct PPtrResolver
    {
        dynamic_array<int32_t> references{kMemRenderer};
        dynamic_array<T*> objects{kMemRenderer};

        uint32_t Add(int32_t instanceID)
        {
            references.push_back(instanceID);
            return uint32_t(references.size() - 1);
        }
        // Null for a missing object or one of another class.
        void Resolve()
        {
            objects.resize_initialized(references.size());
            for (size_t i = 0; i < references.size(); ++i)
            {
                Object* object = InstanceIDToObject(references[i]);
                objects[i] = object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
            }
        }
        T* Get(uint32_t index) const { return index < objects.size() ? objects[index] : nullptr; }
        void Clear()
        {
            references.clear();
            objects.clear();
        }
    };

    struct NodeResolveInfo
    {
        int32_t renderer;
        int32_t mesh;
        uint32_t materialIndex;
        // Bit 0: drawn instanced; the material must enable instancing.
        uint8_t flags;
    };

    RenderingCommandBuffer(MemLabelId label, const char* name);
    // A copy under the label, with a reference count of 1.
    RenderingCommandBuffer(MemLabelId label, const RenderingCommandBuffer& other);
    ~RenderingCommandBuffer();
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    MemLabelId GetMemoryLabel() const { return m_Label; }
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Any thread: the last reference destroys the buffer under its label.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    void ClearCommands();
    void ReleaseFences();

    // Runs every command. A null temporary list uses the buffer's own; queue
    // type kComputeQueueTypeGraphics is the graphics queue; a camera target
    // replaces built-in target 2.
    void ExecuteCommandBuffer(ShaderPassContext& context, RenderNodeQueue& queue, uint32_t flags, TempRTArray* temporaries,
                              ComputeQueueType queueType, RenderTexture* cameraTarget);
    // After the rendering that used the buffer: releases what the run took.
    void CleanupCommandBuffer();
    // Hands every texture back to the temporary pool and frees the list.
    static void CleanupTemporaryRTArray(TempRTArray& temporaries);

    TempRTPair* FindTempRTPair(const Lumaq::FastPropertyName& name) const;
    bool GetAndCheckRT(int type, const Lumaq::FastPropertyName& name, const char* use, RenderTexture** texture);
    RenderTexture* RetrieveRenderTexture(const RenderTextureParam& param, const char* use);

    const core::string& GetName() const { return m_Name; }
    // What a recorder fills.
    GrowableBuffer& GetStream() { return m_Stream; }
    const GrowableBuffer& GetStream() const { return m_Stream; }
    PPtrResolver<Texture>& GetTextures() { return m_Textures; }
    PPtrResolver<Material>& GetMaterials() { return m_Materials; }
    PPtrResolver<RenderTexture>& GetRenderTextures() { return m_RenderTextures; }
    dynamic_array<ShaderPropertySheet*>& GetPropertySheets() { return m_PropertySheets; }
    dynamic_array<NodeResolveInfo>& GetNodeResolveInfos() { return m_NodeResolve; }
    // Takes one reference on the fence.
    void AddFence(GPUFenceInternals* fence);
    const dynamic_array<GPUFenceInternals*>& GetFences() const { return m_Fences; }
    const TempRTArray& GetOwnTemporaries() const { return m_OwnTempRTs; }
    const dynamic_array<uint32_t>& GetNodeIndices() const { return m_NodeIndices; }

private:
    struct RunState;
    void RunCommand(uint32_t id, const uint8_t* record, size_t& position, RunState& run);
    void ResolveNodes(RenderNodeQueue& queue);
    // Applies the passes of the material entry and calls draw with the
    // channels and the chosen sub-programs of each pass that draws; the
    // material's keywords, and the built-in keyword when not -1, are added
    // for the draw only.
    template<class Draw>
    void MaterialDraw(uint32_t material, int pass, const char* command, ShaderPassContext& context, Draw&& draw,
                      int builtinKeyword = -1);
    // A recorded draw's property sheet or resolved node; an index past what was
    // recorded gives none (null, -1).
    ShaderPropertySheet* RecordedSheet(uint32_t index) const
    {
        return index < m_PropertySheets.size() ? m_PropertySheets[index] : nullptr;
    }
    int RecordedNode(uint32_t index) const { return index < m_NodeIndices.size() ? int(m_NodeIndices[index]) : -1; }

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    GrowableBuffer m_Stream;
    dynamic_array<ShaderPropertySheet*> m_PropertySheets{kMemRenderer};
    dynamic_array<const SharedMaterialData*> m_SharedMaterials{kMemRenderer};
    RenderTexture* m_BuiltinTargets[kBuiltinTargetCount] = {};
    TempRTArray m_OwnTempRTs{kMemRenderer};
    TempRTArray* m_ActiveTempRTs = nullptr;
    dynamic_array<NodeResolveInfo> m_NodeResolve{kMemRenderer};
    dynamic_array<uint32_t> m_NodeIndices{kMemRenderer};
    PPtrResolver<Texture> m_Textures;
    PPtrResolver<Material> m_Materials;
    dynamic_array<Shader*> m_Shaders{kMemRenderer};
    PPtrResolver<RenderTexture> m_RenderTextures;
    core::string m_Name;
    dynamic_array<GPUFenceInternals*> m_Fences{kMemRenderer};
};
