/*
 * Serves a GET for a local file by turning the URL into a path, opening it and pushing its bytes
 * into the download handler block by block, all within DoRequest. The status imitates HTTP: 404
 * when the file cannot be opened, 200 once it is. An atomic flag, set by Abort or by a handler
 * that takes too little, is checked on entry, after each block read and after the loop; nothing
 * here clears it.
 */
#include "PlatformDependent/iPhonePlayer/WebRequest/Transports/TransportVFS.h"

#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Modules/VorlaWebRequest/Public/WebError.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <algorithm>

namespace
{
const char kFileScheme[] = "file://";
const size_t kFileSchemeLength = sizeof(kFileScheme) - 1;
// Both local host names are 9 characters long.
const size_t kLocalHostLength = 9;

bool BeginsWithLocalHost(const char* text)
{
    return StrNICmp(text, "localhost", kLocalHostLength) == 0 || StrNICmp(text, "127.0.0.1", kLocalHostLength) == 0;
}
} // namespace

bool TransportVFS::CanHandleURI(const core::string& url)
{
    if (!BeginsWithCaseInsensitive(url.c_str(), kFileScheme))
        return false;
    const char* rest = url.c_str() + kFileSchemeLength;
    if (rest[0] == '/')
        return rest[1] != '/';
    return BeginsWithLocalHost(rest);
}

core::string TransportVFS::UriToPath(const core::string& url)
{
    if (!BeginsWithCaseInsensitive(url.c_str(), kFileScheme))
        return url;
    size_t start = kFileSchemeLength;
    if (BeginsWithLocalHost(url.c_str() + start))
        start += kLocalHostLength;
    return core::string(url.c_str() + start, url.size() - start, kMemWebRequest);
}

void TransportVFS::Abort()
{
    m_Aborted.store(1);
}

WebError TransportVFS::Prepare()
{
    return m_Aborted.load() ? kWebErrorAborted : kWebErrorOK;
}

WebError TransportVFS::PostRequest()
{
    return kWebErrorOK;
}

WebError TransportVFS::DoRequest(const TransportDoRequestArgs& args)
{
    if (m_Aborted.load())
        return kWebErrorAborted;
    if (args.method != 0)
        return kWebErrorInvalidMethod;

    const core::string path = UriToPath(args.url);
    FileAccessor file;
    if (!file.Open(path.c_str(), kFilePermissionRead))
    {
        m_Status = 404;
        return kWebErrorGenericHttpError;
    }
    m_Status = 200;
    const uint64_t size = file.Size();
    DownloadHandler* handler = args.downloadHandler;
    if (handler != nullptr)
        handler->OnReceiveContentLength(static_cast<size_t>(size));

    uint8_t block[kBlockSize];
    uint64_t total = 0;
    while (total < size)
    {
        uint64_t read = 0;
        // A file that turns out shorter than Size() said reads 0 bytes; leaving the loop avoids
        // spinning forever, and the short total becomes kWebErrorReadError below. A 70000-byte
        // file arrives as 32768, 32768 and 4464.
        if (!file.Read(std::min<uint64_t>(kBlockSize, size - total), block, &read) || read == 0)
            break;
        if (m_Aborted.load())
        {
            file.Close();
            return kWebErrorAborted;
        }
        total += read;
        if (handler != nullptr && handler->OnReceiveData(block, static_cast<size_t>(read)) < read)
            m_Aborted.store(1);
    }
    file.Close();
    // A handler that refused the last block would otherwise see the attempt succeed.
    if (m_Aborted.load())
        return kWebErrorAborted;
    return total == size ? kWebErrorOK : kWebErrorReadError;
}
