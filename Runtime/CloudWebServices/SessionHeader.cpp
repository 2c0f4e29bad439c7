/*
 * Moves one string between memory and a file, taking the file's size as the text's length.
 */
#include "Runtime/CloudWebServices/SessionHeader.h"

#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

namespace VorlaEngine
{
namespace CloudWebService
{
SessionHeader::SessionHeader()
    : m_Text(kMemCloudService)
{
}

bool SessionHeader::RestoreFromFile(FileAccessor& file)
{
    const uint64_t size = file.Size();
    if (size == 0)
        return false;
    m_Text.resize(static_cast<size_t>(size));
    uint64_t read = 0;
    const bool ok = file.Read(size, m_Text.data(), &read);
    // Cuts the text to the bytes that arrived; after a short or failed read the part read stays in
    // m_Text.
    m_Text.resize(static_cast<size_t>(read));
    return ok;
}

bool SessionHeader::SaveToFile(FileAccessor& file) const
{
    if (m_Text.empty())
        return true;
    uint64_t written = 0;
    return file.Write(m_Text.size(), m_Text.data(), &written) && written == m_Text.size();
}
} // namespace CloudWebService
} // namespace VorlaEngine
