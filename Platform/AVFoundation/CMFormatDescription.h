#pragma once
// What a track's samples are: the media subtype (a codec or pixel format as
// four letters), the picture's dimensions and extensions for video, the
// stream formats a decoder can give for audio. Immutable once made; any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace avfoundation
{
typedef uint32_t FourCharCode;
constexpr FourCharCode MakeFourCharCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

constexpr FourCharCode kCMMediaType_Video = MakeFourCharCode("vide");
constexpr FourCharCode kCMMediaType_Audio = MakeFourCharCode("soun");

constexpr FourCharCode kCMVideoCodecType_H264 = MakeFourCharCode("avc1");
constexpr FourCharCode kCMVideoCodecType_HEVC = MakeFourCharCode("hvc1");
constexpr FourCharCode kCMVideoCodecType_MPEG4Video = MakeFourCharCode("mp4v");
constexpr FourCharCode kCMVideoCodecType_JPEG = MakeFourCharCode("jpeg");
constexpr FourCharCode kCMVideoCodecType_AppleProRes4444 = MakeFourCharCode("ap4h");
constexpr FourCharCode kCMVideoCodecType_AppleProRes422 = MakeFourCharCode("apcn");
// Uncompressed pictures carry their pixel format as the subtype.
constexpr FourCharCode kCVPixelFormatType_32ARGB = 0x00000020u;
constexpr FourCharCode kCVPixelFormatType_24RGB = 0x00000018u;

constexpr FourCharCode kAudioFormatLinearPCM = MakeFourCharCode("lpcm");
constexpr FourCharCode kAudioFormatMPEG4AAC = MakeFourCharCode("aac ");
constexpr FourCharCode kAudioFormatMPEGLayer3 = MakeFourCharCode(".mp3");
constexpr FourCharCode kAudioFormatOpus = MakeFourCharCode("opus");
constexpr FourCharCode kAudioFormatFLAC = MakeFourCharCode("flac");

// Linear PCM flags of the stream descriptions.
enum : uint32_t
{
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
};

struct AudioStreamBasicDescription
{
    double mSampleRate = 0;
    FourCharCode mFormatID = 0;
    uint32_t mFormatFlags = 0;
    uint32_t mBytesPerPacket = 0;
    uint32_t mFramesPerPacket = 0;
    uint32_t mBytesPerFrame = 0;
    uint32_t mChannelsPerFrame = 0;
    uint32_t mBitsPerChannel = 0;
    uint32_t mReserved = 0;
};

struct AudioFormatListItem
{
    AudioStreamBasicDescription mASBD;
    uint32_t mChannelLayoutTag = 0;
};

// The picture depth in bits per pixel (24 without alpha, 32 with it).
extern const char* const kCMFormatDescriptionExtension_Depth;

struct CGSizeF
{
    double width = 0;
    double height = 0;
};

struct CMFormatDescription
{
    FourCharCode mediaType = 0;
    FourCharCode mediaSubType = 0;
    // Video: coded size, pixel aspect ratio and the clean aperture (a
    // centred picture inside the coded one; zero = all of it).
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelAspectNumerator = 1;
    int32_t pixelAspectDenominator = 1;
    int32_t cleanApertureWidth = 0;
    int32_t cleanApertureHeight = 0;
    std::optional<int64_t> depth;
    // Audio: the formats a decoder gives, richest first.
    std::vector<AudioFormatListItem> audioFormats;
};
typedef std::shared_ptr<const CMFormatDescription> CMFormatDescriptionRef;

FourCharCode CMFormatDescriptionGetMediaType(const CMFormatDescriptionRef& desc);
FourCharCode CMFormatDescriptionGetMediaSubType(const CMFormatDescriptionRef& desc);
// An integer extension; none when the description does not carry it.
std::optional<int64_t> CMFormatDescriptionGetExtension(const CMFormatDescriptionRef& desc, const char* key);
// Video only (zero otherwise): the coded size, stretched by the pixel
// aspect ratio and cut to the clean aperture when asked.
CGSizeF CMVideoFormatDescriptionGetPresentationDimensions(const CMFormatDescriptionRef& desc, bool usePixelAspectRatio,
                                                          bool useCleanAperture);
// Audio only (null otherwise): the richest format a decoder gives.
const AudioFormatListItem* CMAudioFormatDescriptionGetRichestDecodableFormat(const CMFormatDescriptionRef& desc);
// The four letters as text ("avc1"), for messages.
std::string FourCharCodeString(FourCharCode code);
} // namespace avfoundation
