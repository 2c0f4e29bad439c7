/*
 * Copies, converts, rescales, clears and flips images on the CPU by picking row kernels from
 * tables and running them row by row. BlitImage with a mode is the main entry: unscaled equal
 * formats are copied as bytes, work involving a float or half format goes to BlitImageFloat, and
 * integer formats are remapped directly or handed to Stretch. The overload with a position clips
 * first and then calls the main one on sub-image views. Format pairs without a direct kernel pass
 * through ARGB32 inside a BlitterRemapAny, which owns the row buffer between the two steps.
 */
#include "External/Ferrow/Ferrow.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace fwcore
{
namespace
{
int BytesPerPixel(int format)
{
    return int(GetTextureFormatInfo(TextureFormat(format)).bytesPerPixel);
}

bool IsFloatOrHalf(int format)
{
    return IsHalfTextureFormat(TextureFormat(format)) || IsFloatTextureFormat(TextureFormat(format));
}

bool HasPixels(const ImageReference& image)
{
    // Zero sizes are rejected here because AxisSteps later divides by the destination size.
    return image.GetWidth() != 0 && image.GetHeight() != 0 && image.GetImageData() != nullptr;
}

// Sample n lies at start + n * step; the high 16 bits pick a source pixel and the low 16 bits
// weight the blend towards the next one.
struct Steps
{
    uint32_t start;
    uint32_t step;
};

// 16.16 source positions of one axis: the bilinear steps land the first and
// last samples on the first and last source pixels when enlarging, and at
// the centre of each covered span when shrinking.
Steps AxisSteps(uint32_t source, uint32_t destination, int mode)
{
    // Source sizes up to 65535 keep source * 65536 within 32 bits, and destination must not be
    // zero.
    if (mode == 2)
    {
        if (destination < source)
        {
            const uint32_t step = (source * 65536u) / destination;
            // For 4 pixels into 2, step is 2.0 and start is 0.5, so the samples fall at 0.5 and
            // 2.5 and average pixels 0-1 and 2-3. The step is at least 1.0 when shrinking, so the
            // subtraction cannot wrap.
            return { (step >> 1) - 0x8000u, step };
        }
        // The samples have destination - 1 gaps between them: 3 pixels into 5 gives 131072 / 4 =
        // 32768, hence positions 0, 0.5, 1, 1.5 and 2. A destination of 1 gets here only from a
        // source of 1, where a span of 1 avoids dividing by zero.
        const uint32_t span = destination > 1 ? destination - 1 : 1;
        return { 0, (source * 65536u - 65536u) / span };
    }
    // Point sampling starts half a step in: 2 pixels into 4 gives step 0.5 and start 0.25, which
    // selects pixels 0, 0, 1, 1.
    const uint32_t step = (source * 65536u) / destination;
    return { step >> 1, step };
}

const uint8_t* SourceRow(const ImageReference& image, int y)
{
    return image.GetRowPtr(y);
}

void ConvertRow(BlitterRemapAny& converter, void* destination, const void* source, uint64_t count)
{
    // Remap kernels read only destination, source and count, so the stretch fields can stay zero.
    InnerInfo info = {};
    info.destination = destination;
    info.source = source;
    info.count = count;
    converter.Blit(info);
}

// Preference order for blending between different formats: four-byte formats come first, then
// three, two and one, so the wider listed format of a pair is used. 1002 is absent because its
// bilinear table entry is null.
const int kBilinearWorkingFormats[] = { 5, 1000, 14, 4, 3, 8, 7, 2, 13, 1, 1001 };

// Works in up to three stages per destination row: convert the needed source rows to a working
// format, stretch them with one kernel, convert the result. A conversion is skipped when its
// formats already match, and the kernel then reads or writes the image row itself. Expects
// non-empty images and mode 1 or 2; an unsupported format returns before anything is written.
void Stretch(const ImageReference& src, ImageReference& dst, int mode)
{
    const int srcFormat = src.GetFormat();
    const int dstFormat = dst.GetFormat();
    int working = -1;
    // For point sampling either format would do, so the choice keeps the converted rows short:
    // after the stretch when the width shrinks, before it otherwise.
    if (srcFormat == dstFormat)
        working = srcFormat;
    else if (mode == 1)
        working = src.GetWidth() > dst.GetWidth() ? srcFormat : dstFormat;
    else
    {
        for (int candidate : kBilinearWorkingFormats)
            if (candidate == srcFormat || candidate == dstFormat)
            {
                working = candidate;
                break;
            }
    }
    InnerFunction kernel = working >= 0 ? GetIntegerBlitter(working, working, mode) : nullptr;
    // The fallback blends or samples in format 5, at index 7 of the integer tables. Two 1002
    // images in bilinear mode end up here: the rows are widened, blended and packed again.
    if (kernel == nullptr)
    {
        working = 5;
        kernel = mode == 1 ? gIntegerPointFilterTable[3] : gIntegerBilitearFilterTable[7];
    }

    const bool convertSource = srcFormat != working;
    const bool convertDestination = working != dstFormat;
    BlitterRemapAny sourceConverter;
    BlitterRemapAny destinationConverter;
    if (convertSource)
    {
        CreateRemapAnyBlitter(srcFormat, working, sourceConverter);
        if (!sourceConverter.IsComplete())
            return;
    }
    if (convertDestination)
    {
        CreateRemapAnyBlitter(working, dstFormat, destinationConverter);
        if (!destinationConverter.IsComplete())
            return;
    }

    const Steps h = AxisSteps(uint32_t(src.GetWidth()), uint32_t(dst.GetWidth()), mode);
    const Steps v = AxisSteps(uint32_t(src.GetHeight()), uint32_t(dst.GetHeight()), mode);

    // One allocation for the converted source rows and the stretched row,
    // each with a spare zeroed pixel the last sample may read at weight 0.
    const int workingBytes = BytesPerPixel(working);
    // One slot size serves both uses, so it follows the wider converted row. With a source of 100
    // and a destination of 40, both converted at 4 bytes a pixel, a slot is 101 * 4 = 404 bytes.
    const size_t slotBytes = size_t(std::max(convertSource ? src.GetWidth() : 0, convertDestination ? dst.GetWidth() : 0) + 1) * workingBytes;
    const int sourceSlots = convertSource ? (mode == 2 ? 2 : 1) : 0;
    const int slots = sourceSlots + (convertDestination ? 1 : 0);
    uint8_t* buffers = nullptr;
    if (slots > 0)
    {
        buffers = static_cast<uint8_t*>(VORLA_MALLOC(kMemTempAlloc, slotBytes * slots));
        // Conversions into the source slots write only the source width, so the zeroed pixel
        // behind it survives the whole loop.
        std::memset(buffers, 0, slotBytes * slots);
    }
    uint8_t* slotA = sourceSlots > 0 ? buffers : nullptr;
    uint8_t* slotB = sourceSlots > 1 ? buffers + slotBytes : nullptr;
    uint8_t* stretched = convertDestination ? buffers + slotBytes * sourceSlots : nullptr;
    // -1 matches no row and so forces the first conversions.
    int rowInA = -1;
    int rowInB = -1;

    uint32_t y = v.start;
    for (int row = 0; row < dst.GetHeight(); ++row)
    {
        const int i = int(y >> 16);
        // The last source row has none below it and is paired with itself.
        const int j = i + 1 < src.GetHeight() ? i + 1 : i;
        const void* upper;
        const void* lower;
        if (convertSource)
        {
            // Positions never move backwards, so when i advances by one, the old lower row is the
            // new upper row. Swapping the slots then saves a conversion: going from rows 0 and 1
            // to rows 1 and 2 converts only row 2.
            if (rowInA != i)
            {
                if (slotB != nullptr && rowInB == i)
                {
                    std::swap(slotA, slotB);
                    std::swap(rowInA, rowInB);
                }
                else
                {
                    ConvertRow(sourceConverter, slotA, SourceRow(src, i), uint64_t(src.GetWidth()));
                    rowInA = i;
                }
            }
            // Has to follow the upper-row step, because a swap leaves an outdated row in slot B
            // that is replaced here.
            if (slotB != nullptr && rowInB != j)
            {
                ConvertRow(sourceConverter, slotB, SourceRow(src, j), uint64_t(src.GetWidth()));
                rowInB = j;
            }
            upper = slotA;
            lower = slotB != nullptr ? slotB : slotA;
        }
        else
        {
            upper = SourceRow(src, i);
            lower = SourceRow(src, j);
        }

        uint8_t* dstRow = dst.GetRowPtr(row);
        InnerInfo info = {};
        info.destination = convertDestination ? stretched : dstRow;
        info.source = upper;
        info.source2 = lower;
        info.count = uint64_t(dst.GetWidth());
        info.xStart = h.start;
        info.xStep = h.step;
        info.yWeight = y & 0xFFFF;
        kernel(info);
        if (convertDestination)
            ConvertRow(destinationConverter, dstRow, stretched, uint64_t(dst.GetWidth()));
        y += v.step;
    }
    if (buffers != nullptr)
        VORLA_FREE(kMemTempAlloc, buffers);
}
} // namespace

// The buffer lives as long as the converter, so one allocation can serve all rows of an operation.
BlitterRemapAny::~BlitterRemapAny()
{
    if (buffer != nullptr)
        VORLA_FREE(kMemTempAlloc, buffer);
}

// With two steps, the first kernel fills the owned buffer and the second reads from it. The
// kernels are called without a null test, so IsComplete must have been checked before.
void BlitterRemapAny::Blit(const InnerInfo& info)
{
    if (!twoStep)
    {
        first(info);
        return;
    }
    EnsureBuffer(info.count);
    InnerInfo step = info;
    step.destination = buffer;
    first(step);
    step.destination = info.destination;
    step.source = buffer;
    second(step);
}

// Only grows, and drops the old contents, since the first kernel refills the buffer for each row.
// pixelSize must be set beforehand.
void BlitterRemapAny::EnsureBuffer(uint64_t pixels)
{
    if (capacity >= pixels)
        return;
    if (buffer != nullptr)
        VORLA_FREE(kMemTempAlloc, buffer);
    // The extra pixel is zeroed and not counted in capacity.
    buffer = static_cast<uint8_t*>(VORLA_MALLOC(kMemTempAlloc, size_t(pixelSize) * (pixels + 1)));
    std::memset(buffer + size_t(pixelSize) * pixels, 0, pixelSize);
    capacity = uint32_t(pixels);
}

// Mode 0 finds a format conversion, mode 1 a point stretch and any other value a bilinear stretch.
// Stretches stay within one format, so they look only at sourceFormat. Null means there is no such
// kernel, which in mode 0 includes equal formats.
InnerFunction GetIntegerBlitter(int sourceFormat, int destinationFormat, int mode)
{
    if (mode == 0)
    {
        const int s = IntegerFormatIndex(sourceFormat);
        const int d = IntegerFormatIndex(destinationFormat);
        return s < 0 || d < 0 ? nullptr : gIntegerRemapBlitTable[s][d];
    }
    if (mode == 1)
    {
        // Point sampling moves pixels without decoding them, so the pixel size alone selects the
        // kernel.
        const int bytes = BytesPerPixel(sourceFormat);
        return bytes >= 1 && bytes <= 4 ? gIntegerPointFilterTable[bytes - 1] : nullptr;
    }
    const int s = IntegerFormatIndex(sourceFormat);
    return s < 0 ? nullptr : gIntegerBilitearFilterTable[s];
}

// A8 to RGB565, for example, has no direct kernel and becomes A8 to ARGB32 to RGB565. An unknown
// format leaves a null kernel, which callers detect with IsComplete.
void CreateRemapAnyBlitter(int sourceFormat, int destinationFormat, BlitterRemapAny& converter)
{
    if (InnerFunction direct = GetIntegerBlitter(sourceFormat, destinationFormat, 0))
    {
        converter.twoStep = false;
        converter.first = direct;
        return;
    }
    converter.twoStep = true;
    converter.first = GetIntegerBlitter(sourceFormat, kTexFormatARGB32, 0);
    converter.second = GetIntegerBlitter(kTexFormatARGB32, destinationFormat, 0);
    converter.pixelSize = 4;
}

// Covers the top-left area both images share, without scaling. An incomplete converter leaves the
// destination untouched and logs nothing.
void BlitCopyWithBlitter(ImageReference& destination, const ImageReference& source, BlitterRemapAny& converter)
{
    if (!converter.IsComplete())
        return;
    const uint64_t count = uint64_t(std::min(source.GetWidth(), destination.GetWidth()));
    const int rows = std::min(source.GetHeight(), destination.GetHeight());
    for (int y = 0; y < rows; ++y)
        ConvertRow(converter, destination.GetRowPtr(y), source.GetRowPtr(y), count);
}

// The integer-to-float kernels read ARGB32 only, so other sources are remapped to it first. If a
// kernel is missing, the converter stays incomplete and nothing is written.
void BlitIntegerToFloat(const ImageReference& source, ImageReference& destination)
{
    const int d = FloatFormatIndex(destination.GetFormat());
    BlitterRemapAny converter;
    InnerFunction toFloat = d >= 0 ? gIntegerToFloatRemapBlitTable[d] : nullptr;
    if (source.GetFormat() == kTexFormatARGB32 && toFloat != nullptr)
        converter.first = toFloat;
    else
    {
        converter.twoStep = true;
        converter.first = GetIntegerBlitter(source.GetFormat(), kTexFormatARGB32, 0);
        converter.second = toFloat;
        converter.pixelSize = 4;
    }
    BlitCopyWithBlitter(destination, source, converter);
}

// Mirrors BlitIntegerToFloat: the first kernel produces ARGB32 and a second one packs it for other
// destinations. An I8 destination needs EnsurePalmono to have run.
void BlitFloatToInteger(const ImageReference& source, ImageReference& destination)
{
    const int s = FloatFormatIndex(source.GetFormat());
    BlitterRemapAny converter;
    InnerFunction toInteger = s >= 0 ? gFloatToIntegerRemapBlitTable[s] : nullptr;
    if (destination.GetFormat() == kTexFormatARGB32 && toInteger != nullptr)
        converter.first = toInteger;
    else
    {
        converter.twoStep = true;
        converter.first = toInteger;
        converter.second = GetIntegerBlitter(kTexFormatARGB32, destination.GetFormat(), 0);
        converter.pixelSize = 4;
    }
    BlitCopyWithBlitter(destination, source, converter);
}

void BlitBilinearFloat(const ImageReference& source, ImageReference& destination)
{
    if (source.GetFormat() != destination.GetFormat())
    {
        ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return;
    }
    const int index = FloatFormatIndex(source.GetFormat());
    if (index < 0)
        return;
    const InnerFunction kernel = gStretchBilinearFloatBlitTable[index];
    // The fixed 2 means float images are blended even when the caller asked for point sampling.
    const Steps h = AxisSteps(uint32_t(source.GetWidth()), uint32_t(destination.GetWidth()), 2);
    const Steps v = AxisSteps(uint32_t(source.GetHeight()), uint32_t(destination.GetHeight()), 2);
    uint32_t y = v.start;
    for (int row = 0; row < destination.GetHeight(); ++row)
    {
        const int i = int(y >> 16);
        const int j = std::min(i + 1, source.GetHeight() - 1);
        InnerInfo info = {};
        info.destination = destination.GetRowPtr(row);
        info.source = source.GetRowPtr(i);
        info.source2 = source.GetRowPtr(j);
        info.count = uint64_t(destination.GetWidth());
        info.xStart = h.start;
        info.xStep = h.step;
        info.yWeightFloat = float(y & 0xFFFF) * (1.0f / 65536.0f);
        kernel(info);
        y += v.step;
    }
}

// Expects at least one float or half image. Scaling is done in a float format: a float source is
// scaled before packing to integers, an integer source is unpacked before scaling, with a
// temporary Image in between.
void BlitImageFloat(const ImageReference& source, ImageReference& destination, int mode)
{
    const bool rescale = (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight()) && (mode == 1 || mode == 2);
    const bool sourceFloat = IsFloatOrHalf(source.GetFormat());
    const bool destinationFloat = IsFloatOrHalf(destination.GetFormat());
    if (sourceFloat && destinationFloat)
    {
        // Rescaling between two different float formats ends in BlitBilinearFloat's error, with
        // the destination unchanged.
        if (rescale)
        {
            BlitBilinearFloat(source, destination);
            return;
        }
        BlitterRemapAny converter;
        // The indices go straight into the table, so each format accepted by IsFloatOrHalf needs
        // an entry there. Equal formats are null in it; BlitImage copies those as bytes
        // beforehand.
        converter.first = gFloatToFloatRemapBlitTable[FloatFormatIndex(source.GetFormat())][FloatFormatIndex(destination.GetFormat())];
        BlitCopyWithBlitter(destination, source, converter);
    }
    else if (sourceFloat)
    {
        if (!rescale)
        {
            BlitFloatToInteger(source, destination);
            return;
        }
        Image scaled(destination.GetWidth(), destination.GetHeight(), source.GetFormat());
        BlitBilinearFloat(source, scaled);
        BlitFloatToInteger(scaled, destination);
    }
    else
    {
        if (!rescale)
        {
            BlitIntegerToFloat(source, destination);
            return;
        }
        Image converted(source.GetWidth(), source.GetHeight(), destination.GetFormat());
        BlitIntegerToFloat(source, converted);
        BlitBilinearFloat(converted, destination);
    }
}

// Modes 1 and 2 fit the whole source to the whole destination when the sizes differ. Any other
// mode aligns the images at the top left and writes only the shared area.
void BlitImage(const ImageReference& source, ImageReference& destination, int mode)
{
    // Has to come before any conversion to I8, which reads the grey table.
    EnsurePalmono();
    if (!HasPixels(source) || !HasPixels(destination))
        return;
    const bool rescale = (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight()) && (mode == 1 || mode == 2);
    const int srcFormat = source.GetFormat();
    const int dstFormat = destination.GetFormat();
    const int rows = std::min(source.GetHeight(), destination.GetHeight());
    const int columns = std::min(source.GetWidth(), destination.GetWidth());
    if (!rescale && srcFormat == dstFormat)
    {
        const size_t bytes = size_t(columns) * BytesPerPixel(srcFormat);
        // memmove allows the two rows to overlap or be the same memory.
        for (int y = 0; y < rows; ++y)
            std::memmove(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
        return;
    }
    if (IsFloatOrHalf(srcFormat) || IsFloatOrHalf(dstFormat))
    {
        BlitImageFloat(source, destination, mode);
        return;
    }
    if (!rescale)
    {
        BlitterRemapAny converter;
        CreateRemapAnyBlitter(srcFormat, dstFormat, converter);
        if (!converter.IsComplete())
        {
            ErrorString(Format("Remapping between formats %d -> %d is not supported", srcFormat, dstFormat).c_str());
            return;
        }
        for (int y = 0; y < rows; ++y)
            ConvertRow(converter, destination.GetRowPtr(y), source.GetRowPtr(y), uint64_t(columns));
        return;
    }
    Stretch(source, destination, mode);
}

void BlitImage(const ImageReference& source, ImageReference& destination, int x, int y)
{
    // The rectangle (x, y, source size) intersected with the destination.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    // With x = -3, a source 10 wide and a destination 8 wide, left is 0 and width is min(7, 8) =
    // 7, read from source column 3. A rectangle wholly outside gives a negative width, raised to
    // 0.
    const int width = std::max(0, std::min(x + source.GetWidth(), destination.GetWidth()) - left);
    const int height = std::max(0, std::min(y + source.GetHeight(), destination.GetHeight()) - top);
    if (width == 0 || height == 0 || !HasPixels(source) || !HasPixels(destination))
        return;
    const int srcBytes = BytesPerPixel(source.GetFormat());
    const int dstBytes = BytesPerPixel(destination.GetFormat());
    // The views keep the row pitch of their images and only move the start, so cropping copies no
    // pixels.
    ImageReference from(width, height, source.GetRowBytes(), source.GetFormat(),
                        source.GetRowPtr(top - y) + size_t(left - x) * srcBytes);
    ImageReference to(width, height, destination.GetRowBytes(), destination.GetFormat(),
                      destination.GetRowPtr(top) + size_t(left) * dstBytes);
    BlitImage(from, to, 0);
}

// Bit 1 of clearMode selects the colour channels and bit 2 alpha; bits not selected keep their
// value.
void ClearImage(ImageReference& image, const ColorRGBA32& color, int clearMode)
{
    const int format = image.GetFormat();
    if (IsFloatOrHalf(format))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    if (!HasPixels(image))
        return;
    const TexFormatInfo& info = GetTextureFormatInfo(TextureFormat(format));
    // Each 8-bit channel placed so that its top bit is the mask's top bit.
    auto place = [](uint32_t channel, uint32_t mask) -> uint32_t {
        // A format without this channel has mask 0, for which __builtin_clz is undefined.
        if (mask == 0)
            return 0;
        const int top = 31 - __builtin_clz(mask);
        // For mask 0xF800 top is 15, so 255 moves up by 8 and is cut to 0xF800; for mask 0x001F
        // top is 4, so 255 moves down by 3 to 31.
        const uint32_t moved = top >= 7 ? channel << (top - 7) : channel >> (7 - top);
        return moved & mask;
    };
    const uint32_t packed = place(color.a, info.alpha.mask) | place(color.r, info.red.mask) | place(color.g, info.green.mask) |
                            place(color.b, info.blue.mask);
    const uint32_t writeMask = ((clearMode & 1) ? (info.red.mask | info.green.mask | info.blue.mask) : 0) | ((clearMode & 2) ? info.alpha.mask : 0);
    const int bytes = int(info.bytesPerPixel);
    if (bytes < 1 || bytes > 4)
        return;
    const ClearFunction clear = gClearTable[bytes - 1];
    for (int y = 0; y < image.GetHeight(); ++y)
        clear(image.GetRowPtr(y), uint64_t(image.GetWidth()), packed & writeMask, ~writeMask);
}

// Swaps rows from both ends inwards. Only pixel bytes are exchanged, so padding between rows stays
// in place.
void FlipImageY(ImageReference& image)
{
    if (!HasPixels(image))
        return;
    const int format = image.GetFormat();
    const int bytes = BytesPerPixel(format);
    FlipFunction flip;
    uint64_t count;
    if (IsHalfTextureFormat(TextureFormat(format)))
    {
        flip = gFlipTable[1];
        // The flip kernels take units of at most 4 bytes, so wide pixels are counted by component:
        // 10 pixels of 8 bytes are 40 two-byte units.
        count = uint64_t(image.GetWidth()) * bytes / 2;
    }
    else if (IsFloatTextureFormat(TextureFormat(format)))
    {
        flip = gFlipTable[3];
        count = uint64_t(image.GetWidth()) * bytes / 4;
    }
    else if (bytes >= 1 && bytes <= 4)
    {
        flip = gFlipTable[bytes - 1];
        count = uint64_t(image.GetWidth());
    }
    else
        return;
    const int64_t offset = int64_t(image.GetRowBytes()) * (image.GetHeight() - 1);
    if (offset == 0)
        return;
    uint8_t* top = image.GetImageData();
    uint8_t* bottom = top + offset;
    // With 5 rows, 0 and 4 and then 1 and 3 are swapped; the pointers meet on row 2, which stays.
    while (top < bottom)
    {
        flip(top, bottom, count);
        top += image.GetRowBytes();
        bottom -= image.GetRowBytes();
    }
}
} // namespace fwcore
