#pragma once
// References between objects. PPtr stores only the instance ID and resolves it
// on each dereference (main thread). ImmediatePtr keeps the resolved pointer
// and converts to and from an ID only when it is transferred.

#include "Runtime/BaseClasses/BaseObject.h"

template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    PPtr& operator=(const T* object)
    {
        m_InstanceID = object != nullptr ? object->GetInstanceID() : 0;
        return *this;
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // No class test: whatever object holds the ID is returned as a T.
    operator T*() const { return static_cast<T*>(InstanceIDToObject(m_InstanceID)); }
    T* operator->() const { return static_cast<T*>(*this); }
    T& operator*() const { return *static_cast<T*>(*this); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

private:
    int32_t m_InstanceID;
};

template<class T>
class ImmediatePtr
{
public:
    ImmediatePtr() : m_Object(nullptr) {}
    ImmediatePtr(T* object) : m_Object(object) {}

    ImmediatePtr& operator=(T* object)
    {
        m_Object = object;
        return *this;
    }

    operator T*() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T* GetObjectPtr() const { return m_Object; }
    int32_t GetInstanceID() const { return m_Object != nullptr ? m_Object->GetInstanceID() : 0; }

    // Keeps the object only if it is a T (or derived).
    void AssignObjectFromInstanceID(int32_t instanceID, bool threaded)
    {
        Object* object = PreallocateObjectFromPersistentManager(instanceID, threaded);
        m_Object = object != nullptr && object->Is(TypeOf<T>()) ? static_cast<T*>(object) : nullptr;
    }

private:
    T* m_Object;
};
