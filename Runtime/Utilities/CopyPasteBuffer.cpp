/*
 * Keeps one process-wide string that setting replaces and getting returns by value.
 */
#include "Runtime/Utilities/CopyPasteBuffer.h"

namespace
{
core::string copyPasteBuffer(kMemString);
}

void SetCopyBuffer(const core::string& text)
{
    copyPasteBuffer = text;
}

core::string GetCopyBuffer()
{
    return copyPasteBuffer;
}
