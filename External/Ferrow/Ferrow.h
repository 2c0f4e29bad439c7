#pragma once
// Ferrow: CPU pixel work on uncompressed images — format conversion, point
// and bilinear rescale, positioned copies, masked clears and vertical flips.
// It never allocates the images, only row buffers. No locks: operations on
// distinct destination images may run on different threads.

#include "External/Ferrow/FerrowKernels.h"
#include "Runtime/Graphics/Image.h"

namespace fwcore
{
// A row converter between two formats, valid for one operation: one kernel,
// or two through ARGB8888 with an owned row buffer between them.
struct BlitterRemapAny
{
    bool twoStep = false;
    InnerFunction first = nullptr;
    InnerFunction second = nullptr;
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t pixelSize = 0;

    BlitterRemapAny() = default;
    ~BlitterRemapAny();
    BlitterRemapAny(const BlitterRemapAny&) = delete;
    BlitterRemapAny& operator=(const BlitterRemapAny&) = delete;

    bool IsComplete() const { return twoStep ? first != nullptr && second != nullptr : first != nullptr; }
    void Blit(const InnerInfo& info);
    void EnsureBuffer(uint64_t pixels);
};

void BlitImage(const ImageReference& source, ImageReference& destination, int mode);
void BlitImage(const ImageReference& source, ImageReference& destination, int x, int y);
void ClearImage(ImageReference& image, const ColorRGBA32& color, int clearMode);
void FlipImageY(ImageReference& image);

void BlitImageFloat(const ImageReference& source, ImageReference& destination, int mode);
void BlitIntegerToFloat(const ImageReference& source, ImageReference& destination);
void BlitFloatToInteger(const ImageReference& source, ImageReference& destination);
void BlitBilinearFloat(const ImageReference& source, ImageReference& destination);
void BlitCopyWithBlitter(ImageReference& destination, const ImageReference& source, BlitterRemapAny& converter);

InnerFunction GetIntegerBlitter(int sourceFormat, int destinationFormat, int mode);
void CreateRemapAnyBlitter(int sourceFormat, int destinationFormat, BlitterRemapAny& converter);
} // namespace fwcore
