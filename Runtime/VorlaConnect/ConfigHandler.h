#pragma once
// Hands the remote configuration document to the services section by
// section: each service registers for the top-level member it reads
// ("analytics", "connect", "performance", "prefs"). Reference counted, since
// the connect client, analytics and performance reporting share one. Main
// thread, except Retain and Release, which any thread may call.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/String.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

class JSONRead;

namespace VorlaEngine
{
namespace Connect
{
    class ConfigHandler
    {
    public:
        // Called with the section key and the reader positioned on the
        // document root; each listener finds its own member there.
        typedef CallbackArray2<const core::string&, JSONRead&> ConfigListeners;

        // A handler with one reference, under the cloud-service label.
        static ConfigHandler* Create();

        void Retain();
        // The Release that reaches 0 frees the handler and its listeners.
        void Release();
        int32_t GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_acquire); }

        // The listeners of the key; a key seen for the first time gets an empty array.
        ConfigListeners& GetListeners(const core::string& key);

        // Parses the text once and, key by key in key order, calls the
        // listeners of every key the document's root holds a member for. An
        // empty or malformed text calls nobody.
        void ConfigChanged(const core::string& text);

    private:
        ConfigHandler();
        ~ConfigHandler();
        ConfigHandler(const ConfigHandler&) = delete;
        ConfigHandler& operator=(const ConfigHandler&) = delete;

        typedef std::map<core::string, ConfigListeners, std::less<core::string>,
                         stl_allocator<std::pair<const core::string, ConfigListeners>, kMemCloudServiceId>>
            ListenerMap;
        ListenerMap m_Listeners;
        std::atomic<int32_t> m_ReferenceCount;
    };
}
}
