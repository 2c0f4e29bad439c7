#pragma once
// An asset's resource loader: for a URL whose scheme FFmpeg does not open,
// the asset's reads become loading requests to a delegate, called on the
// queue it was set with. The first request of an asset asks for the content
// information (length, byte-range access) and its first bytes; later ones
// ask for byte ranges. A reader waits until its request is finished, failed,
// refused (the delegate answered false), cancelled or answered in full; what
// was responded before counts, and a short answer is followed by a request
// for the rest. The delegate's queue must not be the thread that reads.

#include "Platform/AVFoundation/AVError.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dispatch
{
class Queue;
}

namespace avfoundation
{
// Bytes held without a copy; the deallocator runs when the last holder lets go.
class Data
{
public:
    typedef std::function<void(void* bytes, size_t length)> Deallocator;
    static std::shared_ptr<Data> dataWithBytesNoCopy(void* bytes, size_t length, Deallocator deallocator);
    static std::shared_ptr<Data> dataWithBytes(const void* bytes, size_t length);
    ~Data();
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    const void* bytes() const { return m_Bytes; }
    size_t length() const { return m_Length; }

private:
    Data() = default;
    void* m_Bytes = nullptr;
    size_t m_Length = 0;
    Deallocator m_Deallocator;
    std::vector<uint8_t> m_Owned;
};

struct AVAssetResourceLoadingContentInformationRequest
{
    // A uniform type identifier ("public.mpeg-4").
    std::string contentType;
    int64_t contentLength = 0;
    bool byteRangeAccessSupported = false;
};

class AVAssetResourceLoadingDataRequest
{
public:
    int64_t requestedOffset() const { return m_RequestedOffset; }
    int64_t requestedLength() const { return m_RequestedLength; }
    bool requestsAllDataToEndOfResource() const { return false; }
    // Where the next response's bytes go.
    int64_t currentOffset() const;
    // Appends the bytes (no copy: the data is held until the reader took it).
    void respondWithData(const std::shared_ptr<Data>& data);

private:
    friend class AVAssetResourceLoadingRequest;
    friend class ResourceLoaderReader;
    AVAssetResourceLoadingDataRequest(class AVAssetResourceLoadingRequest* owner, int64_t offset, int64_t length)
        : m_Owner(owner), m_RequestedOffset(offset), m_RequestedLength(length)
    {
    }
    class AVAssetResourceLoadingRequest* m_Owner;
    int64_t m_RequestedOffset;
    int64_t m_RequestedLength;
};

class AVAssetResourceLoadingRequest : public std::enable_shared_from_this<AVAssetResourceLoadingRequest>
{
public:
    ~AVAssetResourceLoadingRequest();
    // request.URL: the asset's URL.
    const std::string& URL() const { return m_URL; }
    // Null when the request asks for no content information.
    AVAssetResourceLoadingContentInformationRequest* contentInformationRequest()
    {
        return m_HasContentInformation ? &m_ContentInformation : nullptr;
    }
    // Null when the request asks for no bytes.
    AVAssetResourceLoadingDataRequest* dataRequest() { return m_HasData ? &m_DataRequest : nullptr; }
    bool isCancelled() const;
    bool isFinished() const;
    void finishLoading();
    void finishLoadingWithError(const AVErrorRef& error);

private:
    friend class AVAssetResourceLoadingDataRequest;
    friend class AVAssetResourceLoader;
    friend class ResourceLoaderReader;
    AVAssetResourceLoadingRequest(const std::string& url, bool contentInformation, int64_t offset, int64_t length);

    std::string m_URL;
    bool m_HasContentInformation;
    AVAssetResourceLoadingContentInformationRequest m_ContentInformation;
    bool m_HasData;
    AVAssetResourceLoadingDataRequest m_DataRequest;

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::shared_ptr<Data>> m_Responses;
    int64_t m_RespondedBytes = 0;
    bool m_Finished = false;
    bool m_Cancelled = false;
    bool m_Refused = false;
    AVErrorRef m_Error;
};

class AVAssetResourceLoader;

class AVAssetResourceLoaderDelegate
{
public:
    // True when the delegate answers the request now or later; false refuses it.
    virtual bool resourceLoaderShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader& loader,
                                                                       const std::shared_ptr<AVAssetResourceLoadingRequest>& request) = 0;
    virtual void resourceLoaderDidCancelLoadingRequest(AVAssetResourceLoader& loader,
                                                       const std::shared_ptr<AVAssetResourceLoadingRequest>& request)
    {
        (void)loader;
        (void)request;
    }

protected:
    ~AVAssetResourceLoaderDelegate() = default;
};


class AVAssetResourceLoader
{
public:
    AVAssetResourceLoader();
    AVAssetResourceLoader(const AVAssetResourceLoader&) = delete;
    AVAssetResourceLoader& operator=(const AVAssetResourceLoader&) = delete;
    ~AVAssetResourceLoader();

    // Null clears it; once this returns, the old delegate is called no more
    // and requests waiting on it are cancelled.
    void setDelegate(AVAssetResourceLoaderDelegate* delegate, dispatch::Queue* queue);
    AVAssetResourceLoaderDelegate* delegate() const;

    // The asset's reads: a request handed to the delegate, waited for.
    // False when no delegate takes it (the request is then cancelled).
    bool Issue(const std::shared_ptr<AVAssetResourceLoadingRequest>& request);
    std::shared_ptr<AVAssetResourceLoadingRequest> MakeRequest(const std::string& url, bool contentInformation, int64_t offset,
                                                               int64_t length);
    // Wakes every reader and refuses what comes later (the asset is closing).
    void CancelAll();

private:
    // Shared with the blocks queued for the delegate, which may outlive the loader.
    struct Shared;
    std::shared_ptr<Shared> m_Shared;
};
} // namespace avfoundation
