#pragma once
// A stretch of device commands recorded once by the client device and
// replayed as often as wanted, with the shader values that came from the
// global sheet, the built-in values or nowhere refreshed at each replay.
// Reference-counted: each queued replay holds a reference that the render
// thread drops after it ran.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <atomic>

class BuiltinShaderParamValues;
class GfxDeviceClient;
class ShaderPropertySheet;
class ThreadedStreamBuffer;
struct DisplayListContext;

class GfxDisplayList
{
public:
    explicit GfxDisplayList(MemLabelId label) : m_Label(label), m_RefCount(1) {}
    virtual ~GfxDisplayList() {}
    virtual void Call(const ShaderPropertySheet& globals) = 0;

    // Any thread.
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the list when the last reference goes.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

protected:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount;
};

class ThreadedDisplayList : public GfxDisplayList
{
public:
    // The recorded bytes (ending with EndOfList) and where to refresh them.
    struct PatchableData
    {
        PatchableData(const void* bytes, size_t size, const GfxPatchInfo& patchInfo);

        // Main thread: every patched value, appended to the stream.
        void WriteParameters(ThreadedStreamBuffer& stream, const ShaderPropertySheet& globals,
                             const BuiltinShaderParamValues& builtins) const;
        // Owning thread: reads those values and stores them in the bytes.
        void Patch(ThreadedStreamBuffer& stream);
        // Computes the values and stores them in the bytes at once.
        void PatchImmediate(const ShaderPropertySheet& globals, const BuiltinShaderParamValues& builtins);
        bool HasPatches() const;

        dynamic_array<uint8_t> bytes;
        dynamic_array<GfxPatch> patches[GfxPatch::kTypeCount];
        uint64_t counts[GfxPatch::kTypeCount];
    };

    ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, size_t size, const DisplayListContext& context);

    // Replays with values from the globals and the client's built-ins:
    // queued when the client serializes, else at once on this thread.
    void Call(const ShaderPropertySheet& globals) override;

    PatchableData& GetData() { return m_Data; }
    const PatchableData& GetData() const { return m_Data; }
    bool GetShadersSet() const { return m_ShadersSet; }
    int32_t GetStencilRef() const { return m_StencilRef; }

private:
    GfxDeviceClient& m_Client;
    PatchableData m_Data;
    bool m_ShadersSet;
    uint8_t m_ActiveStages[kShaderTypeCount];
    int32_t m_StencilRef;
};

// Element sizes of the five patch types: float, vector, matrix, texture, buffer.
extern const uint32_t kGfxPatchValueSizes[GfxPatch::kTypeCount];
// The value a patch names, written to destination (element count elements,
// or one texture record, or one buffer id). Returns the elements copied.
uint32_t FetchPatchValue(const GfxPatch& patch, GfxPatch::Type type, void* destination,
                         const BuiltinShaderParamValues& builtins, const ShaderPropertySheet& sheet);
