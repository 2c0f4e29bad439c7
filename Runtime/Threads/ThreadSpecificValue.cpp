/*
 * Holds one pthread key per object and swaps it for a fresh one at runtime clean-up.
 */
#include "Runtime/Threads/ThreadSpecificValue.h"

// Runs after every other clean-up, since those may still use their values.
static const int kThreadSpecificResetOrder = -1000000;

PlatformThreadSpecificValue::PlatformThreadSpecificValue()
    : m_Cleanup(nullptr, &PlatformThreadSpecificValue::CleanupCallback, kThreadSpecificResetOrder, this)
{
    pthread_key_create(&m_Key, nullptr);
}

PlatformThreadSpecificValue::~PlatformThreadSpecificValue()
{
    pthread_key_delete(m_Key);
}

void PlatformThreadSpecificValue::Recreate()
{
    // Deleting a key runs no destructors: what the stored pointers refer to stays allocated and
    // remains its owner's to free.
    pthread_key_delete(m_Key);
    pthread_key_create(&m_Key, nullptr);
}

void PlatformThreadSpecificValue::CleanupCallback(void* self)
{
    static_cast<PlatformThreadSpecificValue*>(self)->Recreate();
}
