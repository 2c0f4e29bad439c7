/*
 * Joins, splits and rewrites path text by looking for separators alone; no function here asks the
 * file system. The two functions that delete the last component share one helper, and
 * ReplaceDirectoryInPath converts its inputs to '/' before it cuts and joins them with
 * AppendPathName. Other functions do not convert '\', so callers convert first where it may occur.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstring>
#include <string_view>

namespace
{
constexpr char kPlatformSeparator = '/';

// Searches backwards three times: for the end of the last component, the separator before it, and
// the end of what precedes that separator. Runs of separators therefore count as one: "a//b/"
// gives "a".
core::string DeleteLastComponent(const core::string& path, const char* separators)
{
    const size_t a = path.find_last_not_of(separators);
    // Empty text, or nothing but separators.
    if (a == core::string::npos)
        return core::string();
    const size_t b = path.find_last_of(separators, a);
    if (b == core::string::npos)
        return core::string();
    // With the separator at index 0, b - 1 would wrap round, so that case is taken out first.
    // Either way to npos means only separators precede the component, and the root is the answer.
    const size_t c = b == 0 ? core::string::npos : path.find_last_not_of(separators, b - 1);
    if (c == core::string::npos)
        return core::string("/");
    return core::string(path.data(), c + 1);
}

core::string WithForwardSlashes(const core::string& text)
{
    core::string copy(text);
    for (char& c : copy)
        if (c == '\\')
            c = '/';
    return copy;
}
}

core::string AppendPathName(const core::string& a, const core::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    core::string result;
    result.reserve(a.size() + b.size() + 1);
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    result.append(a);
    // Both sides bring a '/', so the one from b is dropped. Only one is: "a/" and "//b" give
    // "a//b".
    if (aSlash && bSlash)
        result.append(b.data() + 1, b.size() - 1);
    else
    {
        if (!aSlash && !bSlash)
            result.push_back('/');
        result.append(b);
    }
    return result;
}

core::string AppendPathNameExtension(const core::string& path, const core::string& extension)
{
    if (extension.empty())
        return path;
    core::string result;
    result.reserve(path.size() + extension.size() + 1);
    result.append(path);
    result.push_back('.');
    result.append(extension);
    return result;
}

core::string GetPathNameExtension(const core::string& path)
{
    // Counting i one above the index lets an unsigned counter stop at 0. The scan ends at a '/',
    // so "a.b/c" has no extension.
    for (size_t i = path.size(); i > 0; --i)
    {
        const char c = path[i - 1];
        if (c == '/')
            break;
        if (c == '.')
            return core::string(path.data() + i, path.size() - i);
    }
    return core::string();
}

core::string DeletePathNameExtension(const core::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == core::string::npos)
        return path;
    // A dot before the last '/' belongs to a directory name: "a.b/c" comes back whole.
    const size_t slash = path.rfind('/');
    if (slash != core::string::npos && slash > dot)
        return path;
    return core::string(path.data(), dot);
}

core::string GetLastPathNameComponent(const core::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == core::string::npos)
        return path;
    return core::string(path.data() + slash + 1, path.size() - slash - 1);
}

core::string DeleteLastPathNameComponent(const core::string& path)
{
    return DeleteLastComponent(path, "/");
}

core::string DeleteLastPathNameComponentWithAnySlash(const core::string& path)
{
    // The closing null makes this a C string, as the searches in DeleteLastComponent need.
    const char separators[] = {'/', kPlatformSeparator, '\0'};
    return DeleteLastComponent(path, separators);
}

core::string StandardizePathName(const core::string& path)
{
    if (path.size() >= 2 && path[0] == '/' && path[1] != '/')
        return core::string(path.data() + 1, path.size() - 1);
    return path;
}

std::vector<core::string> FindSeparatedPathComponents(const char* text, size_t length, char separator)
{
    std::vector<core::string> components;
    size_t start = 0;
    // Runs one step past the text so that its end closes the last piece. The end test comes first,
    // which keeps text[length] from being read.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                components.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return components;
}

core::string ReplaceDirectoryInPath(const core::string& path, const core::string& oldDirectory,
                                    const core::string& newDirectory)
{
    const core::string p = WithForwardSlashes(path);
    const core::string oldDir = WithForwardSlashes(oldDirectory);
    const core::string newDir = WithForwardSlashes(newDirectory);
    // Clamped, so a path shorter than oldDirectory leaves an empty tail and the result is
    // newDirectory alone. Otherwise "old/x" with "old" and "new" leaves "/x" and gives "new/x".
    const size_t cut = oldDir.size() < p.size() ? oldDir.size() : p.size();
    return AppendPathName(newDir, core::string(p.data() + cut, p.size() - cut));
}

const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool onlyAtStart)
{
    const char* p = path;
    if (onlyAtStart)
    {
        if (std::strncmp(path, prefix, prefixLength) != 0)
            return path;
        p = path + prefixLength;
    }
    else
    {
        // The view takes its length from the terminating null, so path must have one.
        const size_t found = std::string_view(path).find(std::string_view(prefix, prefixLength));
        if (found != std::string_view::npos)
            p = path + found + prefixLength;
    }
    // Also runs when the search above found nothing, so leading slashes are skipped then too. The
    // terminating null ends the loop.
    while (*p == '/')
        ++p;
    return p;
}

void ConvertSeparatorsToVorla(char* text)
{
    for (; *text; ++text)
        if (*text == '\\')
            *text = '/';
}

// Nothing to convert, as the platform separator is '/' as well.
void ConvertSeparatorsToPlatform(core::string&)
{
}
