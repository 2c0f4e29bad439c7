/*
 * Keeps the latest "prefs" object of the remote configuration as typed values by key. The
 * ConfigHandler calls ConfigChangedStatic, which leads through ConfigChanged to SetJSON; that
 * refills the map under m_Mutex and then schedules StaticCallOnUpdate, which calls the script
 * side. GetValue, GetCount and GetKeys take the same mutex and hand out copies, so a caller holds
 * no reference into the map when the next configuration replaces its content. Unregister has to
 * run before the object is destroyed, since the handler is given a raw pointer to it.
 */
#include "Runtime/VorlaConnect/RemoteSettings.h"

#include "Modules/JSONSerialize/JSONRead.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"

namespace VorlaEngine
{
namespace Connect
{
    const char RemoteSettings::kSectionKey[] = "prefs";

    RemoteSettings::RemoteSettings() : m_Registered(false) {}

    RemoteSettings::~RemoteSettings() = default;

    void RemoteSettings::Register(ConfigHandler* handler)
    {
        if (handler == nullptr || m_Registered)
            return;
        // The flag follows the result, so after a refused registration Unregister does nothing and
        // a later Register tries again.
        if (handler->GetListeners(kSectionKey).Register(&RemoteSettings::ConfigChangedStatic, this))
            m_Registered = true;
    }

    void RemoteSettings::Unregister(ConfigHandler* handler)
    {
        if (handler == nullptr || !m_Registered)
            return;
        // Names the same function and object pointer that Register passed.
        handler->GetListeners(kSectionKey).Unregister(&RemoteSettings::ConfigChangedStatic, this);
        m_Registered = false;
    }

    void RemoteSettings::ConfigChangedStatic(const void* settings, const core::string& key, JSONRead& reader)
    {
        if (settings != nullptr)
            const_cast<RemoteSettings*>(static_cast<const RemoteSettings*>(settings))->ConfigChanged(key, reader);
    }

    void RemoteSettings::ConfigChanged(const core::string& key, JSONRead& reader)
    {
        if (key == kSectionKey)
            SetJSON(reader);
    }

    void RemoteSettings::SetJSON(JSONRead& reader)
    {
        const JSONValue* root = reader.GetCurrentNode();
        // Both shape checks run before the lock and the clear, which is what lets the old values
        // survive a malformed section.
        if (root == nullptr || !root->IsObject())
            return;
        const JSONValue* prefs = reader.GetValueForKey(root, kSectionKey);
        if (prefs == nullptr || !prefs->IsObject())
            return;
        {
            Mutex::AutoLock lock(m_Mutex);
            // Emptied first, so a key absent from the new section disappears; an empty object
            // leaves no values and is still announced.
            m_Values.clear();
            for (JSONValue::ConstMemberIterator member = prefs->MemberBegin(); member != prefs->MemberEnd(); ++member)
            {
                const JSONValue& node = member->value;
                RemoteSettingsValue value;
                // The order of the tests decides the type: 7 becomes kInteger and 7.5 kFloat,
                // while 3000000000 passes none of them and is skipped.
                if (node.IsInt())
                {
                    value.type = RemoteSettingsValue::kInteger;
                    value.number.intValue = node.GetInt();
                }
                else if (node.IsDouble())
                {
                    value.type = RemoteSettingsValue::kFloat;
                    value.number.floatValue = node.GetDouble();
                }
                else if (node.IsBool())
                {
                    value.type = RemoteSettingsValue::kBoolean;
                    value.number.boolValue = node.GetBool();
                }
                else if (node.IsString())
                {
                    value.type = RemoteSettingsValue::kString;
                    // The explicit length keeps a text with embedded zero characters whole.
                    value.text.assign(node.GetString(), node.GetStringLength());
                }
                else
                    continue; // null, arrays, objects and integers beyond 32 signed bits
                core::string key(member->name.GetString(), member->name.GetStringLength(), kMemCloudService);
                // A repeated key keeps its first value.
                m_Values.emplace(std::move(key), std::move(value));
            }
        }
        // Scheduled once the lock's scope has ended, so the mutex is not held while the queue is
        // called and the job finds the complete new set.
        GetBackgroundJobQueue().ScheduleMainThreadJobInternal(&RemoteSettings::StaticCallOnUpdate, this);
    }

    void RemoteSettings::StaticCallOnUpdate(void*)
    {
        // The script side's RemoteSettings.CallOnUpdate raises the scripts'
        // Updated event. Without a script manager, or while it does not load
        // the connect assembly, nobody listens; asked without logging, since
        // filling the record then would log each of its entries as missing.
        if (GetManagerPtrFromContext(kMonoManager) == nullptr ||
            OptionalType("VorlaEngine.VorlaConnectModule.dll", "VorlaEngine", "RemoteSettings") == nullptr)
            return;
        ScriptingMethodPtr method = GetVorlaConnectScriptingClasses().callOnUpdate;
        if (method == nullptr)
            return;
        ScriptingInvocation invocation(method);
        invocation.logException = true;
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }

    bool RemoteSettings::GetValue(const core::string& key, RemoteSettingsValue& value) const
    {
        Mutex::AutoLock lock(m_Mutex);
        ValueMap::const_iterator found = m_Values.find(key);
        if (found == m_Values.end())
            return false;
        // Copied while the lock is held; for an unknown key the caller's value stays as it was.
        value = found->second;
        return true;
    }

    size_t RemoteSettings::GetCount() const
    {
        // The count holds for this moment only: a configuration arriving before a following
        // GetKeys can make the two disagree.
        Mutex::AutoLock lock(m_Mutex);
        return m_Values.size();
    }

    dynamic_array<core::string> RemoteSettings::GetKeys() const
    {
        Mutex::AutoLock lock(m_Mutex);
        dynamic_array<core::string> keys(kMemCloudService);
        keys.reserve(m_Values.size());
        for (const auto& entry : m_Values)
            keys.push_back(entry.first);
        return keys;
    }
}
}
