// PNG over libpng, JPEG over libjpeg-turbo, EXR over tinyexr. Library errors
// come back to the function that set the library up, which releases what it
// made and reports false.
#include "Modules/ImageConversion/ImageConversion.h"

#include "Modules/ImageConversion/JpegMemoryIO.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <png.h>
#include <tinyexr.h>

// Appends to the dynamic_array passed as userData; the encoders call it once for each block they
// produce.
void WriteToBufferFunc(void* userData, const uint8_t* bytes, size_t length)
{
    dynamic_array<uint8_t>& output = *static_cast<dynamic_array<uint8_t>*>(userData);
    const size_t size = output.size();
    // Grows by at least half, so that many small writes do not each reallocate. With capacity
    // 4096, size 4000 and 200 new bytes, the larger of 4200 and 6144 is reserved.
    if (output.capacity() < size + length)
        output.reserve(std::max(size + length, output.capacity() + output.capacity() / 2));
    output.resize_uninitialized(size + length);
    // The data pointer is taken after the resize, which may have moved the storage.
    std::memcpy(output.data() + size, bytes, length);
}

namespace
{
// The view in the wanted format: the source itself, or a converted copy in
// scratch. A source without pixels converts to black rather than to
// whatever the scratch memory held.
const ImageReference& InFormat(const ImageReference& source, TextureFormat format, Image& scratch)
{
    // The result refers to either source or scratch, so both must outlive it. If scratch could not
    // be allocated, the returned view is invalid, and callers test for that.
    if (source.GetFormat() == format)
        return source;
    scratch.SetImage(source.GetWidth(), source.GetHeight(), format, false);
    if (scratch.IsValid())
    {
        std::memset(scratch.GetImageData(), 0, size_t(scratch.GetRowBytes()) * size_t(scratch.GetHeight()));
        scratch.BlitImage(source, ImageReference::BLIT_COPY);
    }
    return scratch;
}

// PNG

struct PngWriteState
{
    // The address of this pair is libpng's I/O pointer, which PngWriteToMemoryFunc casts back, so
    // it must outlive the whole write.
    void* userData;
    ImageWriteFunc write;
};

void PngWriteToMemoryFunc(png_structp png, png_bytep bytes, size_t length)
{
    const PngWriteState* state = static_cast<const PngWriteState*>(png_get_io_ptr(png));
    state->write(state->userData, bytes, length);
}

// Nothing is buffered on this side, but the function is still needed: given a null flush, libpng
// uses its default, which treats the I/O pointer as a FILE.
void PngWriteFlushFunc(png_structp) {}

struct PngWriteJob
{
    const uint8_t* pixels;
    uint32_t width, height, rowBytes;
    int colorType;
    PngWriteState state;
    png_structp png;
    png_infop info;
};

// Only plain data lives across the jump.
bool WritePng(PngWriteJob* job)
{
    // Errors in any call below land here. The structures are left to the caller, which destroys
    // them whether or not the write succeeded.
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_set_write_fn(job->png, &job->state, &PngWriteToMemoryFunc, &PngWriteFlushFunc);
    // Level 1 favours speed over size; the pixels are stored without loss at any level.
    png_set_compression_level(job->png, 1);
    png_set_IHDR(job->png, job->info, job->width, job->height, 8, job->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job->png, job->info);
    // Textures keep the bottom row first and PNG the top row first, so rows go out in reverse: for
    // height 3 the order is 2, 1, 0.
    for (uint32_t i = 0; i < job->height; ++i)
        png_write_row(job->png, job->pixels + size_t(job->rowBytes) * (job->height - 1 - i));
    png_write_end(job->png, job->info);
    return true;
}

// JPEG

struct JpegErrorRecord
{
    // Has to remain the first member, because JpegCompressErrorExit casts the address of the
    // manager to the address of the record.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void JpegCompressErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    // Returning is not allowed for error_exit. The jump goes to whichever setjmp on this record
    // ran last, first the one in ConvertBufferToJPGBuffer and later the one in WriteJpeg.
    longjmp(reinterpret_cast<JpegErrorRecord*>(cinfo->err)->jump, 1);
}

struct JpegWriteJob
{
    // All state of one JPEG write sits in this single allocation, so the cleanup after a jump
    // reads it from memory and not from locals whose values the jump may have lost. The pixels are
    // borrowed; staging is owned by ConvertBufferToJPGBuffer.
    const uint8_t* pixels;
    uint32_t width, height, rowBytes;
    int quality;
    void* userData;
    ImageWriteFunc write;
    uint8_t* staging;
    size_t written;
    jpeg_compress_struct cinfo;
    JpegErrorRecord error;
};

void JpgWriteToBufferFunc(void* userData, const uint8_t* bytes, uint32_t length)
{
    const JpegWriteJob* job = static_cast<const JpegWriteJob*>(userData);
    // The destination is given the job as its user data, so the caller's own pointer and function
    // are unpacked here.
    job->write(job->userData, bytes, length);
}

// Sizes both the allocation and the destination set up in WriteJpeg, so the two cannot drift
// apart.
constexpr size_t kJpegStagingSize = 65535;

bool WriteJpeg(JpegWriteJob* job)
{
    // Takes over the jump target from the caller for the duration of this function. A failure
    // returns false and leaves all releasing to the caller.
    if (setjmp(job->error.jump))
        return false;
    jpeg_memory_dest(&job->cinfo, job->staging, kJpegStagingSize, &job->written, job, &JpgWriteToBufferFunc);
    job->cinfo.image_width = job->width;
    job->cinfo.image_height = job->height;
    job->cinfo.input_components = 3;
    job->cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also reset the
    // quantization tables, so the quality has to come after them.
    jpeg_set_defaults(&job->cinfo);
    jpeg_set_quality(&job->cinfo, job->quality, FALSE);
    jpeg_start_compress(&job->cinfo, TRUE);
    for (uint32_t i = 0; i < job->height; ++i)
    {
        // The library's row type is not const, hence the cast; compression only reads the row.
        // Rows are taken from the last to the first, as JPEG begins with the top one.
        JSAMPROW row = const_cast<uint8_t*>(job->pixels) + size_t(job->rowBytes) * (job->height - 1 - i);
        jpeg_write_scanlines(&job->cinfo, &row, 1);
    }
    jpeg_finish_compress(&job->cinfo);
    // The bytes still in staging once compression has finished are written here; without this step
    // the end of the file would be lost.
    const size_t last = jpeg_memory_dest_last_count(&job->cinfo);
    if (last > 0)
        job->write(job->userData, job->staging, last);
    return true;
}

bool IsRefusedCompressedFormat(TextureFormat format)
{
    // Compares raw enum values, so renumbering TextureFormat means updating this list. Both ends
    // of a range count: 10 and 12 are refused, 13 is not.
    const int f = int(format);
    return (f >= 10 && f <= 12) || (f >= 24 && f <= 36) || (f >= 41 && f <= 59) || f == 64 || f == 65;
}
} // namespace

// Writes 8 bits a channel from rows stored bottom first. RGB24 is written as RGB and every other
// format is taken to be four bytes in RGBA order, so the caller must convert beforehand.
bool ConvertBufferToPNGBuffer(const void* pixels, uint32_t width, uint32_t height, uint32_t rowBytes,
                              TextureFormat format, void* userData, ImageWriteFunc write)
{
    // Zeroed so that png and info are null unless their creation succeeds, which the cleanup below
    // tests.
    PngWriteJob job = {};
    job.pixels = static_cast<const uint8_t*>(pixels);
    job.width = width;
    job.height = height;
    job.rowBytes = rowBytes;
    job.colorType = format == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    job.state = {userData, write};
    job.png = png_create_write_struct("1.6.10", nullptr, nullptr, nullptr);
    if (job.png != nullptr)
        job.info = png_create_info_struct(job.png);
    const bool ok = job.png != nullptr && job.info != nullptr && WritePng(&job);
    // Reached on success and failure alike, including after an error jump inside WritePng.
    png_destroy_write_struct(job.png != nullptr ? &job.png : nullptr, job.info != nullptr ? &job.info : nullptr);
    return ok;
}

bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<uint8_t>& output)
{
    // Alpha is kept only if the source format has it, which saves a quarter of the raw data for
    // opaque textures.
    const TextureFormat target = HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    Image scratch;
    const ImageReference& source = InFormat(image, target, scratch);
    if (!source.IsValid())
        return false;
    // A starting capacity that spares the first few small writes, such as the signature and
    // header, a reallocation each.
    output.reserve(4096);
    ConvertBufferToPNGBuffer(source.GetImageData(), uint32_t(source.GetWidth()), uint32_t(source.GetHeight()),
                             uint32_t(source.GetRowBytes()), target, &output, &WriteToBufferFunc);
    return !output.empty();
}

bool ConvertBufferToJPGBuffer(const void* pixels, uint32_t width, uint32_t height, uint32_t rowBytes, int quality,
                              void* userData, ImageWriteFunc write)
{
    // The empty parentheses zero the job. That keeps staging null until it is allocated and makes
    // jpeg_destroy_compress harmless if creation fails.
    JpegWriteJob* job = VORLA_NEW(JpegWriteJob, kMemTempAlloc)();
    job->pixels = static_cast<const uint8_t*>(pixels);
    job->width = width;
    job->height = height;
    job->rowBytes = rowBytes;
    job->quality = quality;
    job->userData = userData;
    job->write = write;
    job->cinfo.err = jpeg_std_error(&job->error.manager);
    job->error.manager.error_exit = &JpegCompressErrorExit;
    bool ok = false;
    // Covers jpeg_CreateCompress, which runs before WriteJpeg has set its own target. After a jump
    // ok is still false, and control falls through to the cleanup.
    if (!setjmp(job->error.jump))
    {
        jpeg_CreateCompress(&job->cinfo, 62, sizeof(jpeg_compress_struct));
        job->staging = static_cast<uint8_t*>(VORLA_MALLOC_ALIGNED(kMemTempAlloc, kJpegStagingSize, 16));
        ok = WriteJpeg(job);
    }
    // The compressor and its error manager live inside the job, so the library must be shut down
    // before the job is deleted.
    jpeg_destroy_compress(&job->cinfo);
    if (job->staging != nullptr)
        VORLA_FREE(kMemTempAlloc, job->staging);
    VORLA_DELETE(job, kMemTempAlloc);
    return ok;
}

bool ConvertImageToJPGBuffer(const ImageReference& image, dynamic_array<uint8_t>& output, int quality)
{
    Image scratch;
    // JPEG has no alpha channel, so each source is brought to RGB24 and any alpha is dropped.
    const ImageReference& source = InFormat(image, kTexFormatRGB24, scratch);
    if (!source.IsValid())
        return false;
    ConvertBufferToJPGBuffer(source.GetImageData(), uint32_t(source.GetWidth()), uint32_t(source.GetHeight()),
                             uint32_t(source.GetRowBytes()), quality, &output, &WriteToBufferFunc);
    return !output.empty();
}

// Converts to float pixels, splits them into one plane per channel and has tinyexr write the file
// to memory. Among the compression flags ZIP wins over the others, and RLE wins over PIZ.
bool ConvertImageToEXRBuffer(const ImageReference& image, dynamic_array<uint8_t>& output, EXRFlags flags)
{
    const TextureFormat given = image.GetFormat();
    // The two float formats are decided directly; HasAlphaTextureFormat is asked only about the
    // rest.
    const bool alpha = given == kTexFormatRGBAFloat || (given != kTexFormatRGBFloat && HasAlphaTextureFormat(given));
    Image scratch;
    const ImageReference& source = InFormat(image, alpha ? kTexFormatRGBAFloat : kTexFormatRGBFloat, scratch);
    if (!source.IsValid())
        return false;
    const int channels = alpha ? 4 : 3;
    const size_t width = size_t(source.GetWidth()), height = size_t(source.GetHeight());
    const size_t planeSize = width * height;

    // Planes R, G, B (, A), top row first.
    dynamic_array<float> planes(kMemTempAlloc);
    planes.resize_uninitialized(planeSize * size_t(channels));
    for (size_t y = 0; y < height; ++y)
    {
        // Row y of the plane comes from texture row height - 1 - y, which turns bottom first into
        // top first. For a 4 x 2 RGB image, blue at x 1, y 1 goes from row[5] to planes[2 * 8 + 4
        // + 1], index 21.
        const float* row = reinterpret_cast<const float*>(source.GetRowPtr(int(height - 1 - y)));
        for (size_t x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                planes[size_t(c) * planeSize + y * width + x] = row[x * size_t(channels) + size_t(c)];
    }

    // Listed A (when present), B, G, R.
    EXRChannelInfo channelInfo[4];
    int pixelTypes[4], requestedTypes[4];
    unsigned char* images[4];
    const char kNames[4] = {'R', 'G', 'B', 'A'};
    for (int i = 0; i < channels; ++i)
    {
        // EXR keeps channels sorted by name, so the planes are listed backwards. With four
        // channels, entry 0 is plane 3, A; with three, it is plane 2, B.
        const int plane = channels - 1 - i;
        std::memset(&channelInfo[i], 0, sizeof(EXRChannelInfo));
        channelInfo[i].name[0] = kNames[plane];
        pixelTypes[i] = TINYEXR_PIXELTYPE_FLOAT;
        // The planes are always float in memory; without the float flag the library stores them as
        // half.
        requestedTypes[i] = (flags & kEXRFlagsOutputAsFloat) != 0 ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF;
        images[i] = reinterpret_cast<unsigned char*>(planes.data() + size_t(plane) * planeSize);
    }

    EXRHeader header;
    InitEXRHeader(&header);
    header.num_channels = channels;
    // The header only borrows these local arrays, so they must live until the save is done, and
    // the header must not be freed as one that tinyexr allocated.
    header.channels = channelInfo;
    header.pixel_types = pixelTypes;
    header.requested_pixel_types = requestedTypes;
    // tinyexr's PIZ writer runs past its output buffer on small images of
    // incompressible half data, so PIZ requests are written with ZIP, also
    // lossless.
    if ((flags & kEXRFlagsCompressZIP) != 0 || (flags & (kEXRFlagsCompressRLE | kEXRFlagsCompressPIZ)) == kEXRFlagsCompressPIZ)
        header.compression_type = TINYEXR_COMPRESSIONTYPE_ZIP;
    else if ((flags & kEXRFlagsCompressRLE) != 0)
        header.compression_type = TINYEXR_COMPRESSIONTYPE_RLE;
    else
        header.compression_type = TINYEXR_COMPRESSIONTYPE_NONE;

    EXRImage exrImage;
    InitEXRImage(&exrImage);
    exrImage.images = images;
    exrImage.width = int(width);
    exrImage.height = int(height);
    exrImage.num_channels = channels;

    unsigned char* memory = nullptr;
    const char* error = nullptr;
    const size_t size = SaveEXRImageToMemory(&exrImage, &header, &memory, &error);
    // The message is tinyexr's own allocation and is released through its function, whatever the
    // returned size.
    if (error != nullptr)
        FreeEXRErrorMessage(error);
    if (size == 0 || memory == nullptr)
    {
        free(memory);
        return false;
    }
    WriteToBufferFunc(&output, memory, size);
    // tinyexr allocates the result with malloc, so it goes back through free and not through the
    // engine's allocator.
    free(memory);
    return !output.empty();
}

// Encodes the top mip level. The meaning of param follows the format: quality for JPEG, EXRFlags
// for EXR, unused for PNG. Each failure is logged before false is returned.
bool Texture2D_EncodeTo(Texture2D& texture, dynamic_array<uint8_t>& output, TextureEncodeFormat format, int param)
{
    const TextureFormat textureFormat = texture.GetDataFormat();
    if (IsRefusedCompressedFormat(textureFormat))
    {
        ErrorStringObject("Unsupported texture format - Texture2D::EncodeTo functions do not support compressed "
                          "texture formats.",
                          texture.GetInstanceID());
        return false;
    }
    ImageReference image;
    if (!texture.GetWriteImageReference(&image, 0, 0))
    {
        ErrorStringObject("Unable to retrieve image reference", texture.GetInstanceID());
        return false;
    }
    bool ok = false;
    const char* name = "PNG";
    switch (format)
    {
        case kTexEncodePNG:
            ok = ConvertImageToPNGBuffer(image, output);
            break;
        case kTexEncodeJPG:
            name = "JPG";
            ok = ConvertImageToJPGBuffer(image, output, param);
            break;
        case kTexEncodeEXR:
            name = "EXR";
            if (!IsHDRFormat(textureFormat))
            {
                ErrorStringObject("Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR "
                                  "texture format.",
                                  texture.GetInstanceID());
                // Returns directly, so that the general message at the end is not logged on top of
                // this one.
                return false;
            }
            ok = ConvertImageToEXRBuffer(image, output, EXRFlags(param));
            break;
    }
    if (!ok)
        ErrorString(Format("Failed to encode to %s", name).c_str());
    return ok;
}
