/*
 * Stores a material's property maps, fills them from a shader's defaults and writes them into a
 * live sheet. In memory the maps are keyed by name id, while stored data is keyed by name text, so
 * TransferMap goes through a temporary map and FillByID rebuilds the id-keyed one after a read or
 * a remap. AddNewLumaqProps and AddNewSerializedProps add what is lacking and leave present values
 * alone; AssignDefinedPropertiesTo goes the other way and resolves texture references as it does
 * so. The sorted-copy functions give the entries in text order without touching the maps.
 */
#include "Runtime/Shaders/VorlaPropertySheet.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>

using Lumaq::FastPropertyName;

namespace
{
// A map key stored as the name's text.
struct NameTextKey
{
    FastPropertyName name;
};

} // namespace

template<>
struct SerializeTraits<NameTextKey>
{
    typedef NameTextKey value_type;
    static const char* GetTypeString(const void* = nullptr) { return "string"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    // The temporary text is filled from the name before a write and turned back into a name after
    // a read. GetName is asked just of a valid name; an invalid one leaves the text as
    // constructed.
    template<class TransferFunction>
    static void Transfer(NameTextKey& data, TransferFunction& transfer)
    {
        core::string text(kMemTempAlloc);
        if constexpr (!TransferFunction::IsReading())
        {
            if (data.name.IsValid())
                text = data.name.GetName();
        }
        SerializeTraits<core::string>::Transfer(text, transfer);
        if constexpr (TransferFunction::IsReading())
            data.name.Init(text.c_str());
    }
};

template<>
struct SerializeTraits<SavedTextureReference>
{
    typedef SavedTextureReference value_type;
    static const char* GetTypeString(const void* = nullptr) { return "PPtr<Texture>"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    // The value is a plain integer in memory but is transferred as an object reference, so it has
    // to report that it may hold one.
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTypeMismatch() { return true; }
    template<class TransferFunction>
    static void Transfer(SavedTextureReference& data, TransferFunction& transfer)
    {
        // The callback stores the ID that comes back, so a transfer that changes references can
        // write the new one into data.
        TransferReference(data.instanceID, transfer, [&data](int32_t id) { data.instanceID = id; });
    }
};

namespace
{
// Orders by the bytes of the text, so the written order does not depend on name ids: "_Color"
// comes before "_MainTex" whatever their ids are.
struct NameTextLess
{
    bool operator()(const NameTextKey& a, const NameTextKey& b) const
    {
        return std::strcmp(a.name.GetName(), b.name.GetName()) < 0;
    }
};

// The key of sheets of version 2 and older: a record with the field "name".
struct DeprecatedFastPropertyNameSerialization
{
    DECLARE_SERIALIZE(FastPropertyName)
    FastPropertyName name;
};

template<class TransferFunction>
void DeprecatedFastPropertyNameSerialization::Transfer(TransferFunction& transfer)
{
    core::string text(kMemTempAlloc);
    transfer.Transfer(text, "name");
    // Only the safe binary read fills the name, and only when the field was found; otherwise the
    // name keeps its default. TransferMap uses this key type in that read alone.
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (transfer.DidReadLastProperty())
            name.Init(text.c_str());
    }
}

struct DeprecatedLess
{
    bool operator()(const DeprecatedFastPropertyNameSerialization& a,
                    const DeprecatedFastPropertyNameSerialization& b) const
    {
        return a.name.index < b.name.index;
    }
};

template<class V>
void FillByText(const std::map<FastPropertyName, V>& map, std::map<NameTextKey, V, NameTextLess>& out)
{
    for (const auto& entry : map)
        out.emplace(NameTextKey{entry.first}, entry.second);
}

// Entries in stored order, the first of a name kept.
template<class Stored, class V>
void FillByID(const Stored& stored, std::map<FastPropertyName, V>& map)
{
    // Stored data replaces the map rather than merging with it, which is why the safe read checks
    // DidReadLastProperty before coming here.
    map.clear();
    for (const auto& entry : stored)
        map.insert(std::make_pair(entry.first.name, entry.second));
}

// Transfers one map under the given field name. The old key layout matters only to the safe binary
// read, the one that can meet older data; the other transfers use text keys whatever
// deprecatedKeys says.
template<class V, class TransferFunction>
void TransferMap(std::map<FastPropertyName, V>& map, const char* name, TransferFunction& transfer, bool deprecatedKeys)
{
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (deprecatedKeys)
        {
            std::map<DeprecatedFastPropertyNameSerialization, V, DeprecatedLess> stored;
            transfer.Transfer(stored, name);
            if (transfer.DidReadLastProperty())
                FillByID(stored, map);
            return;
        }
    }
    (void)deprecatedKeys;
    std::map<NameTextKey, V, NameTextLess> stored;
    if constexpr (!TransferFunction::IsReading())
        FillByText(map, stored);
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::IsReading())
    {
        if constexpr (TransferFunction::IsSafeBinaryRead())
        {
            // A map absent from the stored data leaves the current entries as they are.
            if (!transfer.DidReadLastProperty())
                return;
        }
        FillByID(stored, map);
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // A remap is not a read, yet it changes references inside the temporary copy, so the
        // entries are copied back or the new IDs would be lost.
        FillByID(stored, map);
    }
}

template<class Entry>
void SortByText(dynamic_array<Entry>& out)
{
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return std::strcmp(a.first.GetName(), b.first.GetName()) < 0;
    });
}
} // namespace

const Texture* SavedTextureReference::Resolve() const
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObject(instanceID);
    // Looked up once and kept, a null result included, so the Texture type must be registered
    // before the first call that gets this far.
    static const Vorla::Type* textureType = Vorla::Type::FindTypeByName("Texture");
    if (object == nullptr || textureType == nullptr || !object->Is(textureType))
        return nullptr;
    // Texture derives from Object alone, so both share one address; its
    // definition lives above this library.
    return reinterpret_cast<const Texture*>(object);
}

template<class TransferFunction>
void VorlaPropertySheet::VorlaTexEnv::Transfer(TransferFunction& transfer)
{
    // The stored field order is texture, scale, offset, which differs from the order of the
    // members. Reordering these calls would change the written layout.
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_Offset, "m_Offset");
}

template<class TransferFunction>
void VorlaPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    // Version 3 stores each key as plain text; version 2 and older wrapped it in a record, which
    // TransferMap has to be told.
    const bool deprecatedKeys = transfer.IsVersionSmallerOrEqual(2);
    TransferMap(m_TexEnvs, "m_TexEnvs", transfer, deprecatedKeys);
    TransferMap(m_Floats, "m_Floats", transfer, deprecatedKeys);
    TransferMap(m_Colors, "m_Colors", transfer, deprecatedKeys);
}

// The Transfer templates are defined in this source file, so the instantiations other code links
// against must be made here.
VORLA_INSTANTIATE_TRANSFER(VorlaPropertySheet)
VORLA_INSTANTIATE_TRANSFER(VorlaPropertySheet::VorlaTexEnv)

bool VorlaPropertySheet::AddNewLumaqProps(const ShaderPropertySheet& defaults)
{
    bool added = false;
    // Range indices run through the whole sheet, while the value getters count within one kind,
    // hence the subtraction: with vectors beginning at 4, sheet index 6 is vector 2. emplace
    // reports false for a name already present, so added turns true just for new entries.
    const int floatBegin = defaults.GetRangeBegin(ShaderPropertySheet::kFloat);
    for (int i = floatBegin; i < defaults.GetRangeEnd(ShaderPropertySheet::kFloat); ++i)
        added |= m_Floats.emplace(defaults.GetName(i), defaults.GetFloatValueInsRGBSpace(i - floatBegin)).second;

    const int vectorBegin = defaults.GetRangeBegin(ShaderPropertySheet::kVector);
    for (int i = vectorBegin; i < defaults.GetRangeEnd(ShaderPropertySheet::kVector); ++i)
    {
        // Auxiliary vectors get no colour entry; a texture's scale and offset are saved in its
        // VorlaTexEnv below instead.
        if ((defaults.GetDescriptor(i) & ShaderPropertySheet::kAuxiliaryFlag) != 0)
            continue;
        const Vector4f v = defaults.GetVectorValueInsRGBSpace(i - vectorBegin);
        added |= m_Colors.emplace(defaults.GetName(i), ColorRGBAf(v.x, v.y, v.z, v.w)).second;
    }

    const int textureBegin = defaults.GetRangeBegin(ShaderPropertySheet::kTexture);
    for (int i = textureBegin; i < defaults.GetRangeEnd(ShaderPropertySheet::kTexture); ++i)
    {
        const FastPropertyName name = defaults.GetName(i);
        if (m_TexEnvs.find(name) != m_TexEnvs.end())
            continue;
        VorlaTexEnv texEnv;
        const ShaderPropertySheet::TextureProperty* record =
            defaults.GetTextureProperty(ShaderPropertySheet::DescOffset(defaults.GetDescriptor(i)));
        // A negative index means the texture has no scale and offset vector, and the entry keeps
        // scale (1, 1) and offset (0, 0). Otherwise the index counts from the first vector: 2 with
        // vectors beginning at 4 is sheet index 6, whose x and y are the scale and z and w the
        // offset. The texture reference itself stays 0.
        if (record->scaleOffsetIndex >= 0)
        {
            const int globalIndex = vectorBegin + record->scaleOffsetIndex;
            const Vector4f* st = reinterpret_cast<const Vector4f*>(
                defaults.GetValueData(ShaderPropertySheet::DescOffset(defaults.GetDescriptor(globalIndex))));
            texEnv.m_Scale = Vector2f(st->x, st->y);
            texEnv.m_Offset = Vector2f(st->z, st->w);
        }
        m_TexEnvs.emplace(name, texEnv);
        added = true;
    }
    return added;
}

void VorlaPropertySheet::AssignDefinedPropertiesTo(ShaderPropertySheet& live) const
{
    // Each lookup names the kind as well, so a float saved under a name the live sheet now
    // declares as a vector is skipped, and the saved value stays in the map.
    for (const auto& entry : m_Floats)
        if (live.FindPropertyIndex(entry.first, ShaderPropertySheet::kFloat) >= 0)
            live.SetFloat(entry.first, entry.second);
    for (const auto& entry : m_Colors)
        if (live.FindPropertyIndex(entry.first, ShaderPropertySheet::kVector) >= 0)
        {
            const ColorRGBAf& c = entry.second;
            live.SetVector(entry.first, Vector4f(c.r, c.g, c.b, c.a));
        }
    for (const auto& entry : m_TexEnvs)
        if (live.FindPropertyIndex(entry.first, ShaderPropertySheet::kTexture) >= 0)
            live.SetTextureWithPlacement(FastTexturePropertyName(entry.first), entry.second.m_Texture.Resolve(),
                                         entry.second.m_Scale, entry.second.m_Offset);
}

void VorlaPropertySheet::AddNewSerializedProps(const VorlaPropertySheet& other)
{
    for (const auto& entry : other.m_Floats)
        m_Floats.insert(entry);
    for (const auto& entry : other.m_Colors)
        m_Colors.insert(entry);
    for (const auto& entry : other.m_TexEnvs)
        m_TexEnvs.insert(entry);
}

void VorlaPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}

// assign discards what out held and copies in id order; the sort then puts the copy in text order.
void VorlaPropertySheet_MakeSortedTexEnvs(const VorlaPropertySheet::TexEnvMap& map,
                                          dynamic_array<std::pair<FastPropertyName, VorlaPropertySheet::VorlaTexEnv>>& out)
{
    out.assign(map.begin(), map.end());
    SortByText(out);
}

void VorlaPropertySheet_MakeSortedFloats(const VorlaPropertySheet::FloatMap& map,
                                         dynamic_array<std::pair<FastPropertyName, float>>& out)
{
    out.assign(map.begin(), map.end());
    SortByText(out);
}

void VorlaPropertySheet_MakeSortedColors(const VorlaPropertySheet::ColorMap& map,
                                         dynamic_array<std::pair<FastPropertyName, ColorRGBAf>>& out)
{
    out.assign(map.begin(), map.end());
    SortByText(out);
}
