#include "Runtime/VorlaConnect/ConfigHandler.h"

#include "Modules/JSONSerialize/JSONRead.h"

namespace VorlaEngine
{
namespace Connect
{
    ConfigHandler* ConfigHandler::Create()
    {
        return VORLA_NEW(ConfigHandler, kMemCloudService)();
    }

    ConfigHandler::ConfigHandler() : m_ReferenceCount(1) {}

    ConfigHandler::~ConfigHandler() = default;

    void ConfigHandler::Retain()
    {
        m_ReferenceCount.fetch_add(1, std::memory_order_relaxed);
    }

    void ConfigHandler::Release()
    {
        if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            this->~ConfigHandler();
            free_alloc_internal(this, kMemCloudService);
        }
    }

    ConfigHandler::ConfigListeners& ConfigHandler::GetListeners(const core::string& key)
    {
        return m_Listeners[key];
    }

    void ConfigHandler::ConfigChanged(const core::string& text)
    {
        JSONRead reader(text.c_str(), 0);
        const JSONValue* root = reader.GetCurrentNode();
        if (root == nullptr || !root->IsObject())
            return;
        // A listener may drop the last other reference while it runs.
        Retain();
        // Map nodes stay put when a listener adds a key, which then runs too
        // if it sorts after the current one.
        for (ListenerMap::iterator it = m_Listeners.begin(); it != m_Listeners.end(); ++it)
        {
            if (reader.GetValueForKey(root, it->first.c_str()) != nullptr)
                it->second.Invoke(it->first, reader);
        }
        Release();
    }
}
}
