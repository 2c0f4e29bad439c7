#pragma once
// A lazily created global with its own label and alignment. The instance is
// created during set-up (scheme 0), by the ordered start-up (scheme 1) or on
// first access (scheme 2), and destroyed by the ordered clean-up. Main thread
// only, like the ordered table it registers with.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

enum InitializationScheme : int
{
    kRuntimeStaticCreateOnSetup = 0,
    kRuntimeStaticCreateOnInitialize = 1,
    kRuntimeStaticCreateOnFirstAccess = 2,
};

template<class T, bool TUnused = false>
class RuntimeStatic
{
public:
    enum { kNameLength = 32 };

    RuntimeStatic(const char* name, const char* areaName, MemLabelId label, size_t alignment, InitializationScheme scheme, int order)
        : m_Instance(nullptr), m_Label(label), m_Alignment(alignment), m_Token(0), m_Registered(false)
    {
        Setup(name, areaName, scheme, order);
    }

    // Leaves a live instance alone (the memory manager may be gone by now);
    // only the table entry goes.
    ~RuntimeStatic()
    {
        if (m_Registered)
            RegisterRuntimeInitializeAndCleanup::Unregister(m_Token);
    }

    RuntimeStatic(const RuntimeStatic&) = delete;
    RuntimeStatic& operator=(const RuntimeStatic&) = delete;

    void Setup(const char* name, const char* areaName, InitializationScheme scheme, int order)
    {
        CopyName(m_Name, name);
        CopyName(m_AreaName, areaName);
        if (scheme == kRuntimeStaticCreateOnSetup)
            Create();
        if (m_Registered)
            RegisterRuntimeInitializeAndCleanup::Unregister(m_Token);
        m_Token = RegisterRuntimeInitializeAndCleanup::Register(
            scheme == kRuntimeStaticCreateOnInitialize ? &RuntimeStatic::StaticInitialize : nullptr, &RuntimeStatic::StaticDestroy, order, this);
        m_Registered = true;
    }

    // Creates the instance when absent.
    static void StaticInitialize(void* self) { static_cast<RuntimeStatic*>(self)->Create(); }
    // Destroys the instance and frees it; the pointer becomes null.
    static void StaticDestroy(void* self) { static_cast<RuntimeStatic*>(self)->Destroy(); }

    // The instance, created now when absent (the scheme-2 accessor).
    T* EnsureInitialized()
    {
        Create();
        return m_Instance;
    }
    // The instance or null.
    T* GetPtr() const { return m_Instance; }
    bool IsInitialized() const { return m_Instance != nullptr; }

    T* operator->() { return EnsureInitialized(); }
    T& operator*() { return *EnsureInitialized(); }

    const char* GetName() const { return m_Name; }
    const char* GetAreaName() const { return m_AreaName; }
    MemLabelId GetLabel() const { return m_Label; }

private:
    static void CopyName(char (&out)[kNameLength], const char* in)
    {
        if (in == nullptr)
            in = "";
        size_t length = std::strlen(in);
        if (length > kNameLength - 1)
            length = kNameLength - 1;
        std::memcpy(out, in, length);
        out[length] = '\0';
    }

    void Create()
    {
        if (m_Instance != nullptr)
            return;
        // Never below what the type itself needs.
        const size_t alignment = m_Alignment > alignof(T) ? m_Alignment : alignof(T);
        void* mem = VORLA_MALLOC_ALIGNED(m_Label, sizeof(T), alignment);
        if constexpr (std::is_constructible_v<T, MemLabelId>)
            m_Instance = new (mem) T(m_Label);
        else
            m_Instance = new (mem) T();
    }

    void Destroy()
    {
        if (m_Instance == nullptr)
            return;
        T* instance = m_Instance;
        m_Instance = nullptr;
        instance->~T();
        VORLA_FREE(m_Label, instance);
    }

    T* m_Instance;
    MemLabelId m_Label;
    size_t m_Alignment;
    char m_Name[kNameLength];
    char m_AreaName[kNameLength];
    uint64_t m_Token;
    bool m_Registered;
};
