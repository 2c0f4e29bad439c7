#pragma once
// The record audio code attaches to kit objects as their user data: a type
// tag, the owning object and the text the tag was made from. A callback that
// reads user data back checks the tag before it trusts the owner pointer.

#include <cstdint>

class SoundChannelInstance;

struct SoundUserDataGeneric
{
    uint32_t m_Type = 0;
    void* m_Owner = nullptr;
    const char* m_TypeString = nullptr;

    // The text per owning type; its CRC-32 is the type's tag.
    template<class T>
    static const char* GetUserDataString();
    // Computed once per type (thread-safe).
    template<class T>
    static uint32_t GetUserDataType();

    template<class T>
    void Set(T* owner)
    {
        m_Type = GetUserDataType<T>();
        m_Owner = owner;
        m_TypeString = GetUserDataString<T>();
    }

    // The owner when `userData` is a record of type T, else null.
    template<class T>
    static T* GetOwner(void* userData)
    {
        const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
        if (record == nullptr || record->m_Type != GetUserDataType<T>())
            return nullptr;
        return static_cast<T*>(record->m_Owner);
    }
};

// CRC-32 of a zero-terminated text.
uint32_t SoundUserDataTypeFromString(const char* text);

template<class T>
uint32_t SoundUserDataGeneric::GetUserDataType()
{
    static const uint32_t type = SoundUserDataTypeFromString(GetUserDataString<T>());
    return type;
}

template<>
inline const char* SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
}
