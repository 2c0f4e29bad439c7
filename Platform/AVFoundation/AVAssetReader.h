#pragma once
// Reads an asset's video track as BGRA samples with their presentation
// times, in presentation order, within the reader's time range. The thread
// that reads is the caller's; one at a time.

#include "Platform/AVFoundation/AVAsset.h"

#include <memory>

namespace avfoundation
{
class AVAssetReader;
class MovieVideoDecoder;

class AVAssetReaderTrackOutput
{
public:
    // Only kCVPixelFormatType_32BGRA is offered.
    static std::shared_ptr<AVAssetReaderTrackOutput> assetReaderTrackOutputWithTrack(const AVAssetTrack& track, uint32_t pixelFormat);
    ~AVAssetReaderTrackOutput();

    const AVAssetTrack& track() const { return m_Track; }
    uint32_t pixelFormat() const { return m_PixelFormat; }
    void setAlwaysCopiesSampleData(bool copies) { m_AlwaysCopies = copies; }
    bool alwaysCopiesSampleData() const { return m_AlwaysCopies; }

    // The next sample, owned by the caller; null at the end, on failure (the
    // reader's status says which) and when the reader is not reading. Its
    // buffers are surface-backed and fit both texture caches.
    CMSampleBufferRef copyNextSampleBuffer();

private:
    friend class AVAssetReader;
    AVAssetReaderTrackOutput() = default;

    AVAssetTrack m_Track;
    uint32_t m_PixelFormat = 0;
    bool m_AlwaysCopies = true;
    AVAssetReader* m_Reader = nullptr;
    std::unique_ptr<MovieVideoDecoder> m_Decoder;
};

enum AVAssetReaderStatus
{
    AVAssetReaderStatusUnknown = 0,
    AVAssetReaderStatusReading = 1,
    AVAssetReaderStatusCompleted = 2,
    AVAssetReaderStatusFailed = 3,
    AVAssetReaderStatusCancelled = 4,
};

class AVAssetReader
{
public:
    // A reader even for an asset that failed to load; its error says so and
    // starting it fails.
    static std::shared_ptr<AVAssetReader> assetReaderWithAsset(const std::shared_ptr<AVURLAsset>& asset, AVErrorRef* error);
    ~AVAssetReader();

    void setTimeRange(const CMTimeRange& range) { m_TimeRange = range; }
    CMTimeRange timeRange() const { return m_TimeRange; }

    // Once, before reading, for a BGRA output of one of the asset's video tracks.
    bool canAddOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output) const;
    void addOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output);
    bool startReading();
    void cancelReading();

    AVAssetReaderStatus status() const { return m_Status; }
    AVErrorRef error() const { return m_Error; }

private:
    friend class AVAssetReaderTrackOutput;
    AVAssetReader() = default;

    std::shared_ptr<AVURLAsset> m_Asset;
    std::shared_ptr<AVAssetReaderTrackOutput> m_Output;
    CMTimeRange m_TimeRange{kCMTimeZero, kCMTimeInvalid};
    AVAssetReaderStatus m_Status = AVAssetReaderStatusUnknown;
    AVErrorRef m_Error;
};
} // namespace avfoundation
