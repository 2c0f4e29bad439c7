#pragma once
// One value per thread (an integer or a pointer), 0 or null in every thread
// until set. The runtime clean-up re-creates the key, so every thread reads 0
// again afterwards. Any thread may read and write its own value.

#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cstdint>
#include <pthread.h>
#include <type_traits>

class PlatformThreadSpecificValue
{
public:
    PlatformThreadSpecificValue();
    ~PlatformThreadSpecificValue();

    PlatformThreadSpecificValue(const PlatformThreadSpecificValue&) = delete;
    PlatformThreadSpecificValue& operator=(const PlatformThreadSpecificValue&) = delete;

    void* GetValue() const { return pthread_getspecific(m_Key); }
    void SetValue(void* value) { pthread_setspecific(m_Key, value); }

    // Deletes the key and creates a new one: every thread's value reads 0 again.
    void Recreate();

private:
    static void CleanupCallback(void* self);

    pthread_key_t m_Key;
    RegisterRuntimeInitializeAndCleanup m_Cleanup;
};

template<class T>
class ThreadSpecificValue
{
    static_assert(sizeof(T) <= sizeof(void*) && (std::is_integral_v<T> || std::is_pointer_v<T> || std::is_enum_v<T>),
                  "a thread-specific value holds an integer or a pointer");

public:
    operator T() const { return FromWord(m_Value.GetValue()); }
    T Get() const { return FromWord(m_Value.GetValue()); }
    ThreadSpecificValue& operator=(T value)
    {
        m_Value.SetValue(ToWord(value));
        return *this;
    }
    T operator->() const { return Get(); }

    void Recreate() { m_Value.Recreate(); }

private:
    static T FromWord(void* w)
    {
        if constexpr (std::is_pointer_v<T>)
            return static_cast<T>(w);
        else
            return static_cast<T>(reinterpret_cast<intptr_t>(w));
    }
    static void* ToWord(T v)
    {
        if constexpr (std::is_pointer_v<T>)
            return const_cast<void*>(static_cast<const void*>(v));
        else
            return reinterpret_cast<void*>(static_cast<intptr_t>(v));
    }

    PlatformThreadSpecificValue m_Value;
};
