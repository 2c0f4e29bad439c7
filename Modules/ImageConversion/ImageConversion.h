#pragma once
// PNG, JPEG and EXR files from the top level of a readable 2D texture, and
// PNG or JPEG files in memory loaded into a 2D texture. Textures keep their
// bottom row first, files their top row first: every encoder and the loader
// flip. Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <cstddef>
#include <cstdint>

class ImageReference;
class Texture2D;

enum TextureEncodeFormat
{
    kTexEncodePNG = 0,
    kTexEncodeJPG = 1,
    kTexEncodeEXR = 2,
};

// Of the compression bits the lowest set wins; none writes uncompressed.
enum EXRFlags
{
    kEXRFlagsNone = 0,
    kEXRFlagsOutputAsFloat = 1,
    kEXRFlagsCompressZIP = 2,
    kEXRFlagsCompressRLE = 4,
    kEXRFlagsCompressPIZ = 8,
};

// 0 keeps a loaded image uncompressed; anything else asks for compression.
enum LoadImageCompression
{
    kLoadImageUncompressed = 0,
    kLoadImageDXTCompressDithered = 2,
};

// Receives the file in pieces.
typedef void (*ImageWriteFunc)(void* userData, const uint8_t* bytes, size_t length);
// Appends to the dynamic_array<uint8_t> given as user data, growing its
// capacity by at least half.
void WriteToBufferFunc(void* userData, const uint8_t* bytes, size_t length);

// Appends the file of image 0, level 0 to output. param: the JPEG quality,
// or the EXRFlags; unused for PNG. False (with a message) for compressed
// formats, a texture without CPU pixels, non-HDR formats asked for EXR, and
// failed encodings.
bool Texture2D_EncodeTo(Texture2D& texture, dynamic_array<uint8_t>& output, TextureEncodeFormat format, int param);

// Any uncompressed view; true when output is not empty afterwards.
bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<uint8_t>& output);
bool ConvertImageToJPGBuffer(const ImageReference& image, dynamic_array<uint8_t>& output, int quality);
bool ConvertImageToEXRBuffer(const ImageReference& image, dynamic_array<uint8_t>& output, EXRFlags flags);

// Pixels in format 3 (RGB) or 4 (RGBA) for PNG, 3 for JPEG, bottom row first.
bool ConvertBufferToPNGBuffer(const void* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                              TextureFormat format, void* userData, ImageWriteFunc write);
bool ConvertBufferToJPGBuffer(const void* pixels, uint32_t width, uint32_t height, uint32_t rowBytes, int quality,
                              void* userData, ImageWriteFunc write);

// The largest image a load takes: a side of the largest texture the device
// reports, and the pixels as decoded (the loaded format's bytes a pixel).
constexpr uint32_t kMaxLoadedImageSide = 16384;
constexpr uint64_t kMaxLoadedImageBytes = uint64_t(256) << 20;

// Decodes a PNG or JPEG into the texture and uploads it. Bytes that are
// neither, and files declaring more than the limits above (refused with an
// error before anything is allocated), leave the 8 x 8 error image (RGB24)
// and still give true. With
// markNonReadable the texture drops its CPU copy after the upload.
bool LoadMemoryBufferIntoTexture(Texture2D& texture, const void* data, size_t length,
                                 LoadImageCompression compression, bool markNonReadable);
// The same without the upload.
bool LoadMemoryBufferIntoTextureInternal(Texture2D& texture, const void* data, size_t length,
                                         LoadImageCompression compression, bool markNonReadable);

// The error image's 192 bytes: white with a red question mark, bottom row first.
const uint8_t* GetDummyErrorImage();

// Module registration with the module manager; its callbacks do nothing
// (the internal calls enter the list of all internal calls at start-up).
void RegisterModule_ImageConversion();
void RegisterModuleICalls_ImageConversion();
void InitializeModule_ImageConversion();
void CleanupModule_ImageConversion();
