#pragma once
// The one thread that runs every connection's libcurl transfer, over one
// multi handle. Transfers and the work posted here run on that thread only.

#include <chrono>
#include <functional>

typedef void CURL;

namespace cfnetwork
{
class NetworkTransfer
{
public:
    virtual ~NetworkTransfer() = default;
    // The transfer has left the multi handle; the easy handle is the
    // transfer's to clean up.
    virtual void OnDone(int curlCode) = 0;
    // Asked on every turn of the loop: true stops the transfer, and OnDone
    // follows with the code given.
    virtual bool ShouldStop(std::chrono::steady_clock::time_point now, int* curlCode) = 0;
};

namespace network
{
    // Runs the work on the network thread, in order; started on first use.
    void Post(std::function<void()> work);
    // On the network thread: the transfer's handle joins the multi handle.
    // The transfer must live until OnDone or Remove.
    void Add(CURL* easy, NetworkTransfer* transfer);
    // On the network thread: leaves without OnDone.
    void Remove(CURL* easy);
} // namespace network
} // namespace cfnetwork
