#pragma once
// Whole-file writes that leave the old file whole when they fail (the
// platform's atomic data write): the bytes go to a temporary name in the
// same folder, which is flushed, closed and renamed over the file. Any
// thread; files of different names may be written at once.

#include <cstddef>
#include <string>

namespace foundation
{
// False with the reason ("<path>: <system error>") when a write came up
// short, the flush, close or rename failed, or the temporary could not be
// made; the temporary is removed then and the file keeps what it held.
bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size, std::string* error = nullptr);
} // namespace foundation
