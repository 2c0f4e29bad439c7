#pragma once
// The phone's photo library: pictures (already encoded) are added to a named
// album after the user grants access. Here the library is a folder: a
// picture is the file "Photos/<album>/<name>" of the given persistent
// folder; a name already taken in the album is kept and the new picture is
// written as "<stem> (2)<extension>", " (3)", ... Access is granted unless
// the player was told to refuse it. Any thread may call any operation.

#include <cstddef>
#include <string>

namespace photogallery
{
enum class Authorization
{
    kGranted,
    kDenied,
};

// The answer the user gives when asked; kGranted until set.
void SetAuthorization(Authorization authorization);
// Asks for access to add pictures: true when granted.
bool RequestAddAuthorization();

struct SaveOutcome
{
    enum Status
    {
        kSaved,
        // The user refused access: nothing written.
        kDenied,
        // An album or file name that is empty, ".", "..", or holds '/' or NUL.
        kBadName,
        // The album folder could not be made or the file not written.
        kFailed,
    };

    Status status = kFailed;
    std::string path;    // the file written
    std::string error;   // what failed
};

// Asks for access, then writes the bytes as a new picture of the album.
SaveOutcome SaveImage(const std::string& persistentFolder, const std::string& album, const std::string& name, const void* bytes,
                      size_t size);

// The library's folder inside the persistent folder.
extern const char* const kLibraryFolderName;

// The name the n-th picture of that name gets (n = 1: the name itself):
// " (n)" before the extension, the last "." not at the start.
std::string NumberedName(const std::string& name, int n);
} // namespace photogallery
