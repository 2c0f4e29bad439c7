/*
 * Answers questions about a track's format description without changing it. A null description, or
 * one of the wrong media type, gives an empty answer (zero, none or null), so callers can chain
 * the getters without testing first.
 */
#include "Platform/AVFoundation/CMFormatDescription.h"

#include <cstring>

namespace avfoundation
{
const char* const kCMFormatDescriptionExtension_Depth = "Depth";

FourCharCode CMFormatDescriptionGetMediaType(const CMFormatDescriptionRef& desc) { return desc ? desc->mediaType : 0; }

FourCharCode CMFormatDescriptionGetMediaSubType(const CMFormatDescriptionRef& desc) { return desc ? desc->mediaSubType : 0; }

std::optional<int64_t> CMFormatDescriptionGetExtension(const CMFormatDescriptionRef& desc, const char* key)
{
    // A description whose depth was not set also answers none, because the field is itself
    // optional.
    if (desc && key && std::strcmp(key, kCMFormatDescriptionExtension_Depth) == 0)
        return desc->depth;
    return std::nullopt;
}

CGSizeF CMVideoFormatDescriptionGetPresentationDimensions(const CMFormatDescriptionRef& desc, bool usePixelAspectRatio,
                                                          bool useCleanAperture)
{
    if (!desc || desc->mediaType != kCMMediaType_Video)
        return CGSizeF();
    double width = desc->width, height = desc->height;
    if (useCleanAperture && desc->cleanApertureWidth > 0 && desc->cleanApertureHeight > 0)
    {
        width = desc->cleanApertureWidth;
        height = desc->cleanApertureHeight;
    }
    // Applied after the aperture, so it stretches the cropped width and leaves the height alone:
    // 720x576 at 16:15 becomes 768x576.
    if (usePixelAspectRatio && desc->pixelAspectNumerator > 0 && desc->pixelAspectDenominator > 0)
        width = width * desc->pixelAspectNumerator / desc->pixelAspectDenominator;
    return CGSizeF{width, height};
}

const AudioFormatListItem* CMAudioFormatDescriptionGetRichestDecodableFormat(const CMFormatDescriptionRef& desc)
{
    if (!desc || desc->mediaType != kCMMediaType_Audio || desc->audioFormats.empty())
        return nullptr;
    // Points into the description, so it is valid only while a reference to that description is
    // held.
    return &desc->audioFormats.front();
}

std::string FourCharCodeString(FourCharCode code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const char c = static_cast<char>((code >> shift) & 0xff);
        // Bytes outside printable ASCII become '?', so 0x00000020 reads as three question marks
        // and a space.
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}
} // namespace avfoundation
