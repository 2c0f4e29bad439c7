#pragma once
// The PNG and JPEG readers behind the loader. A decoder lives for one load:
// its source is set, the header read, the pixels decoded, and it is
// destroyed. The error flag only ever goes from clear to set; after an error
// the size is 0 x 0 and the library's structures are gone.

#include "Runtime/Graphics/TextureFormat.h"

#include <cstddef>
#include <cstdint>

struct png_struct_def;
struct png_info_def;
struct jpeg_decompress_struct;

class ImageDecoder
{
public:
    // Fills destination with up to count bytes; returns how many it gave.
    typedef size_t (*ReadFunc)(void* userData, void* destination, size_t count);
    struct UserContext
    {
        void* userData = nullptr;
        ReadFunc read = nullptr;
    };
    struct MemoryReadState
    {
        const uint8_t* cursor = nullptr;
        uint32_t bytesLeft = 0;
    };

    virtual ~ImageDecoder() = default;

    // Stores the source and reads the header.
    virtual void SetReadFunc(void* userData, ReadFunc read);
    virtual void InitDecoder() = 0;
    // Writes the pixels in the format (rows top first, or bottom first with
    // flip), or sets the error flag.
    virtual void DecodePixelsImpl(uint8_t* destination, int rowBytes, bool flip, TextureFormat format) = 0;

    // The file bytes as the source.
    void SetMemorySource(const void* data, uint32_t length);
    static size_t MemoryReadFunc(void* userData, void* destination, size_t count);

    bool HasError() const { return m_Error; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    const UserContext& GetContext() const { return m_Context; }
    void SetError()
    {
        m_Error = true;
        m_Width = 0;
        m_Height = 0;
    }

protected:
    bool m_Error = false;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    UserContext m_Context;
    MemoryReadState m_Memory;
};

class PngDecoder : public ImageDecoder
{
public:
    ~PngDecoder() override;
    void InitDecoder() override;
    void DecodePixelsImpl(uint8_t* destination, int rowBytes, bool flip, TextureFormat format) override;

private:
    void DestroyStructures();

    png_struct_def* m_Png = nullptr;
    png_info_def* m_Info = nullptr;
    // Off in the loader: damaged checksums are ignored and the data used.
    bool m_CheckCRC = false;
};

class JpegDecoder : public ImageDecoder
{
public:
    struct ErrorRecord;

    ~JpegDecoder() override;
    void InitDecoder() override;
    void DecodePixelsImpl(uint8_t* destination, int rowBytes, bool flip, TextureFormat format) override;
    // Destroys the decompressor and frees both records.
    void Cleanup();

private:
    jpeg_decompress_struct* m_Decompress = nullptr;
    ErrorRecord* m_ErrorRecord = nullptr;
};
