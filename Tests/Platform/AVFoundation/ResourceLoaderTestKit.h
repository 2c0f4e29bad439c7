#pragma once
// A resource-loader delegate over a file's bytes, as a custom scheme's
// server would be, with the faults a test asks for.

#include "Platform/AVFoundation/AVAssetResourceLoader.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

class FileBytesDelegate : public avfoundation::AVAssetResourceLoaderDelegate
{
public:
    explicit FileBytesDelegate(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool resourceLoaderShouldWaitForLoadingOfRequestedResource(
        avfoundation::AVAssetResourceLoader&, const std::shared_ptr<avfoundation::AVAssetResourceLoadingRequest>& request) override
    {
        ++requests;
        if (refuse)
            return false;
        if (avfoundation::AVAssetResourceLoadingContentInformationRequest* info = request->contentInformationRequest())
        {
            info->contentType = "public.mpeg-4";
            info->contentLength = static_cast<int64_t>(bytes.size());
            info->byteRangeAccessSupported = true;
        }
        if (avfoundation::AVAssetResourceLoadingDataRequest* data = request->dataRequest())
        {
            int64_t offset = data->requestedOffset();
            int64_t end = std::min<int64_t>(offset + data->requestedLength(), static_cast<int64_t>(bytes.size()));
            if (maxPerRequest > 0)
                end = std::min<int64_t>(end, offset + maxPerRequest);
            if (failFrom >= 0 && end > failFrom)
            {
                ++failures;
                return false;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                ranges.push_back({offset, end - offset});
            }
            // In small pieces, as a server streams them.
            while (offset < end)
            {
                const int64_t n = std::min<int64_t>(65536, end - offset);
                ++blocksOut;
                request->dataRequest()->respondWithData(avfoundation::Data::dataWithBytesNoCopy(
                    bytes.data() + offset, static_cast<size_t>(n), [this](void*, size_t) { --blocksOut; }));
                offset += n;
            }
        }
        request->finishLoading();
        return true;
    }

    std::vector<char> bytes;
    std::atomic<bool> refuse{false};
    // Requests reaching at or past this offset are refused (-1: none).
    std::atomic<int64_t> failFrom{-1};
    // Answers at most this many bytes per request, then finishes it (0: all).
    std::atomic<int64_t> maxPerRequest{0};
    std::atomic<int> requests{0};
    std::atomic<int> failures{0};
    // Responses whose bytes the reader still holds.
    std::atomic<int> blocksOut{0};
    std::mutex mutex;
    std::vector<std::pair<int64_t, int64_t>> ranges;
};
