#pragma once
// A normal pass's fixed-function state (blend per target, depth, raster,
// stencil: constants or float properties) with its cache of device state
// objects per property-value key, and the programs of its six stages. Built
// while a shader loads; applied on the thread that records draws.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstdint>

class GfxDevice;
class Shader;
class ShaderPropertySheet;
struct DeviceRenderStateBlock;
struct ShaderPassContext;

namespace Lumaq
{
class Pass;
class Program;
struct SubPrograms;

// A constant (name -1) or the value of a float property.
struct FloatVal
{
    float val = 0;
    FastPropertyName name;

    FloatVal() = default;
    explicit FloatVal(float value) : val(value) {}
    bool IsConstant() const { return !name.IsValid(); }
    float Read(const ShaderPropertySheet* local, const ShaderPropertySheet* global) const;
};

struct ShaderBlendStateDesc
{
    struct RenderTarget
    {
        FloatVal srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, colMask;
    };
    RenderTarget rt[8];
    FloatVal alphaToMask;
    bool separateBlend = false;

    void ToGfxBlendState(const ShaderPropertySheet* local, const ShaderPropertySheet* global, GfxBlendState& out) const;
};

struct ShaderDepthStateDesc
{
    FloatVal zWrite, zTest;
    void ToGfxDepthState(const ShaderPropertySheet* local, const ShaderPropertySheet* global, GfxDepthState& out) const;
};

struct ShaderRasterStateDesc
{
    FloatVal culling, offsetUnits, offsetFactor, zClip{1};
    void ToGfxRasterState(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                          GfxRasterState& out) const;
};

struct ShaderStencilStateDesc
{
    struct OpDesc
    {
        FloatVal comp{8}, pass, fail, zFail;
        bool IsDefault() const;
    };
    FloatVal stencilReadMask{255}, stencilWriteMask{255};
    OpDesc general, front, back;

    void ToGfxStencilState(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                           const GfxRasterState& raster, GfxStencilState& out) const;
};

// Start values of the device records before conversion.
GfxBlendState DefaultGfxBlendState();
GfxDepthState DefaultGfxDepthState();
GfxRasterState DefaultGfxRasterState();
GfxStencilState DefaultGfxStencilState();

// XXH32 over the first float of each listed property; 0 for an empty list.
uint32_t ComputeStateBlockValuesHash(const dynamic_array<int32_t>& names, const ShaderPropertySheet* local,
                                     const ShaderPropertySheet* global);

class ShaderState
{
public:
    struct DeviceStates
    {
        uint32_t key = 0;
        const DeviceBlendState* blend = nullptr;
        const DeviceDepthState* depth = nullptr;
        const DeviceRasterState* raster = nullptr;
        const DeviceStencilState* stencil = nullptr;
        // The device that made the states (its instance serial); 0 when
        // they were made without one.
        uint64_t deviceSerial = 0;
    };

    ShaderState();
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    // Keeps its own reference; a null program does nothing.
    void SetProgram(ShaderType stage, Program* program);
    void RemoveUnsupportedPrograms();
    Program* GetProgram(int stage) const { return m_Programs[stage]; }

    void BuildDeviceStates(GfxDevice& device, const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                           DeviceStates& out) const;
    // False when the key already has an entry (made again when a device
    // since destroyed made it).
    bool AddDeviceStates(uint32_t key, const ShaderPropertySheet* local, const ShaderPropertySheet* global);
    // The key's entry, else the first one, null when there is none. States a
    // destroyed device made are never handed on: the key's entry is made
    // again for this device; for the first one, fresh states are built into
    // `fresh`, which is returned.
    const DeviceStates* FindDeviceStates(uint32_t key, GfxDevice& device, const ShaderPropertySheet* local,
                                         const ShaderPropertySheet* global, DeviceStates& fresh);
    void FindPropsAffectingStateBlocks(const ShaderPropertySheet* defaults, dynamic_array<int32_t>& shaderNames);
    bool IsShaderStateSupported() const;

    // Chooses and sets the programs and states; the chosen vertex
    // sub-program's channel mask, 0xFFFFFFFF without one.
    uint32_t ApplyShaderState(uint32_t key, const ShaderPropertySheet* local, const ShaderPassContext& context,
                              Shader* shader, Pass* pass, SubPrograms* out, const DeviceRenderStateBlock* block);
    void FindSubProgramsToUse(Shader* shader, Pass* pass, SubPrograms& out, const ShaderPassContext& context);

    ShaderBlendStateDesc m_Blend;
    ShaderDepthStateDesc m_Depth;
    ShaderRasterStateDesc m_Raster;
    ShaderStencilStateDesc m_Stencil;
    FloatVal m_StencilRef;
    int32_t m_LightMode = 0;
    int32_t m_GpuProgramID = -1;
    bool m_HasUnsupportedProgram = false;
    bool m_AlwaysRebuild = false;
    dynamic_array<int32_t> m_StatePropertyNames;
    dynamic_array<DeviceStates> m_DeviceStates;

private:
    bool AddPropertyToArray(const ShaderPropertySheet* defaults, const FloatVal& value);
    // Copies every program's unsupported sets into the state's list.
    void InsertUnsupportedVariants();
    bool AnyProgramHoldsUnsupported() const;

    Program* m_Programs[6] = {};
    dynamic_array<ShaderKeywordSet> m_UnsupportedSets;
    ReadWriteSpinLock m_UnsupportedLock;
};
} // namespace Lumaq
