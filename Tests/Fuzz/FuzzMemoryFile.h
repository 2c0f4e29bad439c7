#pragma once
// The audio kit's file hooks over one block of memory, for harnesses that
// feed their input to the kit as a file. The block stays the harness's; a
// handle only keeps its read position.

#include "Platform/Audio/AudioKit.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzmemoryfile
{
inline const uint8_t* g_Data = nullptr;
inline size_t g_Size = 0;

struct Handle
{
    size_t at;
};

// The block the next opened file reads.
inline void Use(const uint8_t* data, size_t size)
{
    g_Data = data;
    g_Size = size;
}

inline FMOD_RESULT Open(const char*, int, unsigned int* size, void** handle, void**)
{
    *size = static_cast<unsigned int>(g_Size);
    *handle = new Handle{0};
    return FMOD_OK;
}

inline FMOD_RESULT Close(void* handle, void*)
{
    delete static_cast<Handle*>(handle);
    return FMOD_OK;
}

inline FMOD_RESULT Read(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    Handle& f = *static_cast<Handle*>(handle);
    const size_t n = f.at < g_Size ? std::min<size_t>(size, g_Size - f.at) : 0;
    if (n > 0)
        std::memcpy(buffer, g_Data + f.at, n);
    f.at += n;
    *read = static_cast<unsigned int>(n);
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

inline FMOD_RESULT Seek(void* handle, unsigned int position, void*)
{
    Handle& f = *static_cast<Handle*>(handle);
    if (position > g_Size)
        return FMOD_ERR_FILE_BAD;
    f.at = position;
    return FMOD_OK;
}

// Sends the system's file opens through the hooks above.
inline void Install(FMOD::System& system)
{
    system.setFileSystem(&Open, &Close, &Read, &Seek, 0);
}
} // namespace fuzzmemoryfile
