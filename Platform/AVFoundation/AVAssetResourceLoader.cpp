/*
 * Passes reads of a URL to a delegate on the delegate's queue and collects the answers. Issue
 * files a request as open and queues the call; the delegate then adds data and finishes the
 * request, each step changing it under its own mutex and waking whoever waits on it. The loader's
 * state sits in a Shared block that queued calls keep alive. Its generation and flags decide
 * whether a queued call may still reach the delegate, and its call count lets setDelegate and the
 * destructor wait for calls under way.
 */
#include "Platform/AVFoundation/AVAssetResourceLoader.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <algorithm>
#include <cstring>

namespace avfoundation
{
// The bytes are not copied, so they must stay valid until the deallocator runs, which happens when
// the last reference to the Data goes.
std::shared_ptr<Data> Data::dataWithBytesNoCopy(void* bytes, size_t length, Deallocator deallocator)
{
    std::shared_ptr<Data> data(new Data);
    data->m_Bytes = bytes;
    data->m_Length = length;
    data->m_Deallocator = std::move(deallocator);
    return data;
}

std::shared_ptr<Data> Data::dataWithBytes(const void* bytes, size_t length)
{
    std::shared_ptr<Data> data(new Data);
    data->m_Owned.resize(length);
    // Skipped for a length of 0, where the source pointer may be null.
    if (length)
        std::memcpy(data->m_Owned.data(), bytes, length);
    data->m_Bytes = data->m_Owned.data();
    data->m_Length = length;
    return data;
}

Data::~Data()
{
    // Empty for dataWithBytes, whose vector frees its own storage.
    if (m_Deallocator)
        m_Deallocator(m_Bytes, m_Length);
}

int64_t AVAssetResourceLoadingDataRequest::currentOffset() const
{
    // The count belongs to the owning request and is guarded by its mutex. An offset of 1000 with
    // 300 bytes answered gives 1300.
    std::lock_guard<std::mutex> lock(m_Owner->m_Mutex);
    return m_RequestedOffset + m_Owner->m_RespondedBytes;
}

void AVAssetResourceLoadingDataRequest::respondWithData(const std::shared_ptr<Data>& data)
{
    if (!data || data->length() == 0)
        return;
    std::lock_guard<std::mutex> lock(m_Owner->m_Mutex);
    // Data that comes after the end or a cancel is dropped, so the current offset stops moving.
    if (m_Owner->m_Finished || m_Owner->m_Cancelled)
        return;
    // Keeps a reference to the block, not a copy, so a deallocator cannot run while the block is
    // in this list.
    m_Owner->m_Responses.push_back(data);
    m_Owner->m_RespondedBytes += static_cast<int64_t>(data->length());
    m_Owner->m_Changed.notify_all();
}

AVAssetResourceLoadingRequest::AVAssetResourceLoadingRequest(const std::string& url, bool contentInformation, int64_t offset,
                                                             int64_t length)
    : m_URL(url), m_HasContentInformation(contentInformation), m_HasData(length > 0), m_DataRequest(this, offset, length)
{
}

AVAssetResourceLoadingRequest::~AVAssetResourceLoadingRequest() = default;

bool AVAssetResourceLoadingRequest::isCancelled() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Cancelled;
}

bool AVAssetResourceLoadingRequest::isFinished() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Finished;
}

void AVAssetResourceLoadingRequest::finishLoading()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Finished = true;
    m_Changed.notify_all();
}

void AVAssetResourceLoadingRequest::finishLoadingWithError(const AVErrorRef& error)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Finished = true;
    // A null error is replaced, so a request ended this way can be told from a successful one.
    m_Error = error ? error : MakeError(-11800, "The operation could not be completed");
    m_Changed.notify_all();
}

// Shared by the loader and its queued calls, so a call that runs after the loader is gone can
// still lock the mutex and read the flags. The raw owner pointer is used only by a call that has
// counted itself in callsRunning.
struct AVAssetResourceLoader::Shared
{
    std::mutex mutex;
    std::condition_variable idle;
    AVAssetResourceLoader* owner = nullptr;
    AVAssetResourceLoaderDelegate* delegate = nullptr;
    dispatch::Queue* queue = nullptr;
    int callsRunning = 0;
    // Goes up with each setDelegate; a queued call carrying an older number skips the delegate.
    uint64_t generation = 0;
    bool closed = false;
    bool destroyed = false;
    // Weak, so that the list does not keep alive a request its issuer has dropped.
    std::vector<std::weak_ptr<AVAssetResourceLoadingRequest>> open;

    // The caller holds the mutex. The strong references returned let it work on the requests after
    // unlocking.
    std::vector<std::shared_ptr<AVAssetResourceLoadingRequest>> TakeOpen()
    {
        std::vector<std::shared_ptr<AVAssetResourceLoadingRequest>> taken;
        for (const std::weak_ptr<AVAssetResourceLoadingRequest>& weak : open)
            if (std::shared_ptr<AVAssetResourceLoadingRequest> request = weak.lock())
                taken.push_back(request);
        open.clear();
        return taken;
    }
};

namespace
{
// A free function cannot reach the request's private members, so the loader's methods pass them
// in.
void MarkCancelled(AVAssetResourceLoadingRequest& request, std::mutex& mutex, std::condition_variable& changed, bool& cancelled)
{
    std::lock_guard<std::mutex> lock(mutex);
    cancelled = true;
    changed.notify_all();
    (void)request;
}
} // namespace

AVAssetResourceLoader::AVAssetResourceLoader() : m_Shared(std::make_shared<Shared>()) { m_Shared->owner = this; }

AVAssetResourceLoader::~AVAssetResourceLoader()
{
    CancelAll();
    std::unique_lock<std::mutex> lock(m_Shared->mutex);
    // Set under the mutex: a queued call has either counted itself already and is waited for, or
    // sees the flag and leaves the owner alone.
    m_Shared->destroyed = true;
    m_Shared->idle.wait(lock, [this] { return m_Shared->callsRunning == 0; });
}

void AVAssetResourceLoader::setDelegate(AVAssetResourceLoaderDelegate* delegate, dispatch::Queue* queue)
{
    std::vector<std::shared_ptr<AVAssetResourceLoadingRequest>> dropped;
    {
        std::unique_lock<std::mutex> lock(m_Shared->mutex);
        // Raised before the wait, which releases the mutex: calls queued earlier could otherwise
        // start on the old delegate in the meantime. This must not run inside a delegate call, as
        // it would wait for itself.
        ++m_Shared->generation;
        // A delegate call under way ends before the old delegate is let go.
        m_Shared->idle.wait(lock, [this] { return m_Shared->callsRunning == 0; });
        m_Shared->delegate = delegate;
        m_Shared->queue = queue;
        dropped = m_Shared->TakeOpen();
    }
    // Done after the loader's mutex is released. These requests are cancelled without a call to
    // either delegate.
    for (const std::shared_ptr<AVAssetResourceLoadingRequest>& request : dropped)
        MarkCancelled(*request, request->m_Mutex, request->m_Changed, request->m_Cancelled);
}

AVAssetResourceLoaderDelegate* AVAssetResourceLoader::delegate() const
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    return m_Shared->delegate;
}

std::shared_ptr<AVAssetResourceLoadingRequest> AVAssetResourceLoader::MakeRequest(const std::string& url, bool contentInformation,
                                                                                  int64_t offset, int64_t length)
{
    return std::shared_ptr<AVAssetResourceLoadingRequest>(new AVAssetResourceLoadingRequest(url, contentInformation, offset, length));
}

bool AVAssetResourceLoader::Issue(const std::shared_ptr<AVAssetResourceLoadingRequest>& request)
{
    std::shared_ptr<Shared> shared = m_Shared;
    uint64_t generation;
    dispatch::Queue* queue;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        // False means that nothing was queued, so no answer will come.
        if (shared->closed || !shared->delegate || !shared->queue)
            return false;
        generation = shared->generation;
        queue = shared->queue;
        auto& open = shared->open;
        // Clearing out expired entries on each issue keeps the list from growing over a long
        // playback.
        open.erase(std::remove_if(open.begin(), open.end(), [](const std::weak_ptr<AVAssetResourceLoadingRequest>& w) { return w.expired(); }),
                   open.end());
        open.push_back(request);
    }
    dispatch::Async(queue, [shared, request, generation] {
        AVAssetResourceLoaderDelegate* delegate = nullptr;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            // isCancelled locks the request while the loader's mutex is held. That sets the order,
            // loader first and then request, and taking them the other way round could deadlock.
            if (shared->generation == generation && !shared->closed && !shared->destroyed && !request->isCancelled())
            {
                delegate = shared->delegate;
                ++shared->callsRunning;
            }
        }
        bool taken = false;
        if (delegate)
        {
            // No lock is held here, as the delegate may answer the request within the call. The
            // count keeps the owner alive until it returns.
            taken = delegate->resourceLoaderShouldWaitForLoadingOfRequestedResource(*shared->owner, request);
            std::lock_guard<std::mutex> lock(shared->mutex);
            --shared->callsRunning;
            shared->idle.notify_all();
        }
        // Also reached when no delegate was called, so a waiting reader is woken in that case too.
        if (!taken)
        {
            std::lock_guard<std::mutex> lock(request->m_Mutex);
            request->m_Refused = true;
            request->m_Changed.notify_all();
        }
    });
    return true;
}

void AVAssetResourceLoader::CancelAll()
{
    std::vector<std::shared_ptr<AVAssetResourceLoadingRequest>> open;
    AVAssetResourceLoaderDelegate* delegate = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        // Nothing sets this back, so every later Issue returns false, even after a new delegate is
        // set.
        m_Shared->closed = true;
        delegate = m_Shared->delegate;
        open = m_Shared->TakeOpen();
    }
    for (const std::shared_ptr<AVAssetResourceLoadingRequest>& request : open)
    {
        bool wasOpen;
        {
            std::lock_guard<std::mutex> lock(request->m_Mutex);
            // Read before the marking below, which would make it false. Requests already finished,
            // cancelled or refused are not reported to the delegate.
            wasOpen = !request->m_Finished && !request->m_Cancelled && !request->m_Refused;
        }
        MarkCancelled(*request, request->m_Mutex, request->m_Changed, request->m_Cancelled);
        // Runs on the cancelling thread with no lock held, so the delegate can query the request,
        // which already reads as cancelled.
        if (wasOpen && delegate)
            delegate->resourceLoaderDidCancelLoadingRequest(*this, request);
    }
}
} // namespace avfoundation
