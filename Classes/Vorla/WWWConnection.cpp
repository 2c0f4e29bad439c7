#include "Classes/Vorla/WWWConnection.h"

extern "C" {
void* VorlaStartWWWConnectionCustom(void*, const char*, const foundation::PropertyListValue*, const char*)
{
    return nullptr;
}

void VorlaSendWWWConnection(void*, const void*, unsigned, bool, uint64_t)
{
}

void VorlaDestroyWWWConnection(void*)
{
}

void VorlaShouldCancelWWW(void*)
{
}
}
