#pragma once
// One result of a folder enumeration.

#include "Runtime/Containers/dynamic_block_array.h"
#include "Runtime/Utilities/DateTime.h"

struct FileEntryInfo
{
    char path[1072];
    DateTime lastModified;
    bool isDirectory;
    bool isSymLink;
    bool isHidden;

    // Copies at most 1039 characters.
    void SetPath(const char* text);
};

static_assert(sizeof(FileEntryInfo) == 1088, "FileEntryInfo is a fixed 1088-byte record");

typedef dynamic_block_array<FileEntryInfo, 32> FileEntryInfoArray;
