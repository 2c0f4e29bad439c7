#pragma once
// A fresh registry, installed as the global one for the duration of a test,
// filled with records built from a table of class descriptions.

#include "Runtime/BaseClasses/TypeManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

struct ClassDescription
{
    const char* name;
    const char* classNamespace;
    int32_t persistentTypeID;
    const char* baseName; // null for a root
    bool isAbstract;
};

class ScopedTypeRegistry
{
public:
    ScopedTypeRegistry() : m_Saved(TypeManager::ms_Instance), m_Manager(m_Types) { TypeManager::ms_Instance = &m_Manager; }
    ~ScopedTypeRegistry() { TypeManager::ms_Instance = m_Saved; }

    TypeManager& Manager() { return m_Manager; }

    // A record that outlives the registry's use of it.
    Vorla::Type* NewRecord()
    {
        m_Records.emplace_back();
        return &m_Records.back();
    }

    Vorla::Type* Register(const ClassDescription& c, void (*init)() = nullptr, void (*postInit)() = nullptr,
                          void (*cleanup)() = nullptr)
    {
        TypeRegistrationDesc desc{};
        desc.init.base = c.baseName ? Find(c.baseName) : nullptr;
        desc.init.className = c.name;
        desc.init.classNamespace = c.classNamespace;
        desc.init.persistentTypeID = c.persistentTypeID;
        desc.init.size = 8;
        desc.init.isAbstract = c.isAbstract;
        desc.type = NewRecord();
        desc.initCallback = init;
        desc.postInitCallback = postInit;
        desc.cleanupCallback = cleanup;
        m_Manager.RegisterType(desc);
        return desc.type;
    }

    // A record registered here by name (the last one with that name).
    Vorla::Type* Find(const char* name)
    {
        for (auto it = m_Records.rbegin(); it != m_Records.rend(); ++it)
        {
            if (std::strcmp(it->className, name) == 0)
                return &*it;
        }
        ADD_FAILURE() << "no record " << name;
        return nullptr;
    }

private:
    TypeManager* m_Saved;
    RTTI::RuntimeTypeArray m_Types{};
    TypeManager m_Manager;
    std::deque<Vorla::Type> m_Records;
};
