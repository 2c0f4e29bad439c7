#pragma once
// A REST downloader that writes the body into a file, excluded from device
// backups. A file that cannot be opened makes every write answer 0; the
// transfer still ends through OnCompleteContent or OnAbort.

#include "Runtime/CloudWebServices/RestDownloader.h"
#include "Runtime/Core/String.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

class RestFileDownloader : public RestDownloader
{
public:
    explicit RestFileDownloader(IRestDownloaderListener* listener = nullptr) : RestDownloader(listener) {}
    ~RestFileDownloader() override;

    size_t OnReceiveData(const void* data, size_t length) override;
    void OnReceiveContentLength(size_t length) override { m_ContentLength = length; }
    void OnCompleteContent() override;
    void OnAbort() override;
    // Creates the parent folders and the file; false when either fails.
    virtual bool Initialize(const core::string& path);

    uint64_t GetBytesWritten() const { return m_BytesWritten; }
    uint64_t GetContentLength() const { return m_ContentLength; }
    const core::string& GetFilePath() const { return m_FilePath; }

private:
    void CloseFile();

    bool m_FileReady = false;
    bool m_FileOpened = false;
    bool m_OpenFailed = false;
    core::string m_FilePath;
    FileSystemEntry m_FileEntry;
    FileAccessor m_FileAccessor;
    uint64_t m_BytesWritten = 0;
    uint64_t m_ContentLength = 0;
};
