/*
 * Installs a static log handler that formats entries into the capture's list, and puts the earlier
 * handler back on destruction. The handler is given no object, so it reaches the capture through a
 * static pointer. One static mutex covers that pointer and the lines, so threads may log while a
 * test reads.
 */
#pragma once
// Collects console text of the log sink for the lifetime of the object and,
// unless passThrough is set, keeps it off standard output.

#include "Runtime/Logging/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class LogCapture
{
public:
    struct Line
    {
        LogType channel;
        std::string format;
        std::string text;
    };

    LogCapture() : m_Previous(GetLogEntryHandler())
    {
        std::lock_guard<std::mutex> lock(Guard());
        Current() = this;
        SetLogEntryHandler(&Handler);
    }
    // Waits for a line another thread is adding: worker threads may log
    // while the capture goes out of scope.
    ~LogCapture()
    {
        std::lock_guard<std::mutex> lock(Guard());
        SetLogEntryHandler(m_Previous);
        Current() = nullptr;
    }

    std::string Text() const
    {
        std::lock_guard<std::mutex> lock(Guard());
        std::string all;
        for (const Line& l : m_Lines)
            all += l.text;
        return all;
    }
    std::vector<Line> Lines() const
    {
        std::lock_guard<std::mutex> lock(Guard());
        return m_Lines;
    }
    // Must not hold the mutex here: Text() locks it and it is not recursive. The search runs over
    // the joined text, so a match may span two entries.
    bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }
    size_t Count(const std::string& part) const
    {
        std::string all = Text();
        size_t n = 0;
        // Resumes after the whole match, so overlaps are not counted: "aa" in "aaa" gives 1.
        for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + part.size()))
            ++n;
        return n;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(Guard());
        m_Lines.clear();
    }

    bool passThrough = false;

private:
    static LogCapture*& Current()
    {
        static LogCapture* current = nullptr;
        return current;
    }
    static std::mutex& Guard()
    {
        static std::mutex guard;
        return guard;
    }
    static bool Handler(LogType type, const char* format, va_list args)
    {
        std::lock_guard<std::mutex> lock(Guard());
        LogCapture* self = Current();
        // A call that waited on the mutex while the destructor ran finds no capture here.
        if (self == nullptr)
            return true;
        va_list copy;
        // Measuring the length uses up an argument list, so it works on a copy and args is left
        // for the formatting pass.
        va_copy(copy, args);
        int n = vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        std::string text(n > 0 ? (size_t)n : 0, '\0');
        if (n > 0)
            vsnprintf(text.data(), (size_t)n + 1, format, args);
        self->m_Lines.push_back(Line{type, format, text});
        return self->passThrough;
    }

    LogEntryHandler m_Previous;
    std::vector<Line> m_Lines;
};
