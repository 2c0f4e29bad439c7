/*
 * Keeps each material in two forms: the serialized fields, with saved properties and a keyword
 * string, and a reference-counted block holding the live property sheet, keyword bits and hashes
 * that pass set-up reads. BuildProperties fills the live sheet from the shader's defaults and then
 * lays the saved values over it. Setters change the live sheet and mark the hashes stale when the
 * property matters, and the hashes are recomputed when the block is next acquired or a pass is
 * set. Holders of an acquired block keep a stable snapshot, because setters call
 * UnshareMaterialData first, which copies a block that has more than one reference.
 */
#include "Runtime/Shaders/Material.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ProceduralMaterialHooks.h"
#include "Runtime/Shaders/CameraQueries.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <map>

using Lumaq::FastPropertyName;

namespace
{
// Plain pointers with no ownership: CleanupClass sets them to null without destroying the
// materials. The last two are filled on first use, the first by InitializeDefaultMaterial.
Material* s_DefaultMaterial = nullptr;
Material* s_DefaultDiffuseMaterial = nullptr;
Material* s_StencilWriteMaterial = nullptr;

constexpr int kEngineMadeHideFlags = 61;

// A stored reference may name an object of another type: no shader then.
Shader* ShaderFromPPtr(const PPtr<Shader>& reference)
{
    // Instance ID 0 is the null reference, so the object lookup is skipped for it.
    if (reference.GetInstanceID() == 0)
        return nullptr;
    Object* object = InstanceIDToObject(reference.GetInstanceID());
    // The type check has to come before the static_cast, which does no checking of its own.
    return object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr;
}

// Value-initialised, so the clone hook is null until SetProceduralMaterialHooks runs, and
// GetInstantiatedMaterial then makes an ordinary material.
ProceduralMaterialHooks s_ProceduralHooks{};

// Reset comes first because it creates the data block and clears the saved values; AwakeFromLoad
// then builds from that state. Callers rely on the block being non-null afterwards and dereference
// it without a check.
Material* NewMaterialFromCode()
{
    Material* material = static_cast<Material*>(
        Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemMaterial, kCreateObjectDefault));
    material->Reset();
    material->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return material;
}

// Restores the context's keywords however the pass set-up ends.
class ScopedMaterialKeywords
{
public:
    // m_Saved is copied in the initialiser list, before the body merges the material's bits in.
    // With A enabled in the context and B in the material, the pass sees A and B, and the
    // destructor puts back A alone.
    ScopedMaterialKeywords(ShaderPassContext& context, const ShaderKeywordSet& material)
        : m_Context(context), m_Saved(context.keywords)
    {
        context.keywords |= material;
    }
    ~ScopedMaterialKeywords() { m_Context.keywords = m_Saved; }

private:
    ShaderPassContext& m_Context;
    ShaderKeywordSet m_Saved;
};

// Falls back to the default shader when the named one is not found, and returns null if there is
// no default either, so callers must accept null.
Material* MaterialForNamedShader(const char* name)
{
    Shader* shader = FindBuiltinShader(name);
    if (shader == nullptr)
        shader = Shader::GetDefault();
    return shader != nullptr ? Material::CreateMaterial(*shader, kEngineMadeHideFlags) : nullptr;
}

void InitializeDefaultMaterialCallback()
{
    InitializeDefaultMaterial();
}
} // namespace

// The count starts at 1, which stands for the reference the creator holds; the creator must not
// call Retain for itself.
SharedMaterialData::SharedMaterialData(MemLabelId inLabel)
    : label(inLabel), m_RefCount(1), properties(inLabel), disabledPasses(inLabel)
{
}

// The reference count is not copied: the new block has one owner whatever the source's count is.
// Hashes and flags do carry over, so a copy of a built block counts as built, and a stale one
// stays stale.
SharedMaterialData::SharedMaterialData(MemLabelId inLabel, const SharedMaterialData& other)
    : label(inLabel), m_RefCount(1), cachedShader(other.cachedShader), properties(inLabel, other.properties),
      keywords(other.keywords), passValuesHash(other.passValuesHash), stateBlockHash(other.stateBlockHash),
      flags(other.flags), materialInstanceID(other.materialInstanceID), disabledPasses(inLabel),
      overrideTags(other.overrideTags)
{
    disabledPasses.assign(other.disabledPasses.begin(), other.disabledPasses.end());
}

SharedMaterialData::~SharedMaterialData() = default;

SharedMaterialData* SharedMaterialData::Create(MemLabelId label)
{
    // Raw memory plus placement new, so the block must be freed the way Release does it, with an
    // explicit destructor call and free_alloc_internal under the same label, not with delete.
    void* memory = malloc_internal(sizeof(SharedMaterialData), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) SharedMaterialData(label);
}

SharedMaterialData* SharedMaterialData::CreateCopy(MemLabelId label, const SharedMaterialData& other)
{
    void* memory = malloc_internal(sizeof(SharedMaterialData), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) SharedMaterialData(label, other);
}

void SharedMaterialData::Release() const
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The release order publishes this thread's earlier accesses, and the acquire fence makes
    // those of the other holders visible before the destructor runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_release) == 1)
    {
        std::atomic_thread_fence(std::memory_order_acquire);
        SharedMaterialData* self = const_cast<SharedMaterialData*>(this);
        // The label is a member, so it has to be read before the destructor ends the object's
        // life.
        const MemLabelId freeLabel = self->label;
        self->~SharedMaterialData();
        free_alloc_internal(self, freeLabel);
    }
}

// There is no data block yet. Methods that write to it call EnsureSharedData first, and const
// readers have to handle null.
Material::Material(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_CustomRenderQueue(-1), m_Owner(0), m_ShaderKeywords(label),
      m_EnableInstancingVariants(false), m_DoubleSidedGI(false), m_LightmapFlags(4), m_SharedMaterialData(nullptr)
{
}

Material::~Material()
{
    // Gives up this material's reference only; the block lives on while another holder still has
    // one.
    if (m_SharedMaterialData != nullptr)
    {
        m_SharedMaterialData->Release();
        m_SharedMaterialData = nullptr;
    }
}

void Material::InitializeClass()
{
    // The default material is made when this callback fires, not at class registration, because
    // building it needs a shader.
    GlobalCallbacks::Get().initializedEngineGraphics.Register(&InitializeDefaultMaterialCallback);
}

void Material::CleanupClass()
{
    // Unregister must get the same function pointer that InitializeClass registered.
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&InitializeDefaultMaterialCallback);
    s_DefaultMaterial = nullptr;
    s_DefaultDiffuseMaterial = nullptr;
    s_StencilWriteMaterial = nullptr;
}

void InitializeDefaultMaterial()
{
    // No shader is assigned here, so GetShader supplies the default shader for this material.
    s_DefaultMaterial = NewMaterialFromCode();
    s_DefaultMaterial->SetHideFlags(Object::HideFlags(kEngineMadeHideFlags));
}

// Empties the live sheets of all materials found. Saved values stay, and clearing the built flag
// makes the next BuildIfNeeded fill the sheet again from them.
void ClearAllMaterialProperties()
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Material>(), materials);
    for (Object* object : materials)
        static_cast<Material*>(object)->ClearProperties();
}

Shader* Material::ResolveShader() const
{
    return ShaderFromPPtr(m_Shader);
}

// Differs from ResolveShader in its fallback to the default shader. Use this one to draw or build,
// and ResolveShader to learn whether the material's own reference is valid. The result can still
// be null.
Shader* Material::GetShader() const
{
    Shader* shader = ResolveShader();
    return shader != nullptr ? shader : Shader::GetDefault();
}

// A null cachedShader counts as unbuilt even if the built flag is set; ResetAllCachedMaterialData
// can leave a block in that state. Without a usable shader BuildProperties returns early, so the
// build is tried again at the next call.
bool Material::NeedsBuild() const
{
    return m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt() ||
           m_SharedMaterialData->cachedShader == nullptr;
}

void Material::BuildIfNeeded()
{
    if (NeedsBuild())
        BuildProperties();
}

// Called by setters before they write to the live sheet. Building comes first so that the new
// value lands on top of defaults and saved values; unsharing is still needed when the block was
// already built and someone else holds it. Afterwards the block is either null or ready to be
// written.
void Material::Prepare()
{
    BuildIfNeeded();
    UnshareMaterialData();
}

void Material::EnsureSharedData()
{
    if (m_SharedMaterialData == nullptr)
        m_SharedMaterialData = SharedMaterialData::Create(kMemMaterial);
}

// The copy-on-write step. With a count of 2, for this material and one holder, the material moves
// to a fresh copy with count 1 and the old block drops to 1, so the holder goes on reading
// unchanged values. Pointers or references into the block taken before this call may refer to the
// old one.
void Material::UnshareMaterialData()
{
    SharedMaterialData* current = m_SharedMaterialData;
    if (current == nullptr || current->GetRefCount() == 1)
        return;
    // The copy is made before Release, because the other holder may let go in the meantime and
    // this Release would then free the source.
    m_SharedMaterialData = SharedMaterialData::CreateCopy(current->label, *current);
    current->Release();
}

void Material::Reset()
{
    Super::Reset();
    ResetWithShader(ResolveShader());
}

// Clears both the live and the saved values, so the rebuild starts from the shader's defaults with
// no old overrides. With neither a given nor a default shader it stops early and leaves the block
// marked unbuilt.
void Material::ResetWithShader(Shader* shader)
{
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedMaterialData->properties.Clear(false);
    m_SharedMaterialData->flags &= uint8_t(~SharedMaterialData::kBuilt);
    m_SavedProperties.Clear();
    UnshareMaterialData();
    m_SharedMaterialData->cachedShader = shader;
    if (shader == nullptr && Shader::GetDefault() == nullptr)
        return;
    m_EnableInstancingVariants = false;
    m_DoubleSidedGI = false;
    UpdateToNewShader();
}

// Turns freshly loaded fields into live state: the keyword string becomes bits, the instancing
// setting becomes a flag, and the property sheet is dropped and rebuilt from the saved properties.
void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    EnsureSharedData();
    UnshareMaterialData();
    keywords::StringToKeywordSet(m_ShaderKeywords, m_SharedMaterialData->keywords);
    UnshareMaterialData();
    m_SharedMaterialData->properties.Clear(false);
    // Cleared before the rebuild, so the block stays marked unbuilt if BuildProperties finds no
    // shader and returns early.
    m_SharedMaterialData->flags &= uint8_t(~SharedMaterialData::kBuilt);
    if (m_EnableInstancingVariants)
        m_SharedMaterialData->flags |= SharedMaterialData::kInstancingVariants;
    else
        m_SharedMaterialData->flags &= uint8_t(~SharedMaterialData::kInstancingVariants);
    BuildProperties();
}

void Material::MainThreadCleanup()
{
    if (m_SharedMaterialData != nullptr)
    {
        m_SharedMaterialData->flags &= uint8_t(~SharedMaterialData::kBuilt);
        m_SharedMaterialData->Release();
        // Set to null so that the destructor does not release the same reference a second time.
        m_SharedMaterialData = nullptr;
    }
    Super::MainThreadCleanup();
}

int64_t Material::GetRuntimeMemorySize() const
{
    int64_t size = Super::GetRuntimeMemorySize();
    // An unbuilt block is left out of the total. A built one is counted in full, even if others
    // hold references to it.
    if (m_SharedMaterialData != nullptr && m_SharedMaterialData->IsBuilt())
        size += int64_t(m_SharedMaterialData->properties.GetSerializeSize()) + int64_t(sizeof(SharedMaterialData));
    return size;
}

// Saved properties are kept, so values stored there are applied over the new shader's defaults
// during the rebuild. The custom render queue and the RenderType override belong to the old shader
// choice and are reset.
void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    UpdateToNewShader();
}

void Material::UpdateToNewShader(bool)
{
    m_CustomRenderQueue = -1;
    // An empty tag erases the override. This call also guarantees the data block exists, which the
    // lines below depend on when they dereference it.
    SetOverrideTag(shadertag::kRenderType, ShaderTagID());
    UnshareMaterialData();
    keywords::StringToKeywordSet(m_ShaderKeywords, m_SharedMaterialData->keywords);
    BuildProperties();
}

// A missing shader counts as an error here, even though GetShader would substitute the default
// one.
bool Material::ShaderHasErrors() const
{
    Shader* shader = ResolveShader();
    return shader == nullptr || !shader->IsSupported();
}

int Material::GetPassCount() const
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetIntShader() == nullptr)
        return 0;
    return shader->GetIntShader()->GetActiveSubShader().GetPassCount();
}

// Merges in a fixed order: shader defaults into the live sheet, defaults into the saved set, then
// saved values over the live sheet. A float with default 1 and saved value 3 is first 1 and ends
// as 3. Values that were set on the live sheet alone are replaced here.
void Material::BuildProperties()
{
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetIntShader() == nullptr)
        return;
    EnsureSharedData();
    UnshareMaterialData();
    const ShaderPropertySheet* defaults = shader->GetIntShader()->GetDefaultProperties();
    ShaderPropertySheet& live = m_SharedMaterialData->properties;
    if (defaults != nullptr)
    {
        live.CopyFrom(*defaults);
        // Gives the shader's properties entries in the saved set. SetFloat, SetColor and
        // SetTexture update saved values only where an entry already exists, so later changes
        // depend on this step to be kept.
        m_SavedProperties.AddNewLumaqProps(*defaults);
    }
    else
        live.Clear(false);
    m_SavedProperties.AssignDefinedPropertiesTo(live);
    m_SharedMaterialData->cachedShader = shader;
    // Must be set before UpdateHashes, which leaves both hashes at 0 for a block that is not
    // built.
    m_SharedMaterialData->flags |= SharedMaterialData::kBuilt;
    m_SharedMaterialData->materialInstanceID = GetInstanceID();
    UpdateHashes();
}

// Recomputes both hashes from the current keywords and properties. The stale flag and the old
// hashes are cleared first, so each early return leaves 0 rather than a value from a previous
// shader.
void Material::UpdateHashes()
{
    EnsureSharedData();
    UnshareMaterialData();
    SharedMaterialData& data = *m_SharedMaterialData;
    data.flags &= uint8_t(~SharedMaterialData::kHashesStale);
    data.passValuesHash = 0;
    data.stateBlockHash = 0;
    // Uses the material's own shader without the default fallback, so a material drawn with the
    // fallback shader keeps both hashes at 0.
    Shader* shader = ResolveShader();
    if (shader == nullptr || !data.IsBuilt())
        return;
    Lumaq::IntShader* runtime = shader->GetIntShader();
    if (Lumaq::Pass* caster = shader->GetShadowCasterPass())
        data.passValuesHash = caster->ComputePassValuesHash(data.keywords, data.properties, shader);
    if (runtime == nullptr)
        return;
    // The global sheet is optional; null is passed on when there is no shared pass context.
    const ShaderPropertySheet* global = g_SharedPassContext != nullptr ? &g_SharedPassContext->properties : nullptr;
    data.stateBlockHash = Lumaq::ComputeStateBlockValuesHash(runtime->m_StatePropertyNames, &data.properties, global);
    // Creates the state blocks under the same key that SetPassFast later hands to ApplyPass.
    runtime->CreateStateBlocksForKey(data.stateBlockHash, &data.properties, global);
}

// Marks the hashes stale instead of recomputing them, so ten property changes in a row cost one
// UpdateHashes at the next use. A property that feeds neither the shadow caster pass nor the state
// blocks leaves the hashes valid.
void Material::UpdateHashesOnPropertyChange(FastPropertyName name)
{
    Shader* shader = ResolveShader();
    if (shader == nullptr || m_SharedMaterialData == nullptr || !m_SharedMaterialData->IsBuilt())
        return;
    UnshareMaterialData();
    m_SharedMaterialData->cachedShader = shader;
    bool stale = false;
    // count_one serves as a membership test: non-zero means the shadow caster pass uses this
    // property.
    if (Lumaq::Pass* caster = shader->GetShadowCasterPass())
        stale = caster->GetPropertyNames().count_one(name.index) != 0;
    if (!stale && shader->GetIntShader() != nullptr)
    {
        const dynamic_array<int32_t>& names = shader->GetIntShader()->m_StatePropertyNames;
        for (int32_t id : names)
            if (id == name.index)
            {
                stale = true;
                break;
            }
    }
    if (stale)
        m_SharedMaterialData->flags |= SharedMaterialData::kHashesStale;
}

// Returns a reference the caller must give back with Release. Later setters on this material then
// work on a copy, so the returned values stay as they are.
const SharedMaterialData* Material::AcquireSharedMaterialData()
{
    BuildIfNeeded();
    if (m_SharedMaterialData == nullptr)
        return nullptr;
    // Has to come before Retain: UpdateHashes may swap the block for a copy, and the extra
    // reference belongs on the block that is returned.
    if (m_SharedMaterialData->HashesStale())
        UpdateHashes();
    m_SharedMaterialData->Retain();
    return m_SharedMaterialData;
}

// The job version may not build or rehash, since both change the material. It returns null when
// either is due, and the caller then needs AcquireSharedMaterialData for that material.
const SharedMaterialData* Material::AcquireSharedMaterialDataFromJob() const
{
    const SharedMaterialData* data = m_SharedMaterialData;
    if (data == nullptr || !data->IsBuilt() || data->HashesStale())
        return nullptr;
    data->Retain();
    return data;
}

void Material::ClearProperties()
{
    if (m_SharedMaterialData == nullptr)
        return;
    UnshareMaterialData();
    m_SharedMaterialData->properties.Clear(false);
    m_SharedMaterialData->flags &= uint8_t(~SharedMaterialData::kBuilt);
}

// Lets an unbuilt material be written out with the shader's properties included. A built one is
// skipped, because BuildProperties adds them as part of the build.
void Material::AddDefaultShaderPropertiesToSavedProperties()
{
    if (m_SharedMaterialData != nullptr && m_SharedMaterialData->IsBuilt())
        return;
    Shader* shader = ResolveShader();
    if (shader == nullptr || shader->GetIntShader() == nullptr || shader->GetIntShader()->GetDefaultProperties() == nullptr)
        return;
    m_SavedProperties.AddNewLumaqProps(*shader->GetIntShader()->GetDefaultProperties());
}

void Material::ResetAllCachedMaterialData(Shader* shader)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Material>(), materials);
    for (Object* object : materials)
    {
        Material& material = *static_cast<Material*>(object);
        if (material.m_SharedMaterialData == nullptr)
            continue;
        material.UnshareMaterialData();
        // Drops the pointer to the given shader in favour of the default. If there is no default
        // the pointer becomes null, which NeedsBuild treats as a request to rebuild.
        if (material.m_SharedMaterialData->cachedShader == shader)
            material.m_SharedMaterialData->cachedShader = Shader::GetDefaultOrNull();
    }
}

// Brings the data up to date and applies the pass with the material's keywords added to the
// context for that call. Without a data block nothing is applied and the result has all 32 bits
// set.
uint32_t Material::SetPassFast(Lumaq::Pass* pass, ShaderPassContext& context, Shader* shader, int passIndex, bool)
{
    if (NeedsBuild())
        BuildProperties();
    if (m_SharedMaterialData == nullptr)
        return 0xFFFFFFFFu;
    if (m_SharedMaterialData->HashesStale())
        UpdateHashes();
    // Taken only after the build and hash steps, because either may replace the block and leave an
    // earlier reference pointing at the old one.
    const SharedMaterialData& data = *m_SharedMaterialData;
    ScopedMaterialKeywords keywords(context, data.keywords);
    Lumaq::SubPrograms scratch;
    return pass->ApplyPass(data.stateBlockHash, &data.properties, context, shader, passIndex, nullptr, &scratch, nullptr);
}

// Looks the pass up and forwards to SetPassFast. Both indices must be valid for the shader that
// GetShader returns, and that shader must have a runtime part.
uint32_t Material::SetPassSlow(int passIndex, ShaderPassContext& context, int subShaderIndex, bool flag)
{
    Shader* shader = GetShader();
    Lumaq::Pass* pass = shader->GetIntShader()->GetSubShaders()[size_t(subShaderIndex)]->GetPass(passIndex);
    return SetPassFast(pass, context, shader, passIndex, flag);
}

// Works from a block passed in, not from the material's current one, so a caller can apply an
// acquired snapshot while the material moves on. It neither builds nor refreshes hashes; that must
// have happened before.
uint32_t Material::ApplyMaterialPassAndKeywordsWithCache(const SharedMaterialData& data, ShaderPassContext& context,
                                                          Shader* shader, Lumaq::Pass* pass, int passIndex, bool,
                                                          const Lumaq::GrabPasses* grabPasses,
                                                          Lumaq::SubPrograms* subPrograms,
                                                          const DeviceRenderStateBlock* block)
{
    ScopedMaterialKeywords keywords(context, data.keywords);
    Lumaq::SubPrograms chosen;
    const uint32_t mask = pass->ApplyPass(data.stateBlockHash, &data.properties, context, shader, passIndex,
                                          grabPasses, &chosen, block);
    // The choice is collected in a local first, so callers that don't need it can pass null.
    if (subPrograms != nullptr)
        *subPrograms = chosen;
    return mask;
}

// The pattern for the setters: update the saved value, prepare the live sheet, write to it, then
// flag the hashes. Saving first means a rebuild inside Prepare already picks up the new value. A
// name without a saved entry changes in the live sheet only and lasts until the next rebuild.
void Material::SetFloat(FastPropertyName name, float value)
{
    auto saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    Prepare();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetFloat(name, value);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& value)
{
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = value;
    Prepare();
    // The sheet has no separate colour type: r, g, b, a are stored as x, y, z, w, and GetColor
    // maps them back.
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetVector(name, Vector4f(value.r, value.g, value.b, value.a));
    UpdateHashesOnPropertyChange(name);
}

// Vectors, matrices and arrays have no saved counterpart here, so these values last until
// BuildProperties next refills the sheet.
void Material::SetVector(FastPropertyName name, const Vector4f& value)
{
    Prepare();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetVector(name, value);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    Prepare();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetMatrix(name, value);
    UpdateHashesOnPropertyChange(name);
}

// The three array setters share one sheet call and differ in the type tag, which must match the
// element type behind the pointer.
void Material::SetFloatArray(FastPropertyName name, const float* values, int count)
{
    Prepare();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetArrayProperty(name, ShaderPropertySheet::kFloat, values, count);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetVectorArray(FastPropertyName name, const Vector4f* values, int count)
{
    Prepare();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetArrayProperty(name, ShaderPropertySheet::kVector, values, count);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetMatrixArray(FastPropertyName name, const Matrix4x4f* values, int count)
{
    Prepare();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetArrayProperty(name, ShaderPropertySheet::kMatrix, values, count);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTexture(FastPropertyName name, const Texture* texture)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    // The saved form keeps an instance ID, with 0 for no texture. The cast relies on the Object
    // part lying at the very start of Texture.
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture.instanceID = texture != nullptr ? reinterpret_cast<const Object*>(texture)->GetInstanceID() : 0;
    Shader* shader = ResolveShader();
    // Without a shader of its own the material records just the saved ID; the live sheet gets the
    // texture at a later build.
    if (shader != nullptr && shader->GetIntShader() != nullptr)
    {
        Prepare();
        if (m_SharedMaterialData != nullptr)
            m_SharedMaterialData->properties.SetTexture(FastTexturePropertyName(name), texture);
    }
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    Prepare();
    if (m_SharedMaterialData != nullptr)
        m_SharedMaterialData->properties.SetTextureScaleAndOffset(FastTexturePropertyName(name), scale, offset);
    UpdateHashesOnPropertyChange(name);
}

// Stays silent when the shader is missing or unsupported, since lookups would then fail for that
// reason and flood the log. The format must contain exactly one %s; an invalid name prints as an
// empty string.
void Material::LogMissing(const char* format, FastPropertyName name) const
{
    if (ShaderHasErrors())
        return;
    ErrorStringObject(Format(format, name.IsValid() ? name.GetName() : "").c_str(), GetInstanceID());
}

// Reads the live sheet, so values without a saved entry are found too. A missing property gives 0
// and a log entry, and an absent data block is treated as a missing property.
float Material::GetFloat(FastPropertyName name)
{
    BuildIfNeeded();
    const int index = m_SharedMaterialData != nullptr ? m_SharedMaterialData->properties.FindFloatPropertyIndex(name) : -1;
    if (index < 0)
    {
        LogMissing("Material doesn't have a float or range property '%s'", name);
        return 0.0f;
    }
    return m_SharedMaterialData->properties.GetFloatValueInsRGBSpace(index);
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    BuildIfNeeded();
    const int index = m_SharedMaterialData != nullptr ? m_SharedMaterialData->properties.FindVectorPropertyIndex(name) : -1;
    if (index < 0)
    {
        LogMissing("Material doesn't have a color property '%s'", name);
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    const Vector4f v = m_SharedMaterialData->properties.GetVectorValueInsRGBSpace(index);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

const Texture* Material::GetTexture(FastPropertyName name)
{
    // Needed although the lookup below uses the saved set, because the build is what adds the
    // shader's own texture entries to it.
    BuildIfNeeded();
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved == m_SavedProperties.m_TexEnvs.end())
    {
        // Reached only when the name has no entry. A texture that was set to null has an entry
        // with ID 0 and is not reported.
        LogMissing("Material doesn't have a texture property '%s'", name);
        return nullptr;
    }
    return saved->second.m_Texture.Resolve();
}

bool Material::HasProperty(FastPropertyName name)
{
    BuildIfNeeded();
    return m_SharedMaterialData != nullptr && m_SharedMaterialData->properties.HasProperty(name);
}

void Material::EnableKeyword(const core::string& name)
{
    EnsureSharedData();
    UnshareMaterialData();
    const int index = keywords::Create(name.c_str());
    // Enabling a keyword that is already on skips the string rewrite and leaves the hashes valid.
    if (!m_SharedMaterialData->keywords.IsEnabled(index))
    {
        m_SharedMaterialData->keywords.Enable(index);
        DidModifyShaderKeywordSet();
    }
}

void Material::DisableKeyword(const core::string& name)
{
    EnsureSharedData();
    UnshareMaterialData();
    const int index = keywords::Create(name.c_str());
    if (m_SharedMaterialData->keywords.IsEnabled(index))
    {
        m_SharedMaterialData->keywords.Disable(index);
        DidModifyShaderKeywordSet();
    }
}

bool Material::IsKeywordEnabled(const char* name)
{
    const int index = keywords::Create(name);
    return m_SharedMaterialData != nullptr && m_SharedMaterialData->keywords.IsEnabled(index);
}

const ShaderKeywordSet& Material::GetShaderKeywordSet() const
{
    // Static, so the returned reference stays valid for a material that has no data block.
    static const ShaderKeywordSet kEmpty;
    return m_SharedMaterialData != nullptr ? m_SharedMaterialData->keywords : kEmpty;
}

void Material::SetShaderKeywords(const ShaderKeywordSet& set)
{
    EnsureSharedData();
    UnshareMaterialData();
    if (m_SharedMaterialData->keywords != set)
    {
        m_SharedMaterialData->keywords = set;
        DidModifyShaderKeywordSet();
    }
}

// Must run after each change to the keyword bits. It writes them back to m_ShaderKeywords, because
// AwakeFromLoad and UpdateToNewShader rebuild the bits from that string and would otherwise undo
// the change. The hashes go stale because keywords feed the pass values hash.
void Material::DidModifyShaderKeywordSet()
{
    keywords::KeywordSetToString(GetShaderKeywordSet(), m_ShaderKeywords);
    if (m_SharedMaterialData != nullptr)
    {
        UnshareMaterialData();
        m_SharedMaterialData->flags |= SharedMaterialData::kHashesStale;
    }
}

void Material::GetShaderKeywordNames(dynamic_array<core::string>& names) const
{
    keywords::KeywordSetToKeywordNames(GetShaderKeywordSet(), names);
}

// Goes through the text form, so names are parsed by the same function that reads a loaded
// material's keywords.
void Material::SetShaderKeywordNames(const dynamic_array<core::string>& names)
{
    core::string text(kMemTempAlloc);
    keywords::KeywordNamesToString(names, text);
    ShaderKeywordSet set;
    keywords::StringToKeywordSet(text, set);
    SetShaderKeywords(set);
}

// A value with an ID of 0 or less removes the override. Hashes are left alone, since tags are not
// an input to either of them.
void Material::SetOverrideTag(ShaderTagID tag, ShaderTagID value)
{
    EnsureSharedData();
    UnshareMaterialData();
    vector_map<ShaderTagID, ShaderTagID>& tags = m_SharedMaterialData->overrideTags;
    if (value.id <= 0)
    {
        tags.erase_one(tag);
        return;
    }
    tags.find_or_insert(tag) = value;
}

ShaderTagID Material::GetOverrideTag(ShaderTagID tag) const
{
    if (m_SharedMaterialData == nullptr)
        return ShaderTagID();
    auto it = m_SharedMaterialData->overrideTags.find(tag);
    return it != m_SharedMaterialData->overrideTags.end() ? it->second : ShaderTagID();
}

Material* Material::CreateMaterial(Shader& shader, int hideFlags, bool)
{
    Material* material = NewMaterialFromCode();
    material->SetHideFlags(Object::HideFlags(hideFlags));
    material->SetName(shader.GetName());
    // Has to precede BuildProperties, which finds its shader through this reference. The build
    // inside NewMaterialFromCode ran without it.
    material->m_Shader = PPtr<Shader>(&shader);
    material->UnshareMaterialData();
    material->m_SharedMaterialData->cachedShader = material->ResolveShader();
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterial(const Material& source, int hideFlags, bool)
{
    Material* material = NewMaterialFromCode();
    material->SetHideFlags(Object::HideFlags(hideFlags));
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->UnshareMaterialData();
    material->m_SharedMaterialData->cachedShader = material->ResolveShader();
    // Added before the build, so the source's saved values can reach the live sheet in the same
    // pass.
    material->m_SavedProperties.AddNewSerializedProps(source.m_SavedProperties);
    material->BuildProperties();
    material->CopySettingsFromOther(source);
    return material;
}

// Gives an owner its own copy of a material. The copy records the owner's ID, so passing it in
// again with the same owner returns it unchanged instead of cloning once more. A null material
// stands for the default one; null comes back only if there is no default.
Material* Material::GetInstantiatedMaterial(Material* material, Object& owner, bool allowInEditMode)
{
    if (material == nullptr)
        material = GetDefaultMaterial();
    if (material == nullptr)
        return nullptr;
    if (material->m_Owner == owner.GetInstanceID())
        return material;
    // This only logs; the copy is still made.
    if (!allowInEditMode && !IsWorldPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          owner.GetInstanceID());
    // The source is built first so that the block copied below holds complete properties.
    material->BuildIfNeeded();

    const ProceduralMaterialHooks& procedural = GetProceduralMaterialHooks();
    // The hook may be unset or may return null; both lead to an ordinary new material.
    Material* copy = procedural.cloneProceduralMaterial != nullptr ? procedural.cloneProceduralMaterial(*material) : nullptr;
    if (copy == nullptr)
        copy = NewMaterialFromCode();
    copy->SetName((core::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_Owner = owner.GetInstanceID();
    // The new material came with a block of its own, whose reference must be dropped before the
    // pointer is overwritten or it would leak.
    if (copy->m_SharedMaterialData != nullptr)
        copy->m_SharedMaterialData->Release();
    copy->m_SharedMaterialData = material->m_SharedMaterialData != nullptr
                                     ? SharedMaterialData::CreateCopy(kMemMaterial, *material->m_SharedMaterialData)
                                     : SharedMaterialData::Create(kMemMaterial);
    // The copied block still carries the source's instance ID.
    copy->m_SharedMaterialData->materialInstanceID = copy->GetInstanceID();
    copy->CopySettingsFromOther(*material);
    // Copied as well, so that a later rebuild gives the copy the same saved values as the source.
    copy->m_SavedProperties = material->m_SavedProperties;
    return copy;
}

// Copies settings, not the shader or property values: keywords, instancing, lightmap flags, render
// queue, override tags and disabled passes.
void Material::CopySettingsFromOther(const Material& source)
{
    BuildIfNeeded();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    m_DoubleSidedGI = source.m_DoubleSidedGI;
    m_LightmapFlags = source.m_LightmapFlags;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    EnsureSharedData();
    UnshareMaterialData();
    const SharedMaterialData* other = source.m_SharedMaterialData;
    // When source is this material both pointers are equal, and assigning the lists from their own
    // ranges must be avoided.
    if (other == nullptr || other == m_SharedMaterialData)
        return;
    m_SharedMaterialData->keywords = other->keywords;
    m_SharedMaterialData->overrideTags = other->overrideTags;
    m_SharedMaterialData->disabledPasses.assign(other->disabledPasses.begin(), other->disabledPasses.end());
    // Takes just the instancing bit from the source. The built and stale bits describe this
    // material's own sheet and must keep their values.
    m_SharedMaterialData->flags = uint8_t((m_SharedMaterialData->flags & ~SharedMaterialData::kInstancingVariants) |
                                          (other->flags & SharedMaterialData::kInstancingVariants));
}

// Takes over the source's saved and live values while this material keeps its own shader. Copying
// a material onto itself skips both value copies.
void Material::CopyPropertiesFromMaterial(Material& source)
{
    if (&source != this)
        m_SavedProperties = source.m_SavedProperties;
    EnsureSharedData();
    UnshareMaterialData();
    source.BuildIfNeeded();
    if (source.m_SharedMaterialData != nullptr && &source != this)
        m_SharedMaterialData->properties.CopyFrom(source.m_SharedMaterialData->properties);
    // Set before CopySettingsFromOther, whose BuildIfNeeded would otherwise refill an unbuilt
    // sheet from this material's own shader and overwrite the copied values.
    m_SharedMaterialData->flags |= SharedMaterialData::kBuilt;
    CopySettingsFromOther(source);
    if (m_SharedMaterialData != nullptr)
    {
        UnshareMaterialData();
        // Values and keywords may both have changed, so the hashes are marked without checking
        // individual properties.
        m_SharedMaterialData->flags |= SharedMaterialData::kHashesStale;
    }
}

Material* Material::GetDefault()
{
    // Null until InitializeDefaultMaterial has run; unlike the two getters below it creates
    // nothing.
    return s_DefaultMaterial;
}

Material* Material::GetDefaultDiffuseMaterial()
{
    // Created on first request. If no shader was available the pointer stays null and the next
    // call tries again.
    if (s_DefaultDiffuseMaterial == nullptr)
        s_DefaultDiffuseMaterial = MaterialForNamedShader("Standard");
    return s_DefaultDiffuseMaterial;
}

Material* Material::GetStencilWriteMaterial()
{
    if (s_StencilWriteMaterial == nullptr)
        s_StencilWriteMaterial = MaterialForNamedShader("Hidden/Internal-StencilWrite");
    return s_StencilWriteMaterial;
}

Material* Material::GetDefaultMaterial()
{
    // A default supplied by the render pipeline takes precedence over the built-in diffuse one.
    if (Material* pipeline = GetRenderPipelineDefaultMaterial())
        return pipeline;
    return GetDefaultDiffuseMaterial();
}

// Covers the shader's instance ID, the keyword bits and the saved properties. Values present only
// in the live sheet, render queue, tags and lightmap flags do not affect the result.
uint32_t Material::ComputeCRC() const
{
    uint32_t crc = CRCBegin();
    const int32_t shaderID = m_Shader.GetInstanceID();
    crc = CRCFeed(crc, &shaderID, sizeof(shaderID));
    const ShaderKeywordSet& set = GetShaderKeywordSet();
    crc = CRCFeed(crc, set.m_Bits, sizeof(set.m_Bits));
    for (const auto& entry : m_SavedProperties.m_TexEnvs)
    {
        crc = CRCFeed(crc, &entry.first.index, sizeof(int32_t));
        // 8 bytes are the two floats of a Vector2f; the 16 used for colours below are the four
        // floats of a ColorRGBAf.
        crc = CRCFeed(crc, &entry.second.m_Scale, 8);
        crc = CRCFeed(crc, &entry.second.m_Offset, 8);
        crc = CRCFeed(crc, &entry.second.m_Texture.instanceID, sizeof(int32_t));
    }
    for (const auto& entry : m_SavedProperties.m_Floats)
    {
        crc = CRCFeed(crc, &entry.first.index, sizeof(int32_t));
        crc = CRCFeed(crc, &entry.second, sizeof(float));
    }
    for (const auto& entry : m_SavedProperties.m_Colors)
    {
        crc = CRCFeed(crc, &entry.first.index, sizeof(int32_t));
        crc = CRCFeed(crc, &entry.second, 16);
    }
    return CRCDone(crc);
}

// The stored form.
template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    // The order of the Transfer and Align calls defines the stored layout, so reading and writing
    // must pass through the same sequence.
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    // Runs before anything is written, so that m_SavedProperties is complete by the time it is
    // stored at the end.
    if constexpr (TransferFunction::IsWriting())
        AddDefaultShaderPropertiesToSavedProperties();

    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Align();
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
    transfer.Transfer(m_DoubleSidedGI, "m_DoubleSidedGI");
    transfer.Align();
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

    // Tags and disabled passes are stored by name and turned back into IDs on reading. The
    // temporaries are filled before the transfer when not reading, and unpacked after it when
    // reading.
    std::map<core::string, core::string> tagMap;
    dynamic_array<core::string> disabled(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        if (m_SharedMaterialData != nullptr)
        {
            for (const auto& tag : m_SharedMaterialData->overrideTags)
                tagMap[shadertag::GetShaderTagName(tag.first)] = shadertag::GetShaderTagName(tag.second);
            for (ShaderTagID pass : m_SharedMaterialData->disabledPasses)
                disabled.push_back(shadertag::GetShaderTagName(pass));
        }
    }
    transfer.Transfer(tagMap, "stringTagMap");
    transfer.Transfer(disabled, "disabledShaderPasses");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        EnsureSharedData();
        UnshareMaterialData();
        // Emptied first, so reading into an existing material leaves no overrides that the stored
        // data lacks. The disabled passes are treated the same way.
        m_SharedMaterialData->overrideTags.clear();
        for (const auto& tag : tagMap)
            m_SharedMaterialData->overrideTags.find_or_insert(shadertag::GetShaderTagID(tag.first)) =
                shadertag::GetShaderTagID(tag.second);
        m_SharedMaterialData->disabledPasses.clear();
        for (const core::string& pass : disabled)
            m_SharedMaterialData->disabledPasses.push_back(shadertag::GetShaderTagID(pass));
    }
    // Reading ends here with the live sheet and keyword bits still old; AwakeFromLoad rebuilds
    // them from the loaded fields.
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

void SetProceduralMaterialHooks(const ProceduralMaterialHooks& hooks)
{
    // Replaces the whole set by value, so the caller's struct need not outlive the call, and a
    // hook left null in it is switched off.
    s_ProceduralHooks = hooks;
}

const ProceduralMaterialHooks& GetProceduralMaterialHooks()
{
    return s_ProceduralHooks;
}

// The class is registered with a flag saying it has InitializeClass and CleanupClass, the pair
// that adds and removes the default material callback.
VORLA_IMPLEMENT_OBJECT_SERIALIZE(Material)
VORLA_IMPLEMENT_REGISTER_CLASS(Material, 21, "", kHasInitializeAndCleanupClass)
