#pragma once
// Collects what the log sink writes while a test runs, so tests can check the
// system's messages.

#include <gtest/gtest.h>

#include <string>

class LogCapture
{
public:
    LogCapture() { ::testing::internal::CaptureStdout(); }
    ~LogCapture()
    {
        if (!m_Taken)
            ::testing::internal::GetCapturedStdout();
    }

    // Ends the capture and returns everything logged since construction.
    const std::string& Take()
    {
        if (!m_Taken)
        {
            m_Text = ::testing::internal::GetCapturedStdout();
            m_Taken = true;
        }
        return m_Text;
    }

    static size_t Count(const std::string& text, const std::string& needle)
    {
        size_t n = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
            ++n;
        return n;
    }

private:
    std::string m_Text;
    bool m_Taken = false;
};
