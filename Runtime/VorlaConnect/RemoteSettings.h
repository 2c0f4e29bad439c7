#pragma once
// The "prefs" section of the remote configuration: named integers, numbers,
// switches and texts that scripts are told about as a whole whenever a
// configuration with that section arrives. The values are replaced on the
// main thread and may be read from any thread; the announcement always comes
// later, as a main-thread job.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>
#include <functional>
#include <map>

class JSONRead;

namespace VorlaEngine
{
namespace Connect
{
    class ConfigHandler;

    struct RemoteSettingsValue
    {
        enum Type : int32_t
        {
            kInteger = 0,
            kFloat = 1,
            kBoolean = 2,
            kString = 3,
        };

        Type type = kInteger;
        // The member the type names.
        union
        {
            int32_t intValue;
            double floatValue;
            bool boolValue;
        } number = {};
        core::string text;
    };

    class RemoteSettings
    {
    public:
        // The configuration section the values come from.
        static const char kSectionKey[];

        RemoteSettings();
        ~RemoteSettings();
        RemoteSettings(const RemoteSettings&) = delete;
        RemoteSettings& operator=(const RemoteSettings&) = delete;

        // Listens to the handler's "prefs" section, once; null is ignored.
        void Register(ConfigHandler* handler);
        void Unregister(ConfigHandler* handler);
        bool IsRegistered() const { return m_Registered; }

        static void ConfigChangedStatic(const void* settings, const core::string& key, JSONRead& reader);
        void ConfigChanged(const core::string& key, JSONRead& reader);
        // With the reader on a configuration document: a "prefs" object
        // replaces every value and schedules one announcement; anything else
        // changes nothing.
        void SetJSON(JSONRead& reader);
        // Main-thread job: tells scripts the values changed, through the
        // connect assembly's RemoteSettings.CallOnUpdate (an exception it
        // throws is logged). Never reads the object, which may be gone by
        // the time the job runs.
        static void StaticCallOnUpdate(void* settings);

        // Any thread.
        bool GetValue(const core::string& key, RemoteSettingsValue& value) const;
        size_t GetCount() const;
        // In key order.
        dynamic_array<core::string> GetKeys() const;

    private:
        typedef std::map<core::string, RemoteSettingsValue, std::less<core::string>,
                         stl_allocator<std::pair<const core::string, RemoteSettingsValue>, kMemCloudServiceId>>
            ValueMap;
        ValueMap m_Values;
        mutable Mutex m_Mutex;
        bool m_Registered;
    };
}
}
