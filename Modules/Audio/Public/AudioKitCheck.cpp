/*
 * Writes failed kit calls to the log with their place and FMOD's text, and hands the result back
 * so calls can be wrapped inside expressions.
 */
#include "Modules/Audio/Public/AudioKitCheck.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

FMOD_RESULT LogAudioKitResult(FMOD_RESULT result, const char* call, const char* source, int line)
{
    if (result != FMOD_OK)
    {
        const core::string message = Format("%s(%d) : Error executing %s (%s)", source, line, call, FMOD_ErrorString(result));
        DebugStringToFile(message.c_str(), 0, source, line, kLogMessageFlagError, 0);
    }
    return result;
}
