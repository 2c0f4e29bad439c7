#pragma once
// What the connect tests share: the engine classes with the connect settings
// registered once per process, fresh objects of a class, and player
// preferences held in memory that can delete everything as a store would.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/PlayerPrefsInterface.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VorlaConnect/VorlaConnectSettings.h"

#include <map>
#include <string>

inline void EnsureConnectTestClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    if (TypeManager::Get().FindTypeByPersistentTypeID(310) == nullptr)
        RegisterClass_VorlaConnectSettings();
    if (TypeManager::Get().FindTypeByPersistentTypeID(301) == nullptr)
        RegisterClass_CloudWebServicesManager();
    TypeManager::Get().InitializeAllTypes();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();
}

// An object as the loader produces one, before anything is read into it.
template<class T>
T* ProduceConnectTestObject()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

class MemoryPlayerPrefs : public PlayerPrefsInterface
{
public:
    bool SetString(const core::string& key, const core::string& value) override
    {
        values[key.c_str()] = value.c_str();
        return true;
    }
    core::string GetString(const core::string& key, const core::string& defaultValue) override
    {
        auto found = values.find(key.c_str());
        return found != values.end() ? core::string(found->second.c_str()) : defaultValue;
    }
    int32_t GetInt(const core::string&, int32_t defaultValue) override { return defaultValue; }
    bool Sync() override
    {
        ++syncs;
        return true;
    }
    // Raises the delete-all callbacks around the deletion, as a store does.
    void DeleteAll()
    {
        GetPlayerPrefsDeleteAllCallbacks().Invoke(false);
        values.clear();
        GetPlayerPrefsDeleteAllCallbacks().Invoke(true);
    }
    bool Has(const char* key) const { return values.count(key) != 0; }

    std::map<std::string, std::string> values;
    int syncs = 0;
};
