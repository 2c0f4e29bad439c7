/*
 * Loads and saves a procedural material, resolves the package and textures it refers to, and asks
 * the system to generate its outputs. The working state sits in a ProceduralMaterialData record,
 * which holds counted references to the linked graph, the archive and the raw textures. Setting an
 * input stores the value and raises flags; RebuildTextures then queues the material, and SetData
 * and SyncMaterial bring a record's results back to the textures. A clone starts out with its
 * source's textures and can get its own at its first rebuild.
 */
#include "Runtime/Graphics/ProceduralMaterial.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SubstanceArchive.h"
#include "Runtime/Graphics/SubstanceData.h"
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializeTraitsUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cstring>

// The record whose assembly is being pushed. The linker's collision callback reads it, and
// PackSubstances resets it to null after its loop.
ProceduralMaterialData* ProceduralMaterial::m_PackedSubstance = nullptr;

namespace
{
// Turns an instance ID into a typed pointer. It gives null both when no object is found and when
// the object is of another class, so callers need a single test.
template<class T>
T* Resolve(int32_t instanceID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    Object* object = reference;
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}
} // namespace

void SubstanceRawTextureShared::Release()
{
    // fetch_sub returns the count before the decrease, so 1 means this was the last reference:
    // from 2 the object stays, from 1 it is deleted.
    if (count.fetch_sub(1) != 1)
        return;
    SubstanceRawTextureShared* self = this;
    VORLA_DELETE(self, label);
}

// Copies the texture's instance ID alone. The image and the raw buffer have a single owner and
// would be freed twice if shared, so the target drops its own and starts with an empty
// description. The self-assignment test keeps an object from freeing its own pixels.
TextureInput& TextureInput::operator=(const TextureInput& other)
{
    if (this != &other)
    {
        Clean();
        textureInstanceID = other.textureInstanceID;
        desc = SubstanceTextureInputDesc();
    }
    return *this;
}

void TextureInput::Clean()
{
    ClearImage();
    if (rawBuffer != nullptr)
    {
        VORLA_FREE(kMemSubstance, rawBuffer);
        rawBuffer = nullptr;
    }
}

void TextureInput::ClearImage()
{
    if (image != nullptr)
        VORLA_DELETE(image, kMemSubstance);
}

ProceduralMaterialData::ProceduralMaterialData() = default;

// Clean does not touch rawTextures, so their references are given back here.
ProceduralMaterialData::~ProceduralMaterialData()
{
    Clean();
    for (auto& entry : rawTextures)
        entry.second->Release();
}

// The new archive is retained before the old one is released. If both are the same object with one
// reference left, the other order would destroy it before it was stored.
void ProceduralMaterialData::SetArchiveData(SubstanceArchiveData* data)
{
    if (data != nullptr)
        data->Retain();
    if (archiveData != nullptr)
        archiveData->Release();
    archiveData = data;
}

void ProceduralMaterialData::Clean()
{
    if (substanceData != nullptr)
        substanceData->Release();
    substanceData = nullptr;
    SetArchiveData(nullptr);
}

// Copies the record and takes its own references to the shared objects. Each kind is retained
// before the old one is released, so an object held by both sides survives the exchange.
void ProceduralMaterialData::CopyFromData(const ProceduralMaterialData& other)
{
    if (other.substanceData != nullptr)
        other.substanceData->Retain();
    if (substanceData != nullptr)
        substanceData->Release();
    substanceData = other.substanceData;
    materialInstanceID = other.materialInstanceID;
    flags = other.flags;
    inputs = other.inputs;
    textureInputs = other.textureInputs;
    textures = other.textures;
    prototypeName = other.prototypeName;
    loadingBehavior = other.loadingBehavior;
    hash = other.hash;
    SetArchiveData(other.archiveData);
    for (auto& entry : other.rawTextures)
        entry.second->Retain();
    for (auto& entry : rawTextures)
        entry.second->Release();
    rawTextures = other.rawTextures;
}

void ProceduralMaterialData::CopyFromMaterial(ProceduralMaterial* material)
{
    CopyFromData(material->GetProceduralData());
    // valid is worked out afresh: the material must still list a texture with the record's ID, and
    // that ID must still resolve. ApplyOutputs asks for textures that have an ID but are not
    // valid.
    for (ProceduralTextureData& record : textures)
    {
        bool resolved = false;
        for (const PPtr<ProceduralTexture>& texture : material->GetTextures())
            if (texture.GetInstanceID() == record.textureInstanceID)
            {
                resolved = Resolve<ProceduralTexture>(record.textureInstanceID) != nullptr;
                break;
            }
        record.valid = resolved;
    }
}

// Hands each record to its texture, then sets valid from what the texture holds afterwards: it
// must be generated and have a width other than 0.
void ProceduralMaterialData::SyncMaterial(ProceduralMaterial*)
{
    for (ProceduralTextureData& record : textures)
    {
        ProceduralTexture* texture = Resolve<ProceduralTexture>(record.textureInstanceID);
        if (texture == nullptr)
            continue;
        texture->OnSyncMaterial(record);
        record.valid = texture->IsGenerated() && texture->GetDataWidth() != 0;
    }
}

ProceduralMaterial::ProceduralMaterial(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_PendingGenerations(0), m_Width(9), m_Height(9), m_GenerateMipmaps(true),
      m_AnimationUpdateRate(42), m_LastAnimationTime(0)
{
}

ProceduralMaterial::~ProceduralMaterial() = default;

bool ProceduralMaterial::IsWorldPlayingWithBehavior(int32_t behavior) const
{
    return IsWorldPlaying() && m_Data.loadingBehavior == behavior;
}

void ProceduralMaterial::SetSubstancePackage(SubstanceArchive* package)
{
    m_SubstancePackage = package;
}

// The order matters: FixAlphaSourcesUIDs searches the records that AwakeDependencies fills, and
// both must be done before the material is queued. Materials with other behaviours than Generate
// and Cache are announced to the system but not queued here.
void ProceduralMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_Data.materialInstanceID = GetInstanceID();
    AwakeDependencies(false);
    m_Data.flags |= ProceduralMaterialData::kRegenerateAll;
    FixAlphaSourcesUIDs();
    SubstanceSystem* system = GetSubstanceSystemPtr();
    const int32_t behavior = m_Data.loadingBehavior;
    if ((behavior == ProceduralMaterialData::kGenerate || behavior == ProceduralMaterialData::kCache) && !IsBroken()
        && system != nullptr)
    {
        m_PendingGenerations = 1;
        system->QueueSubstance(this, false);
    }
    if (system != nullptr)
        system->NotifySubstanceCreation(this);
}

// Connects the record to its package, image inputs and textures. Having no textures, a texture
// that does not resolve, or no package outside BakeAndDiscard marks it broken. A later successful
// call does not clear that mark.
void ProceduralMaterial::AwakeDependencies(bool)
{
    if (m_Textures.empty())
    {
        m_Data.flags |= ProceduralMaterialData::kBroken;
        return;
    }
    SubstanceArchive* package = Resolve<SubstanceArchive>(m_SubstancePackage.GetInstanceID());
    if (package == nullptr)
    {
        m_SubstancePackage = nullptr;
        if (m_Data.loadingBehavior != ProceduralMaterialData::kBakeAndDiscard)
        {
            m_Data.flags |= ProceduralMaterialData::kBroken;
            return;
        }
        m_Data.SetArchiveData(nullptr);
    }
    else
        m_Data.SetArchiveData(package->GetArchiveData());

    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Data.inputs)
    {
        if (input.internalType != SubstanceInput::kInternalImage)
            continue;
        if (Resolve<Texture2D>(input.value.texture.GetInstanceID()) == nullptr)
            input.value.texture = nullptr;
        // textureInputs has its entries in the order of the image inputs, and ApplyInputs relies
        // on that. An image that does not resolve still takes a slot, so the ones after it keep
        // their places.
        const int32_t id = input.value.texture.GetInstanceID();
        if (imageIndex < m_Data.textureInputs.size())
            m_Data.textureInputs[imageIndex].textureInstanceID = id;
        else
        {
            m_Data.textureInputs.emplace_back();
            m_Data.textureInputs.back().textureInstanceID = id;
        }
        ++imageIndex;
    }

    m_Data.textures.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = Resolve<ProceduralTexture>(m_Textures[i].GetInstanceID());
        if (texture == nullptr)
        {
            m_Textures[i] = nullptr;
            m_Data.textures[i] = ProceduralTextureData();
            m_Data.flags |= ProceduralMaterialData::kBroken;
            break;
        }
        m_Data.textures[i].CopyFromTexture(texture);
        // An existing owner is kept, so a clone that still shares its source's textures does not
        // take them over.
        if (texture->GetOwnerMaterial() == nullptr)
            texture->SetOwnerMaterial(this);
    }
}

// The upper 32 bits of alphaSourceUID hold the stored identifier of the alpha source. Where they
// are 0, they are filled from the texture whose type matches: identifier 5 turns a value of 0 into
// 0x500000000. The lower half stays as it is, and a value already filled is skipped.
void ProceduralMaterial::FixAlphaSourcesUIDs()
{
    for (ProceduralTextureData& record : m_Data.textures)
    {
        if (record.alphaSource == 0 || (record.alphaSourceUID >> 32) != 0)
            continue;
        for (const ProceduralTextureData& source : m_Data.textures)
            if (source.type == record.alphaSource)
            {
                record.alphaSourceUID = (uint64_t(source.StoredUID()) << 32) | uint32_t(record.alphaSourceUID);
                break;
            }
    }
}

void ProceduralMaterial::Clean()
{
    SubstanceSystem* system = GetSubstanceSystemPtr();
    // Has to come before m_Data.Clean, which lets go of the graph whose handle is needed here.
    if (m_Data.substanceData != nullptr && system != nullptr)
        system->RemoveImageInputMaterial(m_Data.substanceData->handle, GetInstanceID());
    m_Data.Clean();
    // A new graph knows none of the values pushed to the released one, so each input is marked to
    // be applied again and all textures to be regenerated.
    for (SubstanceInput& input : m_Data.inputs)
        input.flags |= SubstanceInput::kApplyAtNextGeneration;
    m_Data.flags |= ProceduralMaterialData::kRegenerateAll;
}

void ProceduralMaterial::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    Clean();
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        if (IsAnimated())
            system->RemoveFromAnimatedSubstanceList(GetInstanceID());
}

ProceduralMaterial* ProceduralMaterial::Clone()
{
    ProceduralMaterial* clone = static_cast<ProceduralMaterial*>(Object::Produce(
        TypeOf<ProceduralMaterial>(), TypeOf<ProceduralMaterial>(), 0, kMemBaseObject, kCreateObjectDefault));
    clone->Reset();
    // Waking an object that has no textures yet marks it broken. The flags are replaced as a whole
    // further down, which removes that mark, so the copying has to come after this call.
    clone->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    clone->m_SubstancePackage = m_SubstancePackage;
    clone->m_Data.prototypeName = m_Data.prototypeName;
    clone->m_Width = m_Width;
    clone->m_Height = m_Height;
    clone->m_GenerateMipmaps = m_GenerateMipmaps;
    clone->m_Textures = m_Textures;
    clone->m_AnimationUpdateRate = m_AnimationUpdateRate;
    clone->m_Data.inputs = m_Data.inputs;
    clone->m_Data.loadingBehavior = m_Data.loadingBehavior;
    clone->m_Data.hash = m_Data.hash;
    clone->m_Data.SetArchiveData(m_Data.archiveData);
    // Without the constant flag, size and seed stay live inputs in the clone, and changing them
    // needs no new link. kShareLinkedGraph lets PackSubstances save the linked graph under the
    // prototype name and reuse it for another clone packed alone.
    const uint32_t cleared = ProceduralMaterialData::kCloneTexturesPending | ProceduralMaterialData::kConstOutputSizeAndSeed
                             | ProceduralMaterialData::kShareLinkedGraph;
    clone->m_Data.flags = (m_Data.flags & ~cleared) | ProceduralMaterialData::kCloneTexturesPending
                          | ProceduralMaterialData::kShareLinkedGraph;
    if (!IsFrozen())
        clone->AwakeDependencies(false);
    return clone;
}

void ProceduralMaterial::RebuildClone(bool rename)
{
    // Cleared before the early return, so a BakeAndDiscard clone in a playing world goes on
    // sharing its source's textures and does not come back here at the next rebuild.
    m_Data.flags &= ~uint32_t(ProceduralMaterialData::kCloneTexturesPending);
    if (IsWorldPlayingWithBehavior(ProceduralMaterialData::kBakeAndDiscard))
        return;
    for (PPtr<ProceduralTexture>& reference : m_Textures)
    {
        ProceduralTexture* source = Resolve<ProceduralTexture>(reference.GetInstanceID());
        if (source == nullptr)
            continue;
        ProceduralTexture* clone = source->Clone(this);
        if (rename)
            clone->SetName((core::string(source->GetName()) + " (Clone)").c_str());
        reference = clone;
    }
    for (SubstanceInput& input : m_Data.inputs)
        input.flags |= SubstanceInput::kApplyAtNextGeneration;
    m_Data.flags |= ProceduralMaterialData::kRegenerateAll;
    // Runs once m_Textures holds the clones, so that the records describe them and not the
    // source's textures.
    AwakeDependencies(false);
    const int32_t behavior = m_Data.loadingBehavior;
    if (behavior == ProceduralMaterialData::kDoNothing || behavior == ProceduralMaterialData::kDoNothingAndCache)
        m_Data.flags |= ProceduralMaterialData::kGenerateWhileIdle;
    // The count goes up only when the material was not already loading, so a request that is under
    // way is not counted twice.
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        if (!system->IsAlreadyLoadingOrQueueIfNot(this))
            ++m_PendingGenerations;
}

// The first call on a clone goes to RebuildClone, which does its own queueing. Otherwise the
// pending count is raised before the material is queued, so it already includes this request when
// the system gets it.
void ProceduralMaterial::RebuildTextures()
{
    if ((m_Data.flags & ProceduralMaterialData::kCloneTexturesPending) != 0)
    {
        RebuildClone(true);
        return;
    }
    if (IsWorldPlayingWithBehavior(ProceduralMaterialData::kBakeAndDiscard))
        return;
    ++m_PendingGenerations;
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->QueueSubstance(this, false);
}

void ProceduralMaterial::ReloadAll(bool unload, bool reload)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<ProceduralMaterial>(), materials);
    if (materials.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystemPtr();
    // The system must be idle before textures are cleared, since it may still be working on them.
    // The second wait, at the end, lets the queued reloads finish before returning.
    if (system != nullptr)
        system->WaitFinished(nullptr);
    for (Object* object : materials)
    {
        ProceduralMaterial& material = *static_cast<ProceduralMaterial*>(object);
        // With unload set, a single texture that is neither baked nor generated turns the reload
        // off for its material. kReloaded is set either way.
        bool decision = reload;
        if (unload)
            for (const PPtr<ProceduralTexture>& reference : material.m_Textures)
            {
                ProceduralTexture* texture = Resolve<ProceduralTexture>(reference.GetInstanceID());
                if (texture == nullptr)
                    continue;
                const int32_t state = texture->GetProceduralData().uploadState;
                if (state == ProceduralTextureData::kUploadBaked || state == ProceduralTextureData::kUploadGenerated)
                {
                    texture->ClearGenerated();
                    texture->UnloadFromGfxDevice(false);
                }
                else
                    decision = false;
            }
        material.m_Data.flags |= ProceduralMaterialData::kReloaded;
        if (!decision || !reload)
            continue;
        // Nothing is generated for these materials, so their textures are uploaded again instead
        // of being queued.
        if (material.m_Data.loadingBehavior == ProceduralMaterialData::kBakeAndDiscard)
        {
            for (const PPtr<ProceduralTexture>& reference : material.m_Textures)
                if (ProceduralTexture* texture = Resolve<ProceduralTexture>(reference.GetInstanceID()))
                    texture->UploadToGfxDevice();
            continue;
        }
        for (SubstanceInput& input : material.m_Data.inputs)
            input.flags |= SubstanceInput::kApplyAtNextGeneration;
        material.m_Data.flags |= ProceduralMaterialData::kReloaded | ProceduralMaterialData::kRegenerateAll;
        material.RebuildTextures();
    }
    if (system != nullptr)
        system->WaitFinished(nullptr);
}

// All names are tried before any label, so an input labelled "Size" cannot hide another one whose
// name is "Size". Returns null when neither matches.
SubstanceInput* ProceduralMaterial::FindSubstanceInput(const core::string& name)
{
    for (SubstanceInput& input : m_Data.inputs)
        if (input.name == name)
            return &input;
    for (SubstanceInput& input : m_Data.inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

void ProceduralMaterial::SetSubstanceVector(const core::string& name, const Vector4f& value)
{
    if (!CheckIfInputModificationIsAllowedAndWarnIfNot())
        return;
    SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr)
        return;
    SubstanceValue newValue;
    newValue.scalar[0] = value.x;
    newValue.scalar[1] = value.y;
    newValue.scalar[2] = value.z;
    newValue.scalar[3] = value.w;
    if (!IsBroken())
        Callback_SetSubstanceInput(input, newValue);
}

// Stores a value and marks what has to be redone; the generation itself waits for RebuildTextures.
// The clamp comes first, so the test for a change looks at the value that would be stored.
void ProceduralMaterial::Callback_SetSubstanceInput(SubstanceInput* input, SubstanceValue& value)
{
    if (input == nullptr)
        return;
    ClampSubstanceInputValues(*input, value);
    bool changed = true;
    if (input->type == SubstanceInput::kTypeString)
    {
        if (input->value.stringvalue == value.stringvalue)
            changed = false;
        else
            input->value.stringvalue = value.stringvalue;
    }
    else if (input->type == SubstanceInput::kTypeTexture)
        input->value.texture = value.texture;
    else
    {
        // Compares and copies just the components the type uses. Two components make 8 bytes, so a
        // difference in the last two floats does not count as a change.
        const size_t bytes = sizeof(float) * size_t(GetSubstanceInputComponentCount(input->internalType));
        if (std::memcmp(input->value.scalar, value.scalar, bytes) == 0)
            changed = false;
        else
            std::memcpy(input->value.scalar, value.scalar, bytes);
    }
    if (changed)
    {
        input->flags |= SubstanceInput::kValueChanged;
        // Cached results belong to the old values, so the cache is bypassed. As nothing can then
        // be taken from it, all inputs are applied and all textures regenerated, not just those
        // that depend on this input.
        if (m_Data.UsesCache())
        {
            for (SubstanceInput& each : m_Data.inputs)
                each.flags |= SubstanceInput::kApplyAtNextGeneration;
            m_Data.flags |= ProceduralMaterialData::kBypassCache | ProceduralMaterialData::kRegenerateAll;
        }
    }
    // Under this flag size and seed are fixed inside the linked graph, so a new value cannot be
    // pushed. Dropping the flag and the graph makes the next link keep them as inputs. Clean also
    // lets go of the archive, which that link needs, so it is attached again.
    if ((m_Data.flags & ProceduralMaterialData::kConstOutputSizeAndSeed) != 0 && IsSubstanceOutputSizeOrSeed(input->name))
    {
        m_Data.flags &= ~uint32_t(ProceduralMaterialData::kConstOutputSizeAndSeed);
        Clean();
        SubstanceArchive* package = Resolve<SubstanceArchive>(m_SubstancePackage.GetInstanceID());
        m_Data.SetArchiveData(package != nullptr ? package->GetArchiveData() : nullptr);
    }
}

bool ProceduralMaterial::CheckIfInputModificationIsAllowedAndWarnIfNot() const
{
    if (!IsWorldPlayingWithBehavior(ProceduralMaterialData::kBakeAndDiscard))
        return true;
    WarningStringObject(Format("ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.",
                               GetName()).c_str(), GetInstanceID());
    return false;
}

// A true result tells the caller to give up the operation.
bool ProceduralMaterial::ThrowOrWarnIfMaterialIsFrozen(const char* operation)
{
    if (!IsFrozen())
        return false;
    // No script call reaches a procedural material here, so nothing could catch the exception a
    // raise would start: a frozen material read from data would end the player. It warns instead.
    WarningStringObject(Format("ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData() and %s() cannot "
                               "be used anymore.", GetName(), operation).c_str(), GetInstanceID());
    return true;
}

// Regenerates when more than the update interval has passed, or when time has gone backwards. With
// a rate of 42 the interval is 42 / 1000 = 0.042, so an update at 1.000 is followed by one after
// 1.042. A rate of 0 or less turns animation off.
void ProceduralMaterial::UpdateAnimation(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    if (time > m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f || time < m_LastAnimationTime)
    {
        m_LastAnimationTime = time;
        SetSubstanceVector("$time", Vector4f(time, 0, 0, 0));
        RebuildTextures();
    }
}

// Takes over a record but keeps the input values the material has now, since they may have changed
// after the record was copied. Values are matched by index, so both sides must list the inputs in
// the same order; extra entries on either side are left alone.
void ProceduralMaterial::SetData(const ProceduralMaterialData& data)
{
    const std::vector<SubstanceInput> saved = m_Data.inputs;
    m_Data.CopyFromData(data);
    for (size_t i = 0; i < saved.size() && i < m_Data.inputs.size(); ++i)
    {
        std::memcpy(m_Data.inputs[i].value.scalar, saved[i].value.scalar, sizeof(saved[i].value.scalar));
        m_Data.inputs[i].value.texture = saved[i].value.texture;
        m_Data.inputs[i].value.stringvalue = saved[i].value.stringvalue;
    }
    m_Data.SyncMaterial(this);
}

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    bool read = false;
    // Data up to version 2 holds one size for both sides, so a stored 10 gives width 10 and height
    // 10, and the separate fields are not looked for.
    if constexpr (TransferFunction::IsSafeBinaryRead())
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            int size = m_Width;
            transfer.Transfer(size, "m_MaximumSize");
            m_Width = m_Height = size;
            read = true;
        }
    if (!read)
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
    }
    // Set before the read, so that data without this field ends up with mipmaps on and not with an
    // earlier value.
    if constexpr (TransferFunction::IsSafeBinaryRead())
        m_GenerateMipmaps = true;
    transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps", kAlignAfterField);
    transfer.Transfer(m_Textures, "m_Textures", kAlignAfterField);
    transfer.Transfer(m_Data.flags, "m_Flags");
    if constexpr (TransferFunction::IsReading())
    {
        // The flags can carry the loading behaviour in some of their bits. It is taken from there
        // first and then cleared from the flags; the m_LoadingBehavior transfer below comes later,
        // so a stored field takes precedence.
        m_Data.loadingBehavior = int32_t(m_Data.flags & ProceduralMaterialData::kOldLoadingBehaviour);
        m_Data.flags &= ~uint32_t(ProceduralMaterialData::kOldLoadingBehaviour | ProceduralMaterialData::kBypassCache);
    }
    else if constexpr (TransferFunction::IsWriting() || TransferFunction::IsGeneratingTypeTree())
        m_Data.flags &= ~uint32_t(ProceduralMaterialData::kBypassCache);
    transfer.Transfer(m_Data.loadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Data.inputs, "m_Inputs", kAlignAfterField);
    transfer.Transfer(m_Data.prototypeName, "m_PrototypeName", kAlignAfterField);
    // The name falls back to the object's own, because PackSubstances uses prototypeName to tell
    // graphs of one archive apart and to file saved ones.
    if (m_Data.prototypeName.empty())
        m_Data.prototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Data.hash, "m_Hash");
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(ProceduralMaterial)
VORLA_IMPLEMENT_REGISTER_CLASS(ProceduralMaterial, 1500000185, "", kNoClassCallbacks)
