// System.IO.Directory, File and Path, and the short date text.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibIO.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Platform/Foundation/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace
{
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodStatic;

// The whole name must match, so "*.txt" refuses "a.txt.bak". With "*ab" against "aab", the star
// first takes nothing, the second 'a' fails against 'b', the star then takes one character and the
// rest matches.
bool Matches(const char* pattern, const char* name)
{
    // Iterative wildcard match: '*' backtracks to the last star only.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != 0)
    {
        // A star in the pattern is kept out of the literal comparison, so it stays a wildcard even
        // when the name itself holds a '*'.
        if (*pattern == '?' || (*pattern != '*' && *pattern == *name))
        {
            ++pattern;
            ++name;
        }
        else if (*pattern == '*')
        {
            // Remembers where to resume: the star begins by matching nothing and takes one more
            // character at each later mismatch.
            star = pattern++;
            resume = name;
        }
        else if (star != nullptr)
        {
            pattern = star + 1;
            name = ++resume;
        }
        else
        {
            return false;
        }
    }
    // The name is used up, so only stars, which can match nothing, may remain in the pattern.
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

// A function-local static is built on first use, so the date functions also work when called
// during static initialization of another file. DateSource() relies on the same rule and must be
// touched only with this mutex held.
std::mutex& DateMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<CorlibLocalDate()>& DateSource()
{
    static std::function<CorlibLocalDate()> source;
    return source;
}

std::string Utf8(DravikString* text, const char* name = "path")
{
    if (text == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null(name));
    return dravik_string_to_utf8(text);
}

[[noreturn]] void RaiseIO(const std::string& message)
{
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System.IO", "IOException", message.c_str()));
}

// A NUL would cut the name at the file system and reach another file.
std::string FilePath(DravikString* text, const char* name)
{
    std::string path = Utf8(text, name);
    if (corlib_path_has_nul(path))
        dravik_raise_exception(dravik_get_exception_argument(name, "Illegal characters in path."));
    if (path.empty())
        dravik_raise_exception(dravik_get_exception_argument(name, "Empty file name is not legal."));
    return path;
}

// Returned paths are the names joined to the folder as the caller wrote it: "saves" and "a.txt"
// give "saves/a.txt". A folder that cannot be read gives an empty array, not an exception.
DravikArray* GetFiles(DravikString* path, DravikString* pattern)
{
    const std::string folder = Utf8(path);
    const std::vector<std::string> names = corlib_directory_file_names(folder, Utf8(pattern));
    DravikClass* stringClass = dravik_class_from_name(dravik_get_corlib(), "System", "String");
    DravikArray* files = dravik_array_new(stringClass, names.size());
    for (size_t i = 0; i < names.size(); ++i)
        dravik_array_set_ref(files, i, reinterpret_cast<DravikObject*>(dravik_string_new(corlib_path_combine(folder, names[i]).c_str())));
    return files;
}

void WriteAllText(DravikString* path, DravikString* contents)
{
    const std::string file = Utf8(path);
    std::string error;
    // Null contents write an empty file, whereas a null path raises.
    if (!corlib_file_write_all_text(file, contents != nullptr ? dravik_string_to_utf8(contents) : std::string(), &error))
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System.IO", "IOException",
                                                              ("Could not write " + error).c_str()));
}

DravikString* ReadAllText(DravikString* path)
{
    const std::string file = FilePath(path, "path");
    std::string text;
    if (!corlib_file_read_all_text(file, &text))
        RaiseIO("Could not read " + file);
    // The length is passed along because file text may itself hold NUL characters.
    return dravik_string_new_len(text.data(), text.size());
}

void Delete(DravikString* path)
{
    const std::string file = FilePath(path, "path");
    if (!corlib_file_delete(file))
        RaiseIO("Could not delete " + file);
}

void Move(DravikString* sourceFileName, DravikString* destFileName)
{
    const std::string from = FilePath(sourceFileName, "sourceFileName");
    const std::string to = FilePath(destFileName, "destFileName");
    // errno still comes from corlib_file_move here, as it is tested before either message is
    // built. No other call may be put between the two.
    if (!corlib_file_move(from, to))
        RaiseIO(errno == EEXIST ? "Cannot create " + to + " because a file with the same name already exists."
                                : "Could not move " + from + " to " + to);
}

DravikString* Combine(DravikString* first, DravikString* second)
{
    return dravik_string_new(corlib_path_combine(Utf8(first), Utf8(second)).c_str());
}

const DravikMethodDefinition kDirectoryMethods[] = {
    {"GetFiles", "System.String[]", "System.String,System.String", kStatic, DravikThunkFor<&GetFiles>},
};
const DravikMethodDefinition kFileMethods[] = {
    {"WriteAllText", "System.Void", "System.String,System.String", kStatic, DravikThunkFor<&WriteAllText>},
    {"ReadAllText", "System.String", "System.String", kStatic, DravikThunkFor<&ReadAllText>},
    {"Delete", "System.Void", "System.String", kStatic, DravikThunkFor<&Delete>},
    {"Move", "System.Void", "System.String,System.String", kStatic, DravikThunkFor<&Move>},
};
const DravikMethodDefinition kPathMethods[] = {
    {"Combine", "System.String", "System.String,System.String", kStatic, DravikThunkFor<&Combine>},
};
// Abstract together with sealed is how the runtime's metadata expresses a static class: it can be
// neither instantiated nor derived from. That is why the rows have no fields and every method is
// static.
const DravikClassDefinition kIOClasses[] = {
    {"System.IO", "Directory", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), {},
     kDirectoryMethods},
    {"System.IO", "File", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), {}, kFileMethods},
    {"System.IO", "Path", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), {}, kPathMethods},
};
} // namespace

std::vector<std::string> corlib_directory_file_names(const std::string& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    // Matches reads C strings and would stop at a NUL, so a pattern such as "a.txt", NUL, "x"
    // would pass for "a.txt". It is refused before the folder is opened.
    if (pattern.find('/') != std::string::npos || corlib_path_has_nul(pattern))
        return names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !Matches(pattern.c_str(), name.c_str()))
            continue;
        struct stat info;
        // Directory entries are bare names, so they are joined to the folder before stat. stat
        // follows symbolic links: a link to a regular file is listed, while a dangling link or an
        // entry deleted meanwhile is skipped.
        if (stat(corlib_path_combine(folder, name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

bool corlib_file_write_all_text(const std::string& path, const std::string& utf8, std::string* error)
{
    return foundation::WriteFileAtomically(path, utf8.data(), utf8.size(), error);
}

bool corlib_file_read_all_text(const std::string& path, std::string* utf8)
{
    utf8->clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[16384];
    size_t got = 0;
    // fread returns zero both at the end of the file and on an error; ferror tells them apart
    // below, and must be asked before fclose ends the stream. On failure the output may hold the
    // part already read.
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) != 0)
        utf8->append(buffer, got);
    const bool read = std::ferror(file) == 0;
    std::fclose(file);
    // compare clamps to the text's length, so a file shorter than three bytes simply differs from
    // the mark.
    if (utf8->compare(0, 3, "\xEF\xBB\xBF") == 0)
        utf8->erase(0, 3);
    return read;
}

bool corlib_file_delete(const std::string& path)
{
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool corlib_file_move(const std::string& from, const std::string& to)
{
    struct stat info;
    if (stat(from.c_str(), &info) != 0)
        return false;
    // Folders and other special files are refused. stat succeeded and left no useful errno, so one
    // is set; ENOENT also keeps Move from reporting an existing target.
    if (!S_ISREG(info.st_mode))
    {
        errno = ENOENT;
        return false;
    }
    // RENAME_NOREPLACE makes the existence check and the rename one step in the kernel, so a
    // target created at the last moment is not overwritten.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two codes suggest that the flag or the call is unsupported. Others, such as
    // EEXIST, are the real answer and go back to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link refuses an existing name too.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    // After link the file has both names; removing the old one completes the move.
    unlink(from.c_str());
    return true;
}

bool corlib_path_has_nul(const std::string& path)
{
    return path.find('\0') != std::string::npos;
}

std::string corlib_path_combine(const std::string& first, const std::string& second)
{
    // A rooted second path replaces the first: "a" and "/b" give "/b". The empty test also
    // protects the back() call below. An empty second part still gets the separator, so "a" and ""
    // give "a/".
    if (first.empty() || (!second.empty() && second[0] == '/'))
        return second;
    return first.back() == '/' ? first + second : first + "/" + second;
}

void corlib_set_local_date_source(std::function<CorlibLocalDate()> source)
{
    std::lock_guard<std::mutex> lock(DateMutex());
    DateSource() = std::move(source);
}

CorlibLocalDate corlib_local_date()
{
    {
        // The source runs while the lock is held, so a replacement waits until a running call has
        // returned. The source must not call corlib_local_date or corlib_set_local_date_source
        // itself, because std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(DateMutex());
        if (DateSource())
            return DateSource()();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    // std::tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and March.
    return CorlibLocalDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string corlib_short_date_text(const CorlibLocalDate& date)
{
    char text[32];
    // Month and day are not padded but the year has at least four digits: 7 March 2024 gives
    // "3/7/2024".
    std::snprintf(text, sizeof(text), "%d/%d/%04d", date.month, date.day, date.year);
    return text;
}

void corlib_register_io(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kIOClasses);
}
