#include "Runtime/Shaders/Shader.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderFromSerialized.h"
#include "Runtime/Utilities/Compression.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cstring>

namespace
{
Shader* gDefaultShader = nullptr;
Lumaq::IntShader* gDefaultLumaqShader = nullptr;
Shader* s_ClearShader = nullptr;
dynamic_array<PPtr<Shader>> s_ShadersWithErrors(kMemShader);
dynamic_array<PPtr<Shader>> s_ShadersWithUnsupportedStates(kMemShader);

const uint32_t kRendererToCompilerPlatform[24] = {21, 21, 4, 21, 21, 21, 21, 21, 5, 21, 21, 9,
                                                  10, 11, 12, 21, 14, 15, 4, 16, 17, 18, 19, 20};

void StaticInitializeShader(void*)
{
}

void StaticDestroyShader(void*)
{
    s_ShadersWithErrors.clear();
    s_ShadersWithUnsupportedStates.clear();
}

struct RegisterShaderUnit
{
    RegisterShaderUnit() { RegisterRuntimeInitializeAndCleanup::Register(&StaticInitializeShader, &StaticDestroyShader, 0, nullptr); }
} s_RegisterShaderUnit;

void Append(dynamic_array<PPtr<Shader>>& list, const Shader* shader)
{
    if (list.capacity() == list.size())
        list.reserve(list.capacity() == 0 ? 1 : list.capacity() * 2);
    list.push_back(PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0));
}

Shader* Resolve(const PPtr<Shader>& reference)
{
    return reference.GetInstanceID() != 0 ? static_cast<Shader*>(InstanceIDToObject(reference.GetInstanceID())) : nullptr;
}

uint32_t ReadWord(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}
} // namespace

uint32_t ShaderCompilerPlatformFromGfxDeviceRenderer(GfxDeviceRenderer renderer)
{
    const int index = int(renderer);
    return index >= 0 && index < 24 ? kRendererToCompilerPlatform[index] : 21;
}

size_t GetShaderCompilerPlatformForGfxDevice(const dynamic_array<uint32_t>& platforms)
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    const GfxDeviceRenderer renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    if (renderer == kGfxRendererNull)
        return 0;
    const uint32_t platform = ShaderCompilerPlatformFromGfxDeviceRenderer(renderer);
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i] == platform)
            return i;
    ErrorString(Format("Desired shader compiler platform %u is not available in shader blob", platform).c_str());
    return 0;
}

Shader::Shader(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode),
      m_IntShader(nullptr),
      m_ShadowCasterPass(nullptr),
      m_ShadowCasterPassIndex(0),
      m_Blob(kMemShader),
      m_Dependencies(label),
      m_ShaderIsBaked(false),
      m_RuntimeFormPending(false),
      m_ParsedForm(nullptr),
      m_BlobsForWriting(nullptr)
{
    if (gDefaultLumaqShader == nullptr)
        Lumaq::InitLumaq();
    m_IntShader = gDefaultLumaqShader;
    m_ParsedForm = VORLA_NEW(Lumaq::SerializedShader, kMemShader)();
    if (mode != kCreateObjectFromNonMainThread)
        PostLoad();
}

Shader::~Shader()
{
    if (gDefaultShader == this)
        gDefaultShader = nullptr;
    if (s_ClearShader == this)
        s_ClearShader = nullptr;
    if (m_ParsedForm != nullptr)
        VORLA_DELETE(m_ParsedForm, kMemShader);
    if (m_IntShader != nullptr && m_IntShader != gDefaultLumaqShader)
        VORLA_DELETE(m_IntShader, kMemShader);
    if (m_BlobsForWriting != nullptr)
        VORLA_DELETE(m_BlobsForWriting, kMemShader);
}

void Shader::SetBlobsForWriting(ShaderPlatformBlobs* blobs)
{
    if (m_BlobsForWriting != nullptr)
        VORLA_DELETE(m_BlobsForWriting, kMemShader);
    m_BlobsForWriting = blobs;
}

void Shader::DecompressSubprogramBlob(const dynamic_array<uint8_t>& compressed, uint32_t offset,
                                      uint32_t compressedLength, uint32_t decompressedLength)
{
    if (compressedLength == 0 || decompressedLength == 0 || offset >= compressed.size())
        return;
    // The section must lie inside the stored blob.
    if (uint64_t(offset) + compressedLength > compressed.size())
    {
        m_Blob.clear();
        return;
    }
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);
    if (decompressor == nullptr)
        return;
    m_Blob.resize_uninitialized(decompressedLength);
    size_t sourceSize = compressedLength;
    size_t destinationSize = decompressedLength;
    const bool ok = decompressor->DecompressMemory(compressed.data() + offset, &sourceSize, m_Blob.data(),
                                                   &destinationSize);
    // Anything but exactly the stored length leaves no blob.
    if (!ok || destinationSize != decompressedLength)
        m_Blob.clear();
    VORLA_DELETE(decompressor, kMemTempAlloc);
}

template<class TransferFunction>
void Shader::TransferPlatformBlobs(TransferFunction& transfer)
{
    dynamic_array<uint32_t> platforms(kMemTempAlloc), offsets(kMemTempAlloc), compressedLengths(kMemTempAlloc),
        decompressedLengths(kMemTempAlloc);
    dynamic_array<uint8_t> compressedBlob(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
    {
        if (m_BlobsForWriting != nullptr)
        {
            platforms = m_BlobsForWriting->platforms;
            offsets = m_BlobsForWriting->offsets;
            compressedLengths = m_BlobsForWriting->compressedLengths;
            decompressedLengths = m_BlobsForWriting->decompressedLengths;
            compressedBlob = m_BlobsForWriting->compressedBlob;
        }
    }
    transfer.Transfer(platforms, "platforms");
    transfer.Transfer(offsets, "offsets");
    transfer.Transfer(compressedLengths, "compressedLengths");
    transfer.Transfer(decompressedLengths, "decompressedLengths");
    transfer.Transfer(compressedBlob, "compressedBlob");
    if constexpr (TransferFunction::IsReading())
    {
        if (platforms.empty())
            return;
        m_Blob.clear();
        // Entry i of all four arrays describes platform i.
        if (offsets.size() != platforms.size() || compressedLengths.size() != platforms.size() ||
            decompressedLengths.size() != platforms.size())
            return;
        const size_t index = GetShaderCompilerPlatformForGfxDevice(platforms);
        if (index < decompressedLengths.size())
            DecompressSubprogramBlob(compressedBlob, offsets[index], compressedLengths[index], decompressedLengths[index]);
    }
}

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        return;
    }
    else
    {
        // The stored name goes to the named-object part, not to the own name.
        core::string name(NamedObject::GetName(), kMemTempAlloc);
        transfer.Transfer(name, "m_Name");
        if constexpr (TransferFunction::IsReading())
            NamedObject::SetName(name.c_str());
        if (m_ParsedForm == nullptr)
            m_ParsedForm = VORLA_NEW(Lumaq::SerializedShader, kMemShader)();
        transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
        TransferPlatformBlobs(transfer);
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        if constexpr (TransferFunction::IsWriting())
        {
            // Written shaders are baked: their dependencies are complete.
            bool baked = true;
            transfer.Transfer(baked, "m_ShaderIsBaked");
        }
        else
            transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        transfer.Align();
    }
}

bool Shader::GetBlobData(unsigned int index, const uint8_t*& data, size_t& size) const
{
    data = nullptr;
    size = 0;
    if (m_Blob.size() < 4)
        return false;
    const uint32_t count = ReadWord(m_Blob.data());
    if (index >= count || 4 + 8 * uint64_t(index) + 8 > m_Blob.size())
        return false;
    const uint32_t offset = ReadWord(m_Blob.data() + 4 + 8 * size_t(index));
    const uint32_t length = ReadWord(m_Blob.data() + 8 + 8 * size_t(index));
    // Entries outside the blob are refused.
    if (uint64_t(offset) + length > m_Blob.size())
        return false;
    data = m_Blob.data() + offset;
    size = length;
    return true;
}

void Shader::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    if (m_IntShader == gDefaultLumaqShader)
    {
        m_IntShader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        m_RuntimeFormPending = true;
    }
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    CreateAndPostLoad();
}

void Shader::CreateAndPostLoad()
{
    if (!m_RuntimeFormPending && m_IntShader != nullptr)
        return;
    CreateFromParsedForm();
    PostLoad();
}

void Shader::CreateFromParsedForm()
{
    m_RuntimeFormPending = false;
    if (m_IntShader != gDefaultLumaqShader && m_IntShader != nullptr)
        VORLA_DELETE(m_IntShader, kMemShader);
    m_IntShader = nullptr;
    if (m_ParsedForm != nullptr)
    {
        if (!m_ParsedForm->m_Name.empty())
            m_OwnName = m_ParsedForm->m_Name;
        m_IntShader = Lumaq::ShaderFromSerializedShader(*m_ParsedForm, m_Dependencies, m_ShaderIsBaked, this);
        VORLA_DELETE(m_ParsedForm, kMemShader);
    }
    m_Blob.clear();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (m_IntShader == nullptr)
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - Setting to default shader.\n", m_OwnName.c_str());
        m_IntShader = gDefaultLumaqShader;
    }
}

void Shader::PostLoad()
{
    if (m_IntShader == nullptr)
    {
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        return;
    }
    m_IntShader->PostLoad(this);
    m_ShadowCasterPass = FindLightModePass(m_IntShader, Lumaq::kPassShadowCaster, m_ShadowCasterPassIndex);
}

void Shader::MainThreadCleanup()
{
    if (m_IntShader != gDefaultLumaqShader && m_IntShader != nullptr)
        VORLA_DELETE(m_IntShader, kMemShader);
    m_IntShader = nullptr;
    if (m_ParsedForm != nullptr)
        VORLA_DELETE(m_ParsedForm, kMemShader);
    Material::ResetAllCachedMaterialData(this);
    Super::MainThreadCleanup();
}

bool Shader::IsSupported() const
{
    return m_IntShader != gDefaultLumaqShader;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_IntShader != nullptr ? m_IntShader->GetActiveSubShaderIndex() : 0;
}

int Shader::GetSubShaderWithTagValue(ShaderTagID tag, ShaderTagID value) const
{
    if (m_IntShader == nullptr)
        return -1;
    const dynamic_array<Lumaq::SubShader*>& subs = m_IntShader->GetSubShaders();
    for (size_t i = 0; i < subs.size(); ++i)
    {
        auto it = subs[i]->m_Tags.find(tag);
        if (it != subs[i]->m_Tags.end() && it->second == value)
            return int(i);
    }
    return -1;
}

Lumaq::Pass* Shader::GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const
{
    passIndex = 0;
    Lumaq::SubShader& sub = *m_IntShader->GetSubShaders()[size_t(subShaderIndex)];
    if (!sub.m_CastsShadows)
        return nullptr;
    if (sub.m_ShadowCasterPassIndex >= 0)
    {
        passIndex = sub.m_ShadowCasterPassIndex;
        return sub.GetPass(passIndex);
    }
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

Lumaq::Pass* FindLightModePass(Lumaq::IntShader* shader, int passType, int& passIndex)
{
    passIndex = 0;
    if (shader == nullptr)
        return nullptr;
    const ShaderTagID wanted = shadertag::kPassLightModeTagNameIDs[passType];
    for (Lumaq::SubShader* sub : shader->GetSubShaders())
    {
        for (int i = 0; i < sub->GetPassCount(); ++i)
        {
            const Lumaq::TagMap& tags = sub->GetPass(i)->GetTags();
            auto it = tags.find(shadertag::kLightMode);
            if (it != tags.end() && it->second == wanted)
            {
                passIndex = i;
                return sub->GetPass(i);
            }
        }
    }
    return nullptr;
}

Shader* Shader::GetDefault()
{
    if (gDefaultShader == nullptr)
    {
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        if (resources.IsInitialized() && resources.GetResourceInstanceID(TypeOf<Shader>(), "Internal-ErrorShader.shader") != 0)
            gDefaultShader = static_cast<Shader*>(resources.GetResource(TypeOf<Shader>(), "Internal-ErrorShader.shader"));
        if (gDefaultShader != nullptr)
            gDefaultLumaqShader = gDefaultShader->m_IntShader;
    }
    return gDefaultShader;
}

Shader* Shader::GetDefaultOrNull()
{
    return gDefaultShader;
}

Lumaq::IntShader* Shader::GetDefaultLumaqShader()
{
    return gDefaultLumaqShader;
}

Shader* Shader::GetScreenClearShader()
{
    if (s_ClearShader == nullptr)
    {
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        if (resources.IsInitialized() && resources.GetResourceInstanceID(TypeOf<Shader>(), "Internal-Clear.shader") != 0)
            s_ClearShader = static_cast<Shader*>(resources.GetResource(TypeOf<Shader>(), "Internal-Clear.shader"));
    }
    return s_ClearShader;
}

void Shader::LoadDefaultShaders()
{
    GetDefault();
}

void Shader::DeleteDefaultLumaqShader()
{
    if (gDefaultLumaqShader != nullptr)
        VORLA_DELETE(gDefaultLumaqShader, kMemShader);
    gDefaultLumaqShader = nullptr;
    if (gDefaultShader != nullptr)
        gDefaultShader->m_IntShader = nullptr;
}

int Shader::GetGlobalMaximumShaderLOD()
{
    return Lumaq::g_GlobalMaximumShaderLOD;
}

void Shader::MarkShaderHasErrors(const Shader* shader)
{
    Append(s_ShadersWithErrors, shader);
}

void Shader::MarkShaderStateNotSupported(const Shader* shader)
{
    Append(s_ShadersWithUnsupportedStates, shader);
}

size_t Shader::GetShadersWithErrorsCount()
{
    return s_ShadersWithErrors.size() + s_ShadersWithUnsupportedStates.size();
}

void Shader::HandleShadersWithErrors()
{
    if (s_ShadersWithErrors.empty() && s_ShadersWithUnsupportedStates.empty())
        return;
    const size_t unsupportedCount = s_ShadersWithUnsupportedStates.size();
    for (size_t i = 0; i < unsupportedCount; ++i)
    {
        Shader* shader = Resolve(s_ShadersWithUnsupportedStates[i]);
        if (shader == nullptr || shader->m_IntShader == nullptr || shader->m_IntShader == gDefaultLumaqShader)
            continue;
        shader->m_IntShader->RemoveUnsupportedSubShaders();
        if (shader->m_ShadowCasterPass != nullptr)
            shader->m_ShadowCasterPass =
                FindLightModePass(shader->m_IntShader, Lumaq::kPassShadowCaster, shader->m_ShadowCasterPassIndex);
        if (shader->m_IntShader->GetSubShaders().empty())
            Append(s_ShadersWithErrors, shader);
    }
    s_ShadersWithUnsupportedStates.clear();
    for (size_t i = 0; i < s_ShadersWithErrors.size(); ++i)
    {
        Shader* shader = Resolve(s_ShadersWithErrors[i]);
        if (shader == nullptr || shader->m_IntShader == gDefaultLumaqShader)
            continue;
        if (shader->m_IntShader != nullptr)
            VORLA_DELETE(shader->m_IntShader, kMemShader);
        shader->m_IntShader = gDefaultLumaqShader;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCasterPassIndex = 0;
    }
    s_ShadersWithErrors.clear();
    Material::ResetAllCachedMaterialData(nullptr);
}

void CleanupShaders()
{
    Shader::DeleteDefaultLumaqShader();
    Lumaq::CleanupLumaq();
    s_ClearShader = nullptr;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Shader)
VORLA_IMPLEMENT_REGISTER_CLASS(Shader, 48, "", kNoClassCallbacks)
