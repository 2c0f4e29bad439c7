#pragma once
// What a stand-in camera films: its test card, its image files or its movie,
// as BGRA pixel buffers of the size its session asks for. Main thread only.

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVAssetReader.h"
#include "Platform/AVFoundation/CamerasFile.h"
#include "Platform/AVFoundation/MovieFile.h"

#include <memory>
#include <string>
#include <vector>

struct SwsContext;

namespace avfoundation
{
// Whether the file decodes as a picture, or has a video track; the reason
// (without the path) when not.
bool CheckCaptureImage(const std::string& path, std::string& reason);
bool CheckCaptureMovie(const std::string& path, std::string& reason);

class CaptureSource
{
public:
    explicit CaptureSource(const CameraEntry& entry);
    ~CaptureSource();
    CaptureSource(const CaptureSource&) = delete;
    CaptureSource& operator=(const CaptureSource&) = delete;

    // The picture at that time of the run loop's clock, the `frameIndex`th
    // frame the camera films, as a surface-backed buffer both texture caches
    // take; the caller owns it. Null only when no buffer can be made.
    CVPixelBufferRef Film(double seconds, uint64_t frameIndex, int width, int height);

private:
    void DrawCard(CVPixelBufferRef buffer, double seconds);
    // Scaled into a new buffer (the same buffer, retained, at equal size).
    CVPixelBufferRef Fit(CVPixelBufferRef picture, int width, int height);
    CVPixelBufferRef MovieFrameAt(double seconds);
    bool RestartMovie();

    CameraEntry m_Entry;
    FramePool m_Pool;
    SwsContext* m_Scale = nullptr;
    // kImages: the decoded pictures, loaded on first use.
    std::vector<CVPixelBufferRef> m_Images;
    bool m_ImagesLoaded = false;
    // kMovie: the asset, its reader and the samples on either side of the
    // time last filmed.
    std::shared_ptr<AVURLAsset> m_Asset;
    std::shared_ptr<AVAssetReader> m_Reader;
    std::shared_ptr<AVAssetReaderTrackOutput> m_ReaderOutput;
    CMSampleBufferRef m_Current = nullptr;
    CMSampleBufferRef m_Next = nullptr;
    bool m_AtFirstFrame = false;
    bool m_MovieFailed = false;
};
} // namespace avfoundation
