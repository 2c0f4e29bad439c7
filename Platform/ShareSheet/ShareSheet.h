#pragma once
// The system share sheet: a request collects an optional text and files by
// full path; sharing hands them to the user's chosen target. Here the target
// is an outbox: each share copies the request's files (and its text, as
// ".text") into a new folder "Outbox/<n>" of the given persistent folder,
// n = 1, 2, ... the first number not yet taken. Requests are kept by handle;
// any thread may call any operation.

#include <cstdint>
#include <string>
#include <vector>

namespace sharesheet
{
typedef int32_t RequestHandle;   // 0 is no request

RequestHandle CreateRequest();
// Frees the request; an unknown handle is ignored.
void ReleaseRequest(RequestHandle request);

enum class AddResult
{
    kAdded,
    kNoSuchRequest,
    // The path names no existing regular file: nothing added.
    kNoSuchFile,
};

bool SetText(RequestHandle request, const std::string& text);
AddResult AddFile(RequestHandle request, const std::string& fullPath);

struct ShareOutcome
{
    enum Status
    {
        kShared,
        kNoSuchRequest,
        // No text and no file: nothing is shared, no folder made.
        kEmpty,
        // The outbox folder could not be made or a file not copied.
        kFailed,
    };

    Status status = kEmpty;
    std::string folder;                 // the outbox folder made
    std::vector<std::string> copied;    // names of the copied files, in request order
    std::string error;                  // what failed
};

// Shares what the request holds now; the request stays usable.
ShareOutcome Share(RequestHandle request, const std::string& persistentFolder);

// The outbox folder's name inside the persistent folder.
extern const char* const kOutboxFolderName;
// The file the request's text is written to inside each share's folder.
extern const char* const kTextFileName;
} // namespace sharesheet
