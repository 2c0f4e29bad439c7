#pragma once
// The kit's base layer: GUIDs, the memory hooks every kit allocation goes
// through, half floats, the input stream the kit's readers read, and the small
// textures the data files carry.

#include <cstddef>
#include <cstdint>

namespace Geo
{
// 16 bytes, compared as two unsigned 64-bit words (first, then second).
struct GeoGuid
{
    uint64_t A;
    uint64_t B;

    static constexpr GeoGuid Invalid() { return GeoGuid{0, 0}; }
    bool IsValid() const { return (A | B) != 0; }
    bool operator==(const GeoGuid& o) const { return A == o.A && B == o.B; }
    bool operator!=(const GeoGuid& o) const { return !(*this == o); }
    bool operator<(const GeoGuid& o) const { return A != o.A ? A < o.A : B < o.B; }
};
static_assert(sizeof(GeoGuid) == 16, "a GUID is 16 bytes");

// Every allocation of the kit goes through the installed allocator.
class MemoryAllocator
{
public:
    virtual ~MemoryAllocator() {}
    virtual void* Allocate(size_t size, size_t alignment, const char* tag) = 0;
    virtual void Free(void* block) = 0;
};

// The plain allocator: the C library's aligned allocation.
class AnsiAllocator : public MemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* tag) override;
    void Free(void* block) override;
};

// Null restores the plain allocator. Set once at start-up and shut-down,
// while no kit object is alive.
void SetMemoryAllocator(MemoryAllocator* allocator);
// Null when the allocator refuses; a size of 0 gives a distinct block.
void* AlignedMalloc(size_t size, size_t alignment, const char* tag = nullptr);
void AlignedFree(void* block);

float ConvertHalfToFloat(uint16_t half);
uint16_t ConvertFloatToHalf(float value);

// What the kit's readers read from. Read returns the number of whole
// elements delivered; the readers rely on it and on IsOk.
class IGeoStream
{
public:
    virtual ~IGeoStream() {}
    virtual size_t Read(void* buffer, size_t elementSize, size_t count) = 0;
    // Reads bytes until the stream delivers no more or capacity is reached.
    virtual size_t ReadToEnd(void* buffer, size_t capacity);
    virtual uint64_t GetPosition() const = 0;
    virtual bool SetPosition(uint64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
    virtual size_t Write(const void* buffer, size_t elementSize, size_t count) = 0;
    // Bytes between the position and the end; readers check every count they
    // read against it before allocating. UINT64_MAX when unknown.
    virtual uint64_t GetBytesLeft() const { return UINT64_MAX; }
};

// An 8-bit RGBX image ("rgb" data files). Created empty, filled by Load.
class GeoRGBXTexture
{
public:
    static GeoRGBXTexture* Create();
    void Release();
    // False for a stream that does not hold a whole texture; the old pixels are then gone.
    bool Load(IGeoStream& stream);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // Width × height texels of 4 bytes (R, G, B, X), row by row; null when empty.
    const uint8_t* GetPixels() const { return m_Pixels; }

private:
    GeoRGBXTexture() = default;
    ~GeoRGBXTexture();
    int m_Width = 0;
    int m_Height = 0;
    uint8_t* m_Pixels = nullptr;
};

// Four 16-bit floats per texel (emission images).
struct GeoFp16Texture
{
    struct Pixel
    {
        uint16_t r, g, b, a;
    };
};
} // namespace Geo
