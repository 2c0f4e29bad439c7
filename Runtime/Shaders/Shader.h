#pragma once
// The engine object behind every shader asset: it reads the parsed form and
// the active platform's program blob, builds its runtime form on the main
// thread and then keeps only that. Shaders that cannot be built, or whose
// programs fail on the device, take the shared error form of the built-in
// "Internal-ErrorShader.shader"; faulty shaders are repaired once per frame.
// Main thread, except AwakeFromLoadThreaded.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace Lumaq
{
class IntShader;
class Pass;
struct SerializedShader;
} // namespace Lumaq

// The compressed programs of every platform as a file stores them; only
// the data builder hands a shader one to write.
struct ShaderPlatformBlobs
{
    dynamic_array<uint32_t> platforms, offsets, compressedLengths, decompressedLengths;
    dynamic_array<uint8_t> compressedBlob;
};

class Shader : public NamedObject
{
    VORLA_DECLARE_OBJECT(Shader, NamedObject)
    VORLA_DECLARE_SERIALIZE_OBJECT(Shader)
public:
    void AwakeFromLoadThreaded() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    const char* GetName() const override { return m_OwnName.c_str(); }
    void SetName(const char* name) override { m_OwnName = name; }
    const core::string& GetScriptClassName() const { return m_OwnName; }

    void CreateAndPostLoad();
    void CreateFromParsedForm();
    void PostLoad();

    // One entry of the decompressed blob; false (null, 0) when there is none.
    bool GetBlobData(unsigned int index, const uint8_t*& data, size_t& size) const;
    bool IsSupported() const;
    int GetActiveSubShaderIndex() const;
    int GetSubShaderWithTagValue(ShaderTagID tag, ShaderTagID value) const;
    Lumaq::Pass* GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const;
    // The first shadow-caster pass of the runtime form, or null.
    Lumaq::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }

    Lumaq::IntShader* GetIntShader() const { return m_IntShader; }
    bool IsRuntimeFormPending() const { return m_RuntimeFormPending; }
    Lumaq::SerializedShader* GetParsedForm() { return m_ParsedForm; }
    dynamic_array<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    size_t GetBlobSize() const { return m_Blob.size(); }
    // Loads an already decompressed blob (tests).
    void SetBlob(const uint8_t* data, size_t size) { m_Blob.assign(data, data + size); }
    // Written in place of the empty platform arrays; the shader owns it.
    void SetBlobsForWriting(ShaderPlatformBlobs* blobs);

    static Shader* GetDefault();
    static Shader* GetDefaultOrNull();
    static Shader* GetScreenClearShader();
    static void LoadDefaultShaders();
    static void DeleteDefaultLumaqShader();
    static int GetGlobalMaximumShaderLOD();
    static void MarkShaderHasErrors(const Shader* shader);
    static void MarkShaderStateNotSupported(const Shader* shader);
    static void HandleShadersWithErrors();
    // The error shader's runtime form, shared by every shader that has none of its own.
    static Lumaq::IntShader* GetDefaultLumaqShader();
    static size_t GetShadersWithErrorsCount();

private:
    template<class TransferFunction>
    void TransferPlatformBlobs(TransferFunction& transfer);
    void DecompressSubprogramBlob(const dynamic_array<uint8_t>& compressed, uint32_t offset, uint32_t compressedLength,
                                  uint32_t decompressedLength);

    Lumaq::IntShader* m_IntShader;
    Lumaq::Pass* m_ShadowCasterPass;
    int m_ShadowCasterPassIndex;
    core::string m_OwnName;
    dynamic_array<uint8_t> m_Blob;
    dynamic_array<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked;
    bool m_RuntimeFormPending;
    Lumaq::SerializedShader* m_ParsedForm;
    ShaderPlatformBlobs* m_BlobsForWriting;
};

void CleanupShaders();
// The shader-compiler platform whose programs a renderer runs (21: none of its own).
uint32_t ShaderCompilerPlatformFromGfxDeviceRenderer(GfxDeviceRenderer renderer);
// The platform index into a stored "platforms" list for the real device.
size_t GetShaderCompilerPlatformForGfxDevice(const dynamic_array<uint32_t>& platforms);
// The first pass of the shader with the light mode of the type, and its index in its sub-shader.
Lumaq::Pass* FindLightModePass(Lumaq::IntShader* shader, int passType, int& passIndex);

void RegisterClass_Shader();
