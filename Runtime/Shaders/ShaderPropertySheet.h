#pragma once
// The typed store of shader property values that draws apply: floats,
// vectors, matrices, texture bindings with their companion vectors and
// compute buffers, single or as arrays. Properties are grouped by kind in
// two parallel arrays (names, descriptors) over one flat value buffer, so a
// sheet hashes, copies and travels to the render thread as three blocks.
// A sheet has no lock: one thread at a time owns it.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class Texture;

// A texture property with its three companions (scale-offset, texel size,
// HDR decode). From a texture name alone the companions are unset and the
// sheet names them by suffix when it makes them.
struct FastTexturePropertyName
{
    Lumaq::FastPropertyName name;
    Lumaq::FastPropertyName scaleOffset;
    Lumaq::FastPropertyName texelSize;
    Lumaq::FastPropertyName hdrDecode;

    FastTexturePropertyName() = default;
    explicit FastTexturePropertyName(Lumaq::FastPropertyName texture) : name(texture) {}
    explicit FastTexturePropertyName(const char* texture) : name(texture) {}
    FastTexturePropertyName(const char* texture, const char* st, const char* texel, const char* hdr)
        : name(texture), scaleOffset(st), texelSize(texel), hdrDecode(hdr)
    {
    }
};

class ShaderPropertySheet : public ThreadSharedObject<ShaderPropertySheet>
{
public:
    enum PropertyType
    {
        kFloat = 0,
        kVector = 1,
        kMatrix = 2,
        kTexture = 3,
        kBuffer = 4,
        kPropertyTypeCount = 5,
    };
    enum SetFlags
    {
        kSetFlagNone = 0,
        // A colour given in gamma form: stored linear in a linear project.
        kSetFlagGamma = 1,
        // Add without looking for an existing property of the name and kind.
        kSetFlagAppend = 2,
    };
    enum : uint32_t
    {
        kOffsetMask = 0xFFFFF,
        kArraySizeShift = 20,
        kArraySizeMask = 0x3FF,
        kColorFlag = 1u << 30,
        kAuxiliaryFlag = 1u << 31,
        kMaxArraySize = 1023,
        // Value offsets have 20 bits.
        kMaxValueBufferSize = 1u << 20,
    };
    static_assert(sizeof(Lumaq::FastPropertyName) == sizeof(int32_t), "names are plain ids");

    struct TextureProperty
    {
        Lumaq::TexEnv texEnv;
        // Companion vectors counted from the start of the vector range; -1 until made.
        int32_t scaleOffsetIndex;
        int32_t texelSizeIndex;
        int32_t hdrDecodeIndex;
    };
    static_assert(sizeof(TextureProperty) == 36, "nine 32-bit words");

    explicit ShaderPropertySheet(MemLabelId label);
    ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& other);
    ~ShaderPropertySheet() override;
    ShaderPropertySheet(const ShaderPropertySheet&) = delete;
    ShaderPropertySheet& operator=(const ShaderPropertySheet&) = delete;

    virtual bool IsDirty() const { return false; }

    void CopyFrom(const ShaderPropertySheet& other);
    void Clear(bool keepMemory);
    void ReservePropertyCount(int count);
    void ReserveValueBuffer(int bytes);
    void ComputeHash();

    // Lookups: the property's index within its kind, or -1.
    int FindPropertyIndex(Lumaq::FastPropertyName name, PropertyType type) const
    {
        const int i = FindInRange(name, type);
        return i < 0 ? -1 : i - m_Bounds[type];
    }
    int FindFloatPropertyIndex(Lumaq::FastPropertyName name) const { return FindPropertyIndex(name, kFloat); }
    int FindVectorPropertyIndex(Lumaq::FastPropertyName name) const { return FindPropertyIndex(name, kVector); }
    int FindTexturePropertyIndex(Lumaq::FastPropertyName name) const { return FindPropertyIndex(name, kTexture); }
    // Byte offsets in the value buffer, or -1.
    int FindFloatOffset(Lumaq::FastPropertyName name) const { return FindOffset(name, kFloat); }
    int FindVectorOffset(Lumaq::FastPropertyName name) const { return FindOffset(name, kVector); }
    int FindTextureOffset(Lumaq::FastPropertyName name) const { return FindOffset(name, kTexture); }
    int FindComputeBufferOffset(Lumaq::FastPropertyName name) const { return FindOffset(name, kBuffer); }
    int FindOffset(Lumaq::FastPropertyName name, PropertyType type) const
    {
        const int i = FindInRange(name, type);
        return i < 0 ? -1 : DescOffset(m_Descs[size_t(i)]);
    }
    bool HasProperty(Lumaq::FastPropertyName name) const;

    // The property's index within its kind (new ones are last of their
    // kind), or -1 when it cannot be added (see AddNewPropertyUninitialized).
    int EnsurePropertyPresent(Lumaq::FastPropertyName name, PropertyType type, int arraySize, uint32_t flags);
    // The new property's value bytes are left unset. A property that would
    // start at or beyond 1 MiB of values is refused with an error: -1.
    int AddNewPropertyUninitialized(Lumaq::FastPropertyName name, PropertyType type, int arraySize);

    void SetFloat(Lumaq::FastPropertyName name, float value, uint32_t flags = kSetFlagNone);
    void SetVector(Lumaq::FastPropertyName name, const Vector4f& value, uint32_t flags = kSetFlagNone);
    void SetVectorIndexed(Lumaq::FastPropertyName name, int component, float value, const Vector4f& defaultValue,
                          uint32_t flags = kSetFlagNone);
    void SetMatrix(Lumaq::FastPropertyName name, const Matrix4x4f& value, uint32_t flags = kSetFlagNone);
    void SetComputeBuffer(Lumaq::FastPropertyName name, ComputeBufferID buffer, uint32_t flags = kSetFlagNone);
    // Null data writes zeros; counts above 1023 and above an existing
    // property's size are cut with a warning.
    void SetArrayProperty(Lumaq::FastPropertyName name, PropertyType type, const void* data, int count);
    void CopyVectorPropertyFrom(const ShaderPropertySheet& source, int index);

    // Textures. A null texture clears the binding.
    int GetOrCreateTextureProperty(const FastTexturePropertyName& name);
    int AddTextureFromInfo(const FastTexturePropertyName& name, const Lumaq::SerializedTextureProperty* declaration);
    void SetTexture(const FastTexturePropertyName& name, const Texture* texture);
    void SetTextureWithPlacement(const FastTexturePropertyName& name, const Texture* texture, const Vector2f& scale,
                                 const Vector2f& offset);
    void SetTextureUnscaled(const FastTexturePropertyName& name, const Texture* texture, const Vector2f& scale,
                            const Vector2f& offset);
    void SetTextureScaleAndOffset(const FastTexturePropertyName& name, const Vector2f& scale, const Vector2f& offset);
    void SetTextureWithExplicitSize(const FastTexturePropertyName& name, TextureID id, int width, int height,
                                    float texelWidth, float texelHeight);
    void SetTextureWithNoAuxiliaryProperties(Lumaq::FastPropertyName name, TextureID id, TextureDimension dim,
                                             VRTextureUsage usage);
    void SetTextureProperty(Lumaq::FastPropertyName name, const TextureProperty& property);
    void CopyTextureWithAuxiliaryPropertiesFrom(Lumaq::FastPropertyName name, const ShaderPropertySheet& source);
    void SetMatchingTextureIDToNone(TextureID id);

    // Values by index within the kind, converted back to gamma form when
    // they are colours in a linear project.
    float GetFloatValueInsRGBSpace(int index) const;
    Vector4f GetVectorValueInsRGBSpace(int index) const;

    // The flat form: 32 + 8n + V bytes.
    size_t GetSerializeSize() const;
    void SerializeTo(uint8_t* destination) const;
    // Makes the sheet a view of a flat block, which must outlive it; a
    // setter that grows an array copies it out first.
    void SerializeFromExternal(uint8_t* block, size_t size);

    // Raw access for lookups and the device.
    int GetPropertyCount() const { return m_Bounds[kPropertyTypeCount]; }
    int GetRangeBegin(PropertyType type) const { return m_Bounds[type]; }
    int GetRangeEnd(PropertyType type) const { return m_Bounds[type + 1]; }
    Lumaq::FastPropertyName GetName(int globalIndex) const { return m_Names[size_t(globalIndex)]; }
    uint32_t GetDescriptor(int globalIndex) const { return m_Descs[size_t(globalIndex)]; }
    static int DescOffset(uint32_t desc) { return int(desc & kOffsetMask); }
    static int DescArraySize(uint32_t desc) { return int((desc >> kArraySizeShift) & kArraySizeMask); }
    const uint8_t* GetValueData(int offset) const { return m_Values.data() + offset; }
    uint8_t* GetWritableValueData(int offset) { return m_Values.data() + offset; }
    size_t GetValueBufferSize() const { return m_Values.size(); }
    uint32_t GetValueHash() const { return m_ValueHash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }
    const TextureProperty* GetTextureProperty(int offset) const
    {
        return reinterpret_cast<const TextureProperty*>(m_Values.data() + offset);
    }
    // The texture record of a name, or null.
    const TextureProperty* FindTextureProperty(Lumaq::FastPropertyName name) const;

    static const int kElementSize[kPropertyTypeCount];

    // Carried along by copies; no operation here reads it.
    bool m_SharedWithJobs;

    // The index of the name within the whole name array, or -1.
    int FindInRange(Lumaq::FastPropertyName name, PropertyType type) const
    {
        return FindNameIndex(reinterpret_cast<const int32_t*>(m_Names.data()), m_Bounds[type], m_Bounds[type + 1],
                             name.index);
    }

protected:
    static int FindNameIndex(const int32_t* names, int begin, int end, int32_t name)
    {
#if defined(__SSE2__)
        // Four ids per compare, sixteen per branch: a sheet's kinds are short,
        // so this is the whole scan, and where the name sits costs no misprediction.
        const __m128i key = _mm_set1_epi32(name);
        int i = begin;
        for (; i + 16 <= end; i += 16)
        {
            const __m128i* block = reinterpret_cast<const __m128i*>(names + i);
            // Each all-ones or zero lane narrows to one byte: bit k of the mask is id i + k.
            const __m128i low = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(block), key),
                                                _mm_cmpeq_epi32(_mm_loadu_si128(block + 1), key));
            const __m128i high = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(block + 2), key),
                                                 _mm_cmpeq_epi32(_mm_loadu_si128(block + 3), key));
            const unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
            if (mask != 0)
                return i + __builtin_ctz(mask);
        }
        for (; i + 4 <= end; i += 4)
        {
            const __m128i ids = _mm_loadu_si128(reinterpret_cast<const __m128i*>(names + i));
            const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(ids, key)));
            if (mask != 0)
                return i + __builtin_ctz(unsigned(mask));
        }
        for (; i < end; ++i)
        {
            if (names[i] == name)
                return i;
        }
        return -1;
#else
        for (int i = begin; i < end; ++i)
        {
            if (names[i] == name)
                return i;
        }
        return -1;
#endif
    }
    TextureProperty* TextureAt(int offset) { return reinterpret_cast<TextureProperty*>(m_Values.data() + offset); }
    void StoreVector(int globalIndex, Vector4f value, bool convertXYZ);
    void UpdateTextureInfo(int offset, const FastTexturePropertyName& name, const Texture* texture, bool scaled);
    void UpdateTextureST(int offset, const FastTexturePropertyName& name, float sx, float sy, float ox, float oy);
    void SetTextureScaleOffsetValue(int offset, const FastTexturePropertyName& name, const Vector4f& value);
    void SetTextureTexelSizeValue(int offset, const FastTexturePropertyName& name, const Vector4f& value);
    void SetTextureHDRDecodeValue(int offset, const FastTexturePropertyName& name, const Vector4f& value);
    int CreateTextureAuxPropertyUninitialized(Lumaq::FastPropertyName texture, Lumaq::FastPropertyName companion,
                                              const char* suffix);
    void WriteCompanion(int offset, int TextureProperty::*slot, Lumaq::FastPropertyName texture,
                        Lumaq::FastPropertyName companion, const char* suffix, const Vector4f& value);
    void MakeArraysOwned();

    int32_t m_Bounds[kPropertyTypeCount + 1];
    dynamic_array<Lumaq::FastPropertyName> m_Names;
    dynamic_array<uint32_t> m_Descs;
    dynamic_array<uint8_t, 16> m_Values;
    uint32_t m_ValueHash;
    uint32_t m_LayoutHash;
};

// The state under which passes are applied.
struct ShaderPassContext
{
    explicit ShaderPassContext(MemLabelId label) : properties(label) {}

    uint32_t m_Word = 0;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    // False: applying a pass sets only the stencil reference.
    bool setStencilState = true;

    void CopyFrom(const ShaderPassContext& other);
};

// The main thread's context, from ShaderPassContextInitialize (graphics
// start-up) to ShaderPassContextCleanup.
extern ShaderPassContext* g_SharedPassContext;
void ShaderPassContextInitialize();
void ShaderPassContextCleanup();

// The sRGB curve both ways for one colour component.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
