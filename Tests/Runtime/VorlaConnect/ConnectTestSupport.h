#pragma once
// What the connect tests share: the engine classes with the connect settings
// registered once per process, fresh objects of a class, build settings in
// the manager context for a fixture, and player preferences held in memory
// that can delete everything as a store would.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerPrefsInterface.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VorlaConnect/VorlaConnectSettings.h"

#include <map>
#include <string>

// The types are initialised once per process, so an executable that needs
// more classes passes the same registration at every call.
inline void EnsureConnectTestClasses(void (*registerMoreClasses)() = nullptr)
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
    if (registerMoreClasses != nullptr)
        registerMoreClasses();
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

// Build settings in the manager context on top of the base fixture's own
// set-up; the fixture keeps the object's instance ID and looks it up again to
// destroy it.
template<class BaseFixture>
class WithBuildSettings : public BaseFixture
{
protected:
    void SetUp() override
    {
        BaseFixture::SetUp();
        EnsureConnectTestClasses();
        Object* made = ProduceConnectTestObject<BuildSettings>();
        m_BuildID = made->GetInstanceID();
        SetManagerPtrInContext(kBuildSettings, made);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(kBuildSettings, nullptr);
        DestroySingleObject(Object::IDToPointer(m_BuildID));
        BaseFixture::TearDown();
    }
    BuildSettings& Build() { return *static_cast<BuildSettings*>(Object::IDToPointer(m_BuildID)); }

    int32_t m_BuildID = 0;
};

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
