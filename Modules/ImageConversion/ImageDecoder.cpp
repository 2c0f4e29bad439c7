/*
 * Reads PNG and JPEG data through libpng and libjpeg into a pixel buffer that the caller owns.
 * Setting a source stores it in the shared context and at once runs the subclass's header read,
 * which fills in the size; the caller can then prepare a buffer and ask for the pixels. Both
 * libraries pull their input through the same read callback. Their fatal errors arrive by longjmp,
 * so each method that calls into them sets its own jump target, and the landing code releases the
 * structures and sets the error flag.
 */
#include "Modules/ImageConversion/ImageDecoder.h"

#include "Modules/ImageConversion/JpegMemoryIO.h"
#include "Runtime/Allocator/MemoryMacros.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <png.h>

// The context must be stored before InitDecoder, which starts reading through it immediately. Use
// it once per decoder: InitDecoder overwrites the library pointers without releasing earlier ones.
void ImageDecoder::SetReadFunc(void* userData, ReadFunc read)
{
    m_Context.userData = userData;
    m_Context.read = read;
    InitDecoder();
}

// The bytes are not copied, so they must stay valid until decoding ends. The context points at
// this object's own m_Memory, so the decoder must not be moved in between.
void ImageDecoder::SetMemorySource(const void* data, uint32_t length)
{
    m_Memory.cursor = static_cast<const uint8_t*>(data);
    m_Memory.bytesLeft = length;
    SetReadFunc(&m_Memory, &MemoryReadFunc);
}

size_t ImageDecoder::MemoryReadFunc(void* userData, void* destination, size_t count)
{
    MemoryReadState* state = static_cast<MemoryReadState*>(userData);
    // Near the end the count falls short: with 10 bytes left, a request for 16 yields 10 and the
    // next one yields 0.
    const size_t n = std::min(count, size_t(state->bytesLeft));
    std::memcpy(destination, state->cursor, n);
    state->cursor += n;
    state->bytesLeft -= uint32_t(n);
    return n;
}

// PNG

namespace
{
void LibpngReadWarningFunc(png_structp, png_const_charp) {}

void LibpngReadFuncWrapper(png_structp png, png_bytep destination, size_t length)
{
    const ImageDecoder::UserContext* context = static_cast<const ImageDecoder::UserContext*>(png_get_io_ptr(png));
    // libpng has no notion of a short read, so a truncated file is turned into an error here.
    // png_error does not return; it jumps to the setjmp of the method now running.
    if (context->read(context->userData, destination, length) < length)
        png_error(png, "Read Error");
}
} // namespace

PngDecoder::~PngDecoder()
{
    DestroyStructures();
}

void PngDecoder::DestroyStructures()
{
    if (m_Png != nullptr)
        png_destroy_read_struct(&m_Png, m_Info != nullptr ? &m_Info : nullptr, nullptr);
    // Clearing both pointers lets the destructor run after an error path has already released
    // them.
    m_Png = nullptr;
    m_Info = nullptr;
}

void PngDecoder::InitDecoder()
{
    // The null error handler selects libpng's default, which ends in the longjmp that the setjmp
    // calls below rely on. Creation returns null if the version given does not suit the library.
    m_Png = png_create_read_struct("1.6.10", nullptr, nullptr, &LibpngReadWarningFunc);
    if (m_Png != nullptr)
        m_Info = png_create_info_struct(m_Png);
    if (m_Png == nullptr || m_Info == nullptr)
    {
        DestroyStructures();
        SetError();
        return;
    }
    // From here to the end of the method, a libpng error lands in this block.
    if (setjmp(png_jmpbuf(m_Png)))
    {
        DestroyStructures();
        SetError();
        return;
    }
    png_set_read_fn(m_Png, &m_Context, &LibpngReadFuncWrapper);
    png_read_info(m_Png, m_Info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(m_Png, m_Info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    m_Width = width;
    m_Height = height;
}

void PngDecoder::DecodePixelsImpl(uint8_t* destination, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Error || m_Png == nullptr)
        return;
    // The target set in InitDecoder died when that method returned, so a new one is needed before
    // any further libpng call.
    if (setjmp(png_jmpbuf(m_Png)))
    {
        DestroyStructures();
        SetError();
        return;
    }
    const int colorType = png_get_color_type(m_Png, m_Info);
    const bool fileHasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    // Each case arranges for four bytes a pixel in the destination's order, with opaque filler
    // where the file has no alpha channel. Other formats, RGB24 among them, are refused.
    switch (format)
    {
        case kTexFormatBGRA32:
            png_set_bgr(m_Png);
            if (!fileHasAlpha)
                png_set_filler(m_Png, 0xFF, PNG_FILLER_AFTER);
            break;
        case kTexFormatARGB32:
            if (!fileHasAlpha)
                png_set_filler(m_Png, 0xFF, PNG_FILLER_BEFORE);
            // The swap moves real alpha to the front. It leaves filled rows alone, as their 0xFF
            // already comes first.
            png_set_swap_alpha(m_Png);
            break;
        case kTexFormatRGBA32:
            if (!fileHasAlpha)
                png_set_filler(m_Png, 0xFF, PNG_FILLER_AFTER);
            break;
        default:
            DestroyStructures();
            SetError();
            return;
    }
    png_set_strip_16(m_Png);
    png_set_packing(m_Png);
    if (!m_CheckCRC)
        png_set_crc_action(m_Png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    // Depth and colour type are still the file's own here; the transforms requested so far do not
    // change them until png_read_update_info.
    const int bitDepth = png_get_bit_depth(m_Png, m_Info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(m_Png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(m_Png);
    // Transparency stored outside the pixels becomes a real alpha channel, which then takes the
    // place of the filler.
    if (png_get_valid(m_Png, m_Info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(m_Png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(m_Png);
    double gamma = 0.0;
    if (png_get_gAMA(m_Png, m_Info, &gamma))
        png_set_gamma(m_Png, 2.0, gamma);
    // Gives 7 for an interlaced file and 1 otherwise. Later passes add to the pixels of earlier
    // ones, so every pass must be given the same destination rows.
    const int passes = png_set_interlace_handling(m_Png);
    // Must follow all transform requests, so that the row size checked next is that of the output.
    png_read_update_info(m_Png, m_Info);
    // Whatever the file asked for, a row never outgrows the destination's.
    if (png_get_rowbytes(m_Png, m_Info) > size_t(rowBytes))
        png_error(m_Png, "Row too wide");
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t i = 0; i < m_Height; ++i)
        {
            // With flip, height 4 and 16 bytes a row, file row 0 goes to offset 48 and file row 3
            // to offset 0.
            png_bytep row = destination + size_t(rowBytes) * (flip ? m_Height - 1 - i : i);
            png_read_rows(m_Png, &row, nullptr, 1);
        }
    png_read_end(m_Png, nullptr);
}

// JPEG

struct JpegDecoder::ErrorRecord
{
    // Must stay the first member: JpegErrorExit casts the library's pointer to it back to the
    // whole record.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

namespace
{
void JpegErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    // libjpeg requires that error_exit never returns, so control goes back to the decoder method
    // that last called setjmp on this record.
    longjmp(reinterpret_cast<JpegDecoder::ErrorRecord*>(cinfo->err)->jump, 1);
}

J_COLOR_SPACE JpegColorSpace(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatRGB24: return JCS_RGB;
        case kTexFormatRGBA32: return JCS_EXT_RGBA;
        case kTexFormatARGB32: return JCS_EXT_ARGB;
        case kTexFormatBGR24: return JCS_EXT_BGR;
        case kTexFormatBGRA32: return JCS_EXT_BGRA;
        default: return JCS_UNKNOWN;
    }
}
} // namespace

JpegDecoder::~JpegDecoder()
{
    Cleanup();
}

void JpegDecoder::Cleanup()
{
    if (m_Decompress != nullptr)
    {
        // The decompressor goes first because its err pointer refers to the record freed below.
        jpeg_destroy_decompress(m_Decompress);
        VORLA_FREE(kMemTexture, m_Decompress);
        m_Decompress = nullptr;
    }
    if (m_ErrorRecord != nullptr)
    {
        VORLA_FREE(kMemTexture, m_ErrorRecord);
        m_ErrorRecord = nullptr;
    }
}

void JpegDecoder::InitDecoder()
{
    m_Decompress = static_cast<jpeg_decompress_struct*>(VORLA_MALLOC(kMemTexture, sizeof(jpeg_decompress_struct)));
    // Zeroed memory lets Cleanup destroy the struct even if creation fails early.
    std::memset(m_Decompress, 0, sizeof(jpeg_decompress_struct));
    m_ErrorRecord = static_cast<ErrorRecord*>(VORLA_MALLOC(kMemTexture, sizeof(ErrorRecord)));
    std::memset(m_ErrorRecord, 0, sizeof(ErrorRecord));
    // The error manager has to be in place before jpeg_CreateDecompress, which can itself report
    // an error.
    m_Decompress->err = jpeg_std_error(&m_ErrorRecord->manager);
    m_ErrorRecord->manager.error_exit = &JpegErrorExit;
    if (setjmp(m_ErrorRecord->jump))
    {
        SetError();
        Cleanup();
        return;
    }
    jpeg_CreateDecompress(m_Decompress, 62, sizeof(jpeg_decompress_struct));
    jpeg_user_src(m_Decompress, &m_Context);
    const int header = jpeg_read_header(m_Decompress, TRUE);
    if (header != JPEG_HEADER_OK || m_Decompress->image_height == 0)
    {
        SetError();
        Cleanup();
        return;
    }
    m_Width = m_Decompress->image_width;
    m_Height = m_Decompress->image_height;
}

void JpegDecoder::DecodePixelsImpl(uint8_t* destination, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Error || m_Decompress == nullptr)
        return;
    const J_COLOR_SPACE space = JpegColorSpace(format);
    if (space == JCS_UNKNOWN)
    {
        SetError();
        Cleanup();
        return;
    }
    // Renews the jump target, as the one from InitDecoder is no longer valid. Cleanup frees the
    // record holding it, so nothing may use the library afterwards.
    if (setjmp(m_ErrorRecord->jump))
    {
        SetError();
        Cleanup();
        return;
    }
    // jpeg_read_header chose a default output colour space, so the override must come after it and
    // before decompression starts.
    m_Decompress->out_color_space = space;
    // The buffer was sized from the header, so the output must match it. For example, 100 pixels
    // of RGB24 need 300 bytes, which must fit in rowBytes.
    if (!jpeg_start_decompress(m_Decompress) || m_Decompress->output_width != m_Width ||
        m_Decompress->output_height != m_Height ||
        size_t(m_Decompress->output_width) * size_t(m_Decompress->output_components) > size_t(rowBytes))
    {
        SetError();
        Cleanup();
        return;
    }
    while (m_Decompress->output_scanline < m_Decompress->output_height)
    {
        // The library advances output_scanline itself, so the line is read before each call to
        // find its row.
        const uint32_t line = m_Decompress->output_scanline;
        JSAMPROW row = destination + size_t(rowBytes) * (flip ? m_Height - 1 - line : line);
        jpeg_read_scanlines(m_Decompress, &row, 1);
    }
    jpeg_finish_decompress(m_Decompress);
    // Releases everything on success too. A second decode finds m_Decompress null and returns
    // without writing or setting an error.
    Cleanup();
}
