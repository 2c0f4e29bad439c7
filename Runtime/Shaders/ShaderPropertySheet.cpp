/*
 * Keeps named shader values in one packed byte block. Names and descriptors sit in two parallel
 * arrays grouped by type, with m_Bounds marking where each type's range begins, and a descriptor
 * packs the value's byte offset, array size and flags. Setters find or append an entry and then
 * copy bytes to its offset; a texture record also links to companion vectors by their index within
 * the vector range. Setters leave the hashes alone, so ComputeHash has to run after the last
 * write. Since offsets and indices are relative, the whole sheet can be copied or written out as
 * flat bytes.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Shaders/ShaderHash.h"
#include "Runtime/Shaders/TextureQueries.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using Lumaq::FastPropertyName;

// Bytes per element, indexed by PropertyType, so the order must follow that enum. The texture
// entry must equal sizeof(TextureProperty), because records are copied whole into the room this
// table reserves.
const int ShaderPropertySheet::kElementSize[kPropertyTypeCount] = {4, 16, 64, 36, 4};

ShaderPassContext* g_SharedPassContext = nullptr;

namespace
{
bool IsLinear()
{
    return GetActiveColorSpace() == 1;
}

const ShaderTextureHooks& Hooks()
{
    return GetShaderTextureHooks();
}

// What a texture's companions hold until something better is known: scale 1 with offset 0, and a
// size of 1 by 1.
const Vector4f kDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
const Vector4f kDefaultTexelSize(1.0f, 1.0f, 1.0f, 1.0f);
const Vector4f kDefaultHDRDecode(1.0f, 1.0f, 0.0f, 0.0f);
} // namespace

// The sRGB curve up to 1 and a plain 2.2 power above it, for values brighter than white. 0.5 gives
// about 0.214 and 2 gives about 4.59. Negative input takes the straight segment and stays
// negative.
float GammaToLinearSpace(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

// Undoes GammaToLinearSpace: 0.214 returns to about 0.5. Negative input does not make the round
// trip, since it is cut to 0 here.
float LinearToGammaSpace(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return 12.92f * v;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 0.45454547f);
}

// m_Bounds has one entry more than there are types: type t occupies entries m_Bounds[t] up to, but
// not including, m_Bounds[t + 1]. All zeros is therefore an empty sheet.
ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : ThreadSharedObject<ShaderPropertySheet>(label), m_SharedWithJobs(true), m_Bounds{0, 0, 0, 0, 0, 0},
      m_Names(label), m_Descs(label), m_Values(label), m_ValueHash(0), m_LayoutHash(0)
{
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& other)
    : ShaderPropertySheet(label)
{
    CopyFrom(other);
}

ShaderPropertySheet::~ShaderPropertySheet() = default;

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    // Copying a sheet onto itself would assign the arrays from their own storage.
    if (&other == this)
        return;
    std::memcpy(m_Bounds, other.m_Bounds, sizeof(m_Bounds));
    m_Names.assign(other.m_Names.begin(), other.m_Names.end());
    m_Descs.assign(other.m_Descs.begin(), other.m_Descs.end());
    m_Values.assign(other.m_Values.begin(), other.m_Values.end());
    // The hashes are taken as they stand, so they are only as current as the source's last
    // ComputeHash.
    m_ValueHash = other.m_ValueHash;
    m_LayoutHash = other.m_LayoutHash;
    m_SharedWithJobs = other.m_SharedWithJobs;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    // The bounds must be reset along with the arrays, because lookups trust them for the ranges to
    // read. The zero hashes equal what ComputeHash gives an empty sheet.
    std::fill(std::begin(m_Bounds), std::end(m_Bounds), 0);
    m_ValueHash = 0;
    m_LayoutHash = 0;
    if (keepMemory)
    {
        m_Names.clear_dealloc_none();
        m_Descs.clear_dealloc_none();
        m_Values.clear_dealloc_none();
    }
    else
    {
        m_Names.clear();
        m_Descs.clear();
        m_Values.clear();
    }
}

void ShaderPropertySheet::ReservePropertyCount(int count)
{
    m_Names.reserve(size_t(count));
    m_Descs.reserve(size_t(count));
}

void ShaderPropertySheet::ReserveValueBuffer(int bytes)
{
    m_Values.reserve(size_t(bytes));
}

// The layout hash covers names and descriptors, and seeds the value hash, so equal bytes under
// different names hash differently. Offsets are part of the descriptors, which makes the order of
// adding matter: a float then a vector lie at 0 and 4, the reverse at 16 and 0, and the two
// layouts hash apart.
void ShaderPropertySheet::ComputeHash()
{
    if (GetPropertyCount() == 0)
    {
        m_ValueHash = m_LayoutHash = 0;
        return;
    }
    uint32_t hash = ShaderHash(m_Names.data(), m_Names.size() * sizeof(FastPropertyName));
    hash = ShaderHash(m_Descs.data(), m_Descs.size() * sizeof(uint32_t), hash);
    m_LayoutHash = hash;
    m_ValueHash = ShaderHash(m_Values.data(), m_Values.size(), hash);
}

// Looks through the ranges of every type, so a texture's companion vectors are found under their
// own names too.
bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    const int count = GetPropertyCount();
    for (int i = 0; i < count; ++i)
    {
        if (m_Names[size_t(i)] == name)
            return true;
    }
    return false;
}

// The pointer leads into the value block and must not be kept across a call that adds a property,
// since the block may then move.
const ShaderPropertySheet::TextureProperty* ShaderPropertySheet::FindTextureProperty(FastPropertyName name) const
{
    const int offset = FindTextureOffset(name);
    return offset < 0 ? nullptr : GetTextureProperty(offset);
}

int ShaderPropertySheet::AddNewPropertyUninitialized(FastPropertyName name, PropertyType type, int arraySize)
{
    const size_t offset = m_Values.size();
    // The test is on the offset where the new value would start, the number the descriptor has to
    // pack beneath the array size.
    if (offset >= kMaxValueBufferSize)
    {
        ErrorString(Format("Property (%s) cannot be added: a property sheet holds at most %d bytes of values.",
                           name.GetName(), int(kMaxValueBufferSize))
                        .c_str());
        return -1;
    }
    // The entry goes to the end of its type's range and later ranges move up by one. With bounds
    // {0, 2, 3, 3, 3, 3}, adding type 0 inserts at 2, leaves {0, 3, 4, 4, 4, 4} and returns 2.
    // Indices within a range keep their meaning, which the companion links of texture records rely
    // on.
    const int at = m_Bounds[type + 1];
    for (int k = type + 1; k <= kPropertyTypeCount; ++k)
        ++m_Bounds[k];
    const uint32_t desc = uint32_t(offset) | (uint32_t(arraySize) << kArraySizeShift);
    m_Names.insert(m_Names.begin() + at, name);
    m_Descs.insert(m_Descs.begin() + at, desc);
    // Values are appended whatever their type, so existing offsets stay valid, but pointers into
    // the block may not. The new bytes hold garbage until the caller writes them.
    m_Values.resize_uninitialized(offset + size_t(arraySize) * size_t(kElementSize[type]), kExactResize);
    return at - m_Bounds[type];
}

// An entry that exists keeps its array size; the one passed in counts only for a new entry. The
// append flag skips the search, so its caller must know the name is absent or a second entry
// appears. Returns an index within the type's range, or -1 when the sheet is full.
int ShaderPropertySheet::EnsurePropertyPresent(FastPropertyName name, PropertyType type, int arraySize, uint32_t flags)
{
    if ((flags & kSetFlagAppend) == 0)
    {
        const int index = FindPropertyIndex(name, type);
        if (index >= 0)
            return index;
    }
    return AddNewPropertyUninitialized(name, type, arraySize);
}

void ShaderPropertySheet::SetFloat(FastPropertyName name, float value, uint32_t flags)
{
    const int index = EnsurePropertyPresent(name, kFloat, 1, flags);
    if (index < 0)
        return;
    // The reference is taken only after the entry is ensured, because inserting may move the
    // descriptor array.
    uint32_t& desc = m_Descs[size_t(m_Bounds[kFloat] + index)];
    // The colour mark stays on the entry, so a later call without the gamma flag is converted as
    // well. In linear space 0.5 is then stored as about 0.214.
    if (flags & kSetFlagGamma)
        desc |= kColorFlag;
    if ((desc & kColorFlag) && IsLinear())
        value = GammaToLinearSpace(value);
    std::memcpy(m_Values.data() + DescOffset(desc), &value, sizeof(value));
}

// Takes an index over all types, not one within the vector range. The w component is stored
// unconverted, as alpha is not gamma encoded.
void ShaderPropertySheet::StoreVector(int globalIndex, Vector4f value, bool convertXYZ)
{
    const uint32_t desc = m_Descs[size_t(globalIndex)];
    if (convertXYZ && (desc & kColorFlag) && IsLinear())
    {
        value.x = GammaToLinearSpace(value.x);
        value.y = GammaToLinearSpace(value.y);
        value.z = GammaToLinearSpace(value.z);
    }
    std::memcpy(m_Values.data() + DescOffset(desc), &value, sizeof(value));
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const Vector4f& value, uint32_t flags)
{
    const int index = EnsurePropertyPresent(name, kVector, 1, flags);
    if (index < 0)
        return;
    const int global = m_Bounds[kVector] + index;
    // The mark has to be in place before StoreVector, which reads it to decide on the conversion.
    if (flags & kSetFlagGamma)
        m_Descs[size_t(global)] |= kColorFlag;
    StoreVector(global, value, true);
}

void ShaderPropertySheet::SetVectorIndexed(FastPropertyName name, int component, float value,
                                           const Vector4f& defaultValue, uint32_t flags)
{
    const bool linear = IsLinear();
    Vector4f start = defaultValue;
    const int existing = FindPropertyIndex(name, kVector);
    // Stored components are already in their final space and are read back as they are. This must
    // come before the entry is ensured: a freshly made one would supply uninitialized bytes.
    if (existing >= 0)
        std::memcpy(&start, m_Values.data() + DescOffset(m_Descs[size_t(m_Bounds[kVector] + existing)]), sizeof(start));
    else if (component != 3 && (flags & kSetFlagGamma) && linear)
    {
        start.x = GammaToLinearSpace(start.x);
        start.y = GammaToLinearSpace(start.y);
        start.z = GammaToLinearSpace(start.z);
    }
    const int index = EnsurePropertyPresent(name, kVector, 1, flags);
    if (index < 0)
        return;
    uint32_t& desc = m_Descs[size_t(m_Bounds[kVector] + index)];
    if (flags & kSetFlagGamma)
        desc |= kColorFlag;
    if (component != 3 && (desc & kColorFlag) && linear)
        value = GammaToLinearSpace(value);
    start[component] = value;
    // Written directly and not through StoreVector, which would convert the other colour
    // components a second time.
    std::memcpy(m_Values.data() + DescOffset(desc), &start, sizeof(start));
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags)
{
    const int index = EnsurePropertyPresent(name, kMatrix, 1, flags);
    if (index < 0)
        return;
    std::memcpy(m_Values.data() + DescOffset(m_Descs[size_t(m_Bounds[kMatrix] + index)]), &value, 64);
}

void ShaderPropertySheet::SetComputeBuffer(FastPropertyName name, ComputeBufferID buffer, uint32_t flags)
{
    const int index = EnsurePropertyPresent(name, kBuffer, 1, flags);
    if (index < 0)
        return;
    std::memcpy(m_Values.data() + DescOffset(m_Descs[size_t(m_Bounds[kBuffer] + index)]), &buffer, sizeof(buffer));
}

void ShaderPropertySheet::SetArrayProperty(FastPropertyName name, PropertyType type, const void* data, int count)
{
    // An empty array creates no entry and leaves an existing one untouched.
    if (count <= 0)
        return;
    if (count > int(kMaxArraySize))
    {
        WarningString(Format("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", name.GetName(),
                             count, int(kMaxArraySize))
                          .c_str());
        count = int(kMaxArraySize);
    }
    const int index = EnsurePropertyPresent(name, type, count, kSetFlagNone);
    if (index < 0)
        return;
    const uint32_t desc = m_Descs[size_t(m_Bounds[type] + index)];
    // The first call fixes the array's size, since values following it in the block leave no room
    // to grow. After a first set of 8 elements, a call with 10 warns and writes 8, while a call
    // with 3 writes 3 and keeps the other 5.
    const int existing = DescArraySize(desc);
    if (existing < count)
    {
        WarningString(Format("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                             name.GetName(), count, existing)
                          .c_str());
        count = existing;
    }
    uint8_t* target = m_Values.data() + DescOffset(desc);
    const size_t bytes = size_t(count) * size_t(kElementSize[type]);
    // Null data means zeros for the elements covered by the count. Array values are stored without
    // colour conversion.
    if (data != nullptr)
        std::memcpy(target, data, bytes);
    else
        std::memset(target, 0, bytes);
}

// The index counts within the source's vector range, and only the first element is copied.
void ShaderPropertySheet::CopyVectorPropertyFrom(const ShaderPropertySheet& source, int index)
{
    const int from = source.m_Bounds[kVector] + index;
    const FastPropertyName name = source.m_Names[size_t(from)];
    const uint32_t sourceDesc = source.m_Descs[size_t(from)];
    Vector4f value;
    std::memcpy(&value, source.m_Values.data() + DescOffset(sourceDesc), sizeof(value));
    SetVector(name, value, kSetFlagNone);
    const int here = FindPropertyIndex(name, kVector);
    // The marks are added after the store so that a new entry takes the source's value as it
    // stands; it was converted when the source stored it. SetVector returns no index, hence the
    // second search.
    if (here >= 0)
        m_Descs[size_t(m_Bounds[kVector] + here)] |= sourceDesc & (kColorFlag | kAuxiliaryFlag);
}

// Reverses the conversion made on storing, for entries marked as colour in linear space: a stored
// 0.214 reads as about 0.5. Other values come back unchanged.
float ShaderPropertySheet::GetFloatValueInsRGBSpace(int index) const
{
    const uint32_t desc = m_Descs[size_t(m_Bounds[kFloat] + index)];
    float value;
    std::memcpy(&value, m_Values.data() + DescOffset(desc), sizeof(value));
    if ((desc & kColorFlag) && IsLinear())
        value = LinearToGammaSpace(value);
    return value;
}

Vector4f ShaderPropertySheet::GetVectorValueInsRGBSpace(int index) const
{
    const uint32_t desc = m_Descs[size_t(m_Bounds[kVector] + index)];
    Vector4f value;
    std::memcpy(&value, m_Values.data() + DescOffset(desc), sizeof(value));
    if ((desc & kColorFlag) && IsLinear())
    {
        value.x = LinearToGammaSpace(value.x);
        value.y = LinearToGammaSpace(value.y);
        value.z = LinearToGammaSpace(value.z);
    }
    return value;
}

// Textures.

int ShaderPropertySheet::AddTextureFromInfo(const FastTexturePropertyName& name,
                                            const Lumaq::SerializedTextureProperty* declaration)
{
    // The name is not searched for first, so callers must know it is absent. The result is the
    // record's byte offset, not an index, or -1 when the sheet is full.
    const int index = AddNewPropertyUninitialized(name.name, kTexture, 1);
    if (index < 0)
        return -1;
    const int offset = DescOffset(m_Descs[size_t(m_Bounds[kTexture] + index)]);
    TextureProperty record;
    record.texEnv = declaration != nullptr ? Lumaq::TexEnv(*declaration) : Lumaq::TexEnv();
    // WriteCompanion takes a negative index as "not linked yet", so these must be set before the
    // three calls below.
    record.scaleOffsetIndex = record.texelSizeIndex = record.hdrDecodeIndex = -1;
    std::memcpy(TextureAt(offset), &record, sizeof(record));
    SetTextureScaleOffsetValue(offset, name, kDefaultScaleOffset);
    SetTextureTexelSizeValue(offset, name, kDefaultTexelSize);
    SetTextureHDRDecodeValue(offset, name, kDefaultHDRDecode);
    return offset;
}

int ShaderPropertySheet::GetOrCreateTextureProperty(const FastTexturePropertyName& name)
{
    const int offset = FindTextureOffset(name.name);
    return offset >= 0 ? offset : AddTextureFromInfo(name, nullptr);
}

int ShaderPropertySheet::CreateTextureAuxPropertyUninitialized(FastPropertyName texture, FastPropertyName companion,
                                                               const char* suffix)
{
    // Without a prepared name the companion's is built from the texture's: "_MainTex" with "_ST"
    // becomes "_MainTex_ST".
    if (!companion.IsValid())
    {
        core::string text(texture.GetName());
        text.append(suffix);
        companion.Init(text.c_str());
    }
    // A vector already stored under that name is adopted and keeps its value until the caller
    // writes it.
    const int index = EnsurePropertyPresent(companion, kVector, 1, kSetFlagNone);
    if (index >= 0)
        m_Descs[size_t(m_Bounds[kVector] + index)] |= kAuxiliaryFlag;
    return index;
}

void ShaderPropertySheet::WriteCompanion(int offset, int TextureProperty::*slot, FastPropertyName texture,
                                         FastPropertyName companion, const char* suffix, const Vector4f& value)
{
    int index = TextureAt(offset)->*slot;
    if (index < 0)
    {
        index = CreateTextureAuxPropertyUninitialized(texture, companion, suffix);
        if (index < 0)
            return;
        // The record is looked up again instead of being held in a pointer, because creating the
        // companion may have moved the value block. Its offset is unaffected.
        TextureAt(offset)->*slot = index;
    }
    std::memcpy(m_Values.data() + DescOffset(m_Descs[size_t(m_Bounds[kVector] + index)]), &value, sizeof(value));
}

void ShaderPropertySheet::SetTextureScaleOffsetValue(int offset, const FastTexturePropertyName& name, const Vector4f& value)
{
    WriteCompanion(offset, &TextureProperty::scaleOffsetIndex, name.name, name.scaleOffset, "_ST", value);
}

void ShaderPropertySheet::SetTextureTexelSizeValue(int offset, const FastTexturePropertyName& name, const Vector4f& value)
{
    WriteCompanion(offset, &TextureProperty::texelSizeIndex, name.name, name.texelSize, "_TexelSize", value);
}

void ShaderPropertySheet::SetTextureHDRDecodeValue(int offset, const FastTexturePropertyName& name, const Vector4f& value)
{
    WriteCompanion(offset, &TextureProperty::hdrDecodeIndex, name.name, name.hdrDecode, "_HDR", value);
}

void ShaderPropertySheet::UpdateTextureInfo(int offset, const FastTexturePropertyName& name, const Texture* texture,
                                            bool scaled)
{
    const ShaderTextureHooks& hooks = Hooks();
    // Clearing the texture resets size and decode values but leaves scale and offset, which belong
    // to the property and not to the texture.
    if (texture == nullptr)
    {
        TextureAt(offset)->texEnv.SetTextureInfo(TextureID(), kTexDimNone, 0, 0, name.name);
        SetTextureTexelSizeValue(offset, name, kDefaultTexelSize);
        SetTextureHDRDecodeValue(offset, name, kDefaultHDRDecode);
        return;
    }
    const bool multisampled = hooks.isBoundMultisampled != nullptr && hooks.isBoundMultisampled(*texture);
    TextureID id;
    // The flag selects both the ID and the dimensions used below: GPU size when scaled, data size
    // when not. If the needed hook is not installed, the ID stays default constructed.
    if (scaled && hooks.getTextureID != nullptr)
        id = hooks.getTextureID(*texture);
    else if (!scaled && hooks.getUnscaledTextureID != nullptr)
        id = hooks.getUnscaledTextureID(*texture);
    const TextureDimension dim = hooks.getDimension != nullptr ? hooks.getDimension(*texture) : kTexDimNone;
    const int vr = hooks.getVRUsage != nullptr ? hooks.getVRUsage(*texture) : 0;
    TextureAt(offset)->texEnv.SetTextureInfo(id, dim, vr, multisampled ? 1 : 0, name.name);

    // A hook that is not installed answers 0.
    auto ask = [&](int (*query)(const Texture&)) { return query != nullptr ? query(*texture) : 0; };
    const int width = scaled ? ask(hooks.getGPUWidth) : ask(hooks.getDataWidth);
    const int height = scaled ? ask(hooks.getGPUHeight) : ask(hooks.getDataHeight);
    const float texelX = hooks.getTexelSizeX != nullptr ? hooks.getTexelSizeX(*texture) : 0.0f;
    const float texelY = hooks.getTexelSizeY != nullptr ? hooks.getTexelSizeY(*texture) : 0.0f;
    SetTextureTexelSizeValue(offset, name, Vector4f(texelX, texelY, float(width), float(height)));
    const int colorSpace = IsLinear() ? ask(hooks.getColorSpace) : 0;
    SetTextureHDRDecodeValue(offset, name, GetTextureDecodeValues(ask(hooks.getUsageMode), colorSpace));
}

void ShaderPropertySheet::UpdateTextureST(int offset, const FastTexturePropertyName& name, float sx, float sy,
                                          float ox, float oy)
{
    // Each pair is snapped only when both of its parts are within 0.000001. Scale (1.0000005, 1)
    // becomes exactly (1, 1), but (1.0000005, 2) is kept. Rounding noise thus does not alter the
    // bytes that ComputeHash covers.
    if (std::fabs(sx - 1.0f) <= 0.000001f && std::fabs(sy - 1.0f) <= 0.000001f)
        sx = sy = 1.0f;
    if (std::fabs(ox) <= 0.000001f && std::fabs(oy) <= 0.000001f)
        ox = oy = 0.0f;
    SetTextureScaleOffsetValue(offset, name, Vector4f(sx, sy, ox, oy));
}

void ShaderPropertySheet::SetTexture(const FastTexturePropertyName& name, const Texture* texture)
{
    const ShaderTextureHooks& hooks = Hooks();
    // A memoryless texture is bound as if none had been given.
    if (texture != nullptr && hooks.isMemoryless != nullptr && hooks.isMemoryless(*texture))
        texture = nullptr;
    const int offset = GetOrCreateTextureProperty(name);
    if (offset >= 0)
        UpdateTextureInfo(offset, name, texture, true);
}

void ShaderPropertySheet::SetTextureWithPlacement(const FastTexturePropertyName& name, const Texture* texture,
                                                  const Vector2f& scale, const Vector2f& offset)
{
    SetTexture(name, texture);
    // The offset is searched for again because SetTexture returns nothing and may have failed to
    // add the record.
    const int at = FindTextureOffset(name.name);
    if (at >= 0)
        UpdateTextureST(at, name, scale.x, scale.y, offset.x, offset.y);
}

void ShaderPropertySheet::SetTextureUnscaled(const FastTexturePropertyName& name, const Texture* texture,
                                             const Vector2f& scale, const Vector2f& offset)
{
    const ShaderTextureHooks& hooks = Hooks();
    if (texture != nullptr && hooks.isMemoryless != nullptr && hooks.isMemoryless(*texture))
        texture = nullptr;
    const int at = GetOrCreateTextureProperty(name);
    if (at < 0)
        return;
    UpdateTextureInfo(at, name, texture, false);
    UpdateTextureST(at, name, scale.x, scale.y, offset.x, offset.y);
}

void ShaderPropertySheet::SetTextureScaleAndOffset(const FastTexturePropertyName& name, const Vector2f& scale,
                                                   const Vector2f& offset)
{
    // May come before the texture itself: a missing record is created empty, and a later
    // SetTexture keeps this placement.
    const int at = GetOrCreateTextureProperty(name);
    if (at >= 0)
        UpdateTextureST(at, name, scale.x, scale.y, offset.x, offset.y);
}

void ShaderPropertySheet::SetTextureWithExplicitSize(const FastTexturePropertyName& name, TextureID id, int width,
                                                     int height, float texelWidth, float texelHeight)
{
    const int at = GetOrCreateTextureProperty(name);
    if (at < 0)
        return;
    // There is no Texture object to query, so the binding is taken as 2D and the caller supplies
    // the sizes. An invalid ID clears the binding and ignores them.
    if (id.IsValid())
    {
        TextureAt(at)->texEnv.SetTextureInfo(id, kTexDim2D, 0, 0, name.name);
        SetTextureTexelSizeValue(at, name, Vector4f(texelWidth, texelHeight, float(width), float(height)));
    }
    else
    {
        TextureAt(at)->texEnv.SetTextureInfo(TextureID(), kTexDimNone, 0, 0, name.name);
        SetTextureTexelSizeValue(at, name, kDefaultTexelSize);
    }
    SetTextureHDRDecodeValue(at, name, kDefaultHDRDecode);
}

void ShaderPropertySheet::SetTextureWithNoAuxiliaryProperties(FastPropertyName name, TextureID id,
                                                              TextureDimension dim, VRTextureUsage usage)
{
    int at = FindTextureOffset(name);
    if (at < 0)
    {
        const int index = AddNewPropertyUninitialized(name, kTexture, 1);
        if (index < 0)
            return;
        at = DescOffset(m_Descs[size_t(m_Bounds[kTexture] + index)]);
        TextureProperty record;
        // With no links set, the companion vectors are not created. A record that already exists
        // keeps its companions and their previous values.
        record.scaleOffsetIndex = record.texelSizeIndex = record.hdrDecodeIndex = -1;
        std::memcpy(TextureAt(at), &record, sizeof(record));
    }
    TextureAt(at)->texEnv.SetTextureInfo(id, dim, usage, 0, name);
}

// Replaces an existing record and adds none. The companion indices in the given record must refer
// to this sheet's vector range.
void ShaderPropertySheet::SetTextureProperty(FastPropertyName name, const TextureProperty& property)
{
    const int at = FindTextureOffset(name);
    if (at >= 0)
        std::memcpy(TextureAt(at), &property, sizeof(property));
}

void ShaderPropertySheet::CopyTextureWithAuxiliaryPropertiesFrom(FastPropertyName name, const ShaderPropertySheet& source)
{
    if (&source == this)
        return;
    const TextureProperty* from = source.FindTextureProperty(name);
    if (from == nullptr)
        return;
    const TextureProperty copy = *from;
    const int at = GetOrCreateTextureProperty(FastTexturePropertyName(name));
    if (at < 0)
        return;
    TextureProperty* here = TextureAt(at);
    here->texEnv = copy.texEnv;
    // The source's indices mean nothing in this sheet's vector range, so the links are cleared.
    // The vectors are copied by name below, and WriteCompanion finds them by name and links them
    // again on its next write.
    here->scaleOffsetIndex = here->texelSizeIndex = here->hdrDecodeIndex = -1;
    for (int companion : {copy.scaleOffsetIndex, copy.texelSizeIndex, copy.hdrDecodeIndex})
    {
        if (companion >= 0)
            CopyVectorPropertyFrom(source, companion);
    }
}

// Clears only the ID; dimension and companions stay. Texture lookups then treat the entry as
// holding no texture.
void ShaderPropertySheet::SetMatchingTextureIDToNone(TextureID id)
{
    for (int i = m_Bounds[kTexture]; i < m_Bounds[kTexture + 1]; ++i)
    {
        TextureProperty* record = TextureAt(DescOffset(m_Descs[size_t(i)]));
        if (record->texEnv.textureID == id)
            record->texEnv.textureID = TextureID();
    }
}

// The flat form.

size_t ShaderPropertySheet::GetSerializeSize() const
{
    // 24 bytes of bounds and 8 of hashes, then 4 for the name and 4 for the descriptor of each
    // property. One float and one vector take 32 + 16 + 20 = 68.
    return 32 + 8 * size_t(GetPropertyCount()) + m_Values.size();
}

// The destination must hold GetSerializeSize() bytes. The hashes are written as last computed, so
// ComputeHash belongs before this call.
void ShaderPropertySheet::SerializeTo(uint8_t* destination) const
{
    const size_t n = size_t(GetPropertyCount());
    uint8_t* at = destination;
    std::memcpy(at, m_Bounds, sizeof(m_Bounds));
    at += sizeof(m_Bounds);
    std::memcpy(at, m_Names.data(), 4 * n);
    at += 4 * n;
    std::memcpy(at, m_Descs.data(), 4 * n);
    at += 4 * n;
    std::memcpy(at, m_Values.data(), m_Values.size());
    at += m_Values.size();
    std::memcpy(at, &m_ValueHash, 4);
    std::memcpy(at + 4, &m_LayoutHash, 4);
}

void ShaderPropertySheet::SerializeFromExternal(uint8_t* block, size_t size)
{
    // Clearing first means that a block refused below leaves an empty sheet.
    Clear(false);
    if (size < 32)
        return;
    int32_t bounds[kPropertyTypeCount + 1];
    std::memcpy(bounds, block, sizeof(bounds));
    const int32_t n = bounds[kPropertyTypeCount];
    // The count is compared by division so that a huge one cannot overflow. For 68 bytes at most
    // (68 - 32) / 8 = 4 properties pass.
    bool ordered = bounds[0] == 0 && n >= 0 && size_t(n) <= (size - 32) / 8;
    for (int k = 0; k < kPropertyTypeCount && ordered; ++k)
        ordered = bounds[k] <= bounds[k + 1];
    if (!ordered)
        return;
    // The value size is not stored but is what remains: 68 bytes with 2 properties leave 20.
    const size_t values = size - 32 - 8 * size_t(n);
    std::memcpy(m_Bounds, bounds, sizeof(bounds));
    uint8_t* at = block + sizeof(bounds);
    // The arrays are given addresses inside the block, so it must stay alive and in place while
    // the sheet uses them, and be aligned for 4-byte reads.
    m_Names.assign_external(reinterpret_cast<FastPropertyName*>(at), size_t(n));
    at += 4 * size_t(n);
    m_Descs.assign_external(reinterpret_cast<uint32_t*>(at), size_t(n));
    at += 4 * size_t(n);
    m_Values.assign_external(at, values);
    at += values;
    std::memcpy(&m_ValueHash, at, 4);
    std::memcpy(&m_LayoutHash, at + 4, 4);
}

// The pass context.

void ShaderPassContext::CopyFrom(const ShaderPassContext& other)
{
    m_Word = other.m_Word;
    keywords = other.keywords;
    // The sheet copies its contents, so later changes to one context's properties do not show in
    // the other.
    properties.CopyFrom(other.properties);
    setStencilState = other.setStencilState;
}

// A repeated call keeps the existing context and its contents.
void ShaderPassContextInitialize()
{
    if (g_SharedPassContext == nullptr)
        g_SharedPassContext = VORLA_NEW(ShaderPassContext, kMemShader)(kMemShader);
}

void ShaderPassContextCleanup()
{
    if (g_SharedPassContext != nullptr)
        VORLA_DELETE(g_SharedPassContext, kMemShader);
}
