#pragma once
// The session header text of a container, or its group key: one string,
// stored in a file of its own with no terminator.

#include "Runtime/Core/String.h"

class FileAccessor;

namespace VorlaEngine
{
namespace CloudWebService
{
class SessionHeader
{
public:
    SessionHeader();

    // Reads the whole file; false for an empty file or a failed read.
    bool RestoreFromFile(FileAccessor& file);
    // Replaces the file's content with the text.
    bool SaveToFile(FileAccessor& file) const;

    const core::string& GetText() const { return m_Text; }
    void SetText(const core::string& text) { m_Text = text; }
    bool empty() const { return m_Text.empty(); }
    void clear() { m_Text.clear(); }

private:
    core::string m_Text;
};
} // namespace CloudWebService
} // namespace VorlaEngine
