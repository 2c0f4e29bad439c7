#include "Platform/CFNetwork/NetworkThread.h"

#include <curl/curl.h>

#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace cfnetwork
{
namespace
{
    class NetworkThread
    {
    public:
        NetworkThread()
        {
            curl_global_init(CURL_GLOBAL_ALL);
            m_Multi = curl_multi_init();
            std::thread([this] { Run(); }).detach();
        }

        void Post(std::function<void()> work)
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Work.push_back(std::move(work));
            }
            curl_multi_wakeup(m_Multi);
        }

        void Add(CURL* easy, NetworkTransfer* transfer)
        {
            m_Transfers[easy] = transfer;
            curl_multi_add_handle(m_Multi, easy);
        }

        void Remove(CURL* easy)
        {
            if (m_Transfers.erase(easy) != 0)
                curl_multi_remove_handle(m_Multi, easy);
        }

    private:
        void RunPostedWork()
        {
            std::deque<std::function<void()>> work;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                work.swap(m_Work);
            }
            for (std::function<void()>& item : work)
                item();
        }

        void Finish(CURL* easy, int code)
        {
            auto it = m_Transfers.find(easy);
            if (it == m_Transfers.end())
                return;
            NetworkTransfer* transfer = it->second;
            m_Transfers.erase(it);
            curl_multi_remove_handle(m_Multi, easy);
            transfer->OnDone(code);
        }

        void Run()
        {
            for (;;)
            {
                RunPostedWork();
                int running = 0;
                curl_multi_perform(m_Multi, &running);
                int left = 0;
                while (CURLMsg* message = curl_multi_info_read(m_Multi, &left))
                    if (message->msg == CURLMSG_DONE)
                        Finish(message->easy_handle, message->data.result);

                const auto now = std::chrono::steady_clock::now();
                std::deque<std::pair<CURL*, int>> stopped;
                for (const auto& entry : m_Transfers)
                {
                    int code = CURLE_OK;
                    if (entry.second->ShouldStop(now, &code))
                        stopped.emplace_back(entry.first, code);
                }
                for (const auto& entry : stopped)
                    Finish(entry.first, entry.second);

                // Idle timeouts are checked at least this often.
                int waitMs = m_Transfers.empty() ? 1000 : 50;
                curl_multi_poll(m_Multi, nullptr, 0, waitMs, nullptr);
            }
        }

        CURLM* m_Multi = nullptr;
        std::mutex m_Mutex;
        std::deque<std::function<void()>> m_Work;
        std::unordered_map<CURL*, NetworkTransfer*> m_Transfers;
    };

    // Lives as long as the process: connections may be running at exit.
    NetworkThread& Thread()
    {
        static NetworkThread* thread = new NetworkThread();
        return *thread;
    }
} // namespace

namespace network
{
    void Post(std::function<void()> work) { Thread().Post(std::move(work)); }
    void Add(CURL* easy, NetworkTransfer* transfer) { Thread().Add(easy, transfer); }
    void Remove(CURL* easy) { Thread().Remove(easy); }
} // namespace network
} // namespace cfnetwork
