/*
 * Hashes a text, without its ending zero, into a user-data type tag.
 */
#include "Modules/Audio/Public/sound/SoundUserDataGeneric.h"

#include "Runtime/Utilities/CRC32.h"

#include <cstring>

uint32_t SoundUserDataTypeFromString(const char* text)
{
    return CRCDone(CRCFeed(CRCBegin(), text, std::strlen(text)));
}
