#pragma once
// Building and taking apart '/'-separated path names. The engine uses '/'
// internally and converts '\' on input; a trailing '/' is allowed. Results are
// new strings (kMemString) unless said otherwise; nothing is normalised beyond
// what each function states.

#include "Runtime/Core/String.h"

#include <cstddef>
#include <vector>

// Joins with exactly one '/' between non-empty parts.
core::string AppendPathName(const core::string& a, const core::string& b);
// path + "." + extension; an empty extension gives the path.
core::string AppendPathNameExtension(const core::string& path, const core::string& extension);
// The text after the last '.' of the last component, or empty.
core::string GetPathNameExtension(const core::string& path);
core::string DeletePathNameExtension(const core::string& path);
core::string GetLastPathNameComponent(const core::string& path);
// "a/b/c" gives "a/b", "a/b/" gives "a", "/a" gives "/", "a" gives "".
core::string DeleteLastPathNameComponent(const core::string& path);
core::string DeleteLastPathNameComponentWithAnySlash(const core::string& path);
// Drops one leading '/' that is not part of "//"; "/" stays.
core::string StandardizePathName(const core::string& path);
// The non-empty pieces between separators, in order.
std::vector<core::string> FindSeparatedPathComponents(const char* text, size_t length, char separator);
// Cuts as many leading characters as oldDirectory has (without comparing
// them) and appends the rest to newDirectory; '\' counts as '/'.
core::string ReplaceDirectoryInPath(const core::string& path, const core::string& oldDirectory,
                                    const core::string& newDirectory);
// A pointer into path past the prefix (its first occurrence unless onlyAtStart)
// and any '/' after it. With onlyAtStart and no match, path itself.
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool onlyAtStart);

void ConvertSeparatorsToVorla(char* text);
void ConvertSeparatorsToPlatform(core::string& path);
