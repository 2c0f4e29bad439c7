/*
 * Builds a case-insensitive table of start-up keys from a text file and the command line, and
 * answers typed queries from it. InitFromFile loads the text, InitFromString splits it into lines
 * and appends their keys and values, and Init then applies the command line, whose switches
 * replace what the file gave. The entries are linked lists that own copies of their text, so input
 * buffers can go once parsing ends. Pointers from GetValue point into those entries and last until
 * the key is set again or the table is cleared.
 */
#include "Runtime/Misc/BootConfig.h"

#include "Runtime/Logging/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace BootConfig
{
namespace Internal
{
// The constexpr constructor gives constant initialization, so constructors of other globals, such
// as s_WaitForNativeDebugger below, can already bind to the table.
Data s_Data;
}

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The end of the text and every white-space character other than the blanks.
bool IsLineDelimiter(char c)
{
    return c == '\0' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsWhite(char c)
{
    // The terminator counts as a line delimiter but not as white space; without the first test the
    // skip loop in InitFromString would run past the end of the text.
    return c != '\0' && (IsBlank(c) || IsLineDelimiter(c));
}

char ToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Compares the terminated a with exactly bLength characters of b, which needs no terminator. The
// final test rejects a longer a: "gfx-mode" against "gfx" with length 3 fails at the '-'.
bool EqualsNoCase(const char* a, const char* b, size_t bLength)
{
    for (size_t i = 0; i < bLength; ++i)
    {
        if (a[i] == '\0' || ToLower(a[i]) != ToLower(b[i]))
            return false;
    }
    return a[bLength] == '\0';
}

// An entry and its characters share one plain allocation.
template<class Entry>
Entry* AllocateEntry(const char* text, size_t length, const char** copy)
{
    // One block holds the struct, the characters and a terminator, so a single free releases
    // everything; a text of 4 characters takes sizeof(Entry) + 5 bytes.
    void* block = std::malloc(sizeof(Entry) + length + 1);
    if (block == nullptr)
        return nullptr;
    Entry* entry = new (block) Entry();
    char* chars = static_cast<char*>(block) + sizeof(Entry);
    if (length != 0)
        std::memcpy(chars, text, length);
    chars[length] = '\0';
    *copy = chars;
    return entry;
}

bool IsSwitch(const char* argument)
{
    // A dash followed by a digit is a value, so "-5" can follow a switch as a negative number; a
    // lone "-" is a value too.
    return argument[0] == '-' && argument[1] != '\0' && !(argument[1] >= '0' && argument[1] <= '9');
}
} // namespace

Data::KeyEntry* Data::FindKey(const char* key, size_t keyLength) const
{
    for (KeyEntry* entry = m_Keys; entry != nullptr; entry = entry->next)
    {
        if (EqualsNoCase(entry->key, key, keyLength))
            return entry;
    }
    return nullptr;
}

Data::KeyEntry* Data::FindOrCreateKey(const char* key, size_t keyLength)
{
    if (KeyEntry* found = FindKey(key, keyLength))
        return found;
    const char* copy = nullptr;
    KeyEntry* entry = AllocateEntry<KeyEntry>(key, keyLength, &copy);
    if (entry == nullptr)
        return nullptr;
    entry->next = nullptr;
    entry->values = nullptr;
    entry->key = copy;
    KeyEntry** tail = &m_Keys;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = entry;
    return entry;
}

void Data::AppendValue(KeyEntry* entry, const char* value, size_t valueLength)
{
    const char* copy = nullptr;
    ValueEntry* valueEntry = AllocateEntry<ValueEntry>(value, valueLength, &copy);
    if (valueEntry == nullptr)
        return;
    valueEntry->next = nullptr;
    valueEntry->text = copy;
    ValueEntry** tail = &entry->values;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = valueEntry;
}

void Data::FreeValues(KeyEntry* entry)
{
    ValueEntry* value = entry->values;
    while (value != nullptr)
    {
        ValueEntry* next = value->next;
        std::free(value);
        value = next;
    }
    entry->values = nullptr;
}

void Data::Clear()
{
    KeyEntry* entry = m_Keys;
    while (entry != nullptr)
    {
        KeyEntry* next = entry->next;
        FreeValues(entry);
        std::free(entry);
        entry = next;
    }
    m_Keys = nullptr;
}

void Data::Append(const char* key, size_t keyLength, const char* value, size_t valueLength)
{
    KeyEntry* entry = FindOrCreateKey(key, keyLength);
    // A null value still leaves the key in the table, so HasKey is true while GetValue returns
    // null.
    if (entry != nullptr && value != nullptr)
        AppendValue(entry, value, valueLength);
}

void Data::Append(const char* key, const char* value)
{
    Append(key, std::strlen(key), value, value != nullptr ? std::strlen(value) : 0);
}

void Data::Set(const char* key, size_t keyLength, const char* value, size_t valueLength)
{
    KeyEntry* entry = FindOrCreateKey(key, keyLength);
    if (entry == nullptr)
        return;
    // The old values go before the new one is copied, so value must not point into text that
    // GetValue returned for this key.
    FreeValues(entry);
    if (value != nullptr)
        AppendValue(entry, value, valueLength);
}

void Data::Set(const char* key, const char* value)
{
    Set(key, std::strlen(key), value, value != nullptr ? std::strlen(value) : 0);
}

bool Data::HasKey(const char* key) const
{
    return FindKey(key, std::strlen(key)) != nullptr;
}

const char* Data::GetValue(const char* key, size_t index) const
{
    const KeyEntry* entry = FindKey(key, std::strlen(key));
    if (entry == nullptr)
        return nullptr;
    const ValueEntry* value = entry->values;
    for (size_t i = 0; value != nullptr && i < index; ++i)
        value = value->next;
    return value != nullptr ? value->text : nullptr;
}

void Data::Init(const char* const* argv, int argc)
{
    // Arguments ahead of the first switch are collected under the empty key.
    const char* key = "";
    for (int i = 0; i < argc; ++i)
    {
        const char* argument = argv[i];
        if (argument == nullptr)
            continue;
        if (IsSwitch(argument))
        {
            key = argument + 1;
            // Emptying the key lets the command line override the file and makes the last of
            // repeated switches win: "-a 1 -a 2 3" leaves a with the values 2 and 3.
            Set(key, nullptr);
        }
        else
            Append(key, argument);
    }
}

void Data::InitFromString(const char* const* argv, int argc, const char* text)
{
    const char* p = text;
    for (;;)
    {
        while (IsWhite(*p))
            ++p;
        if (*p == '\0')
            break;

        // Only the first '=' splits a line, and blanks around both parts are dropped: "gfx = a =
        // b" gives the key "gfx" and the value "a = b". Lines that repeat a key add further values
        // to it.
        const char* keyBegin = p;
        while (*p != '=' && !IsLineDelimiter(*p))
            ++p;
        const char* keyEnd = p;
        while (keyEnd > keyBegin && IsBlank(keyEnd[-1]))
            --keyEnd;

        if (*p == '=')
        {
            ++p;
            while (IsBlank(*p))
                ++p;
            const char* valueBegin = p;
            while (!IsLineDelimiter(*p))
                ++p;
            const char* valueEnd = p;
            while (valueEnd > valueBegin && IsBlank(valueEnd[-1]))
                --valueEnd;
            Append(keyBegin, size_t(keyEnd - keyBegin), valueBegin, size_t(valueEnd - valueBegin));
        }
        else
            Append(keyBegin, size_t(keyEnd - keyBegin), nullptr, 0);
    }
    Init(argv, argc);
}

bool Data::InitFromFile(const char* const* argv, int argc, const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0)
    {
        std::fclose(file);
        return false;
    }

    enum { kStackBufferSize = 1999 };
    char stackBuffer[kStackBufferSize];
    // One byte more for the terminator: a file of 1998 bytes still fits the stack buffer, one of
    // 1999 goes to the heap.
    const size_t needed = size_t(size) + 1;
    char* buffer = needed <= kStackBufferSize ? stackBuffer : static_cast<char*>(std::malloc(needed));
    if (buffer == nullptr)
    {
        std::fclose(file);
        return false;
    }
    const size_t read = std::fread(buffer, 1, size_t(size), file);
    std::fclose(file);
    buffer[read] = '\0';

    InitFromString(argv, argc, buffer);
    if (buffer != stackBuffer)
        std::free(buffer);
    return true;
}

Data& GetGlobalConfig()
{
    return Internal::s_Data;
}

bool InitFromFileFormatted(const char* const* argv, int argc, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring uses up its argument list, so it works on a copy and args stays fresh for the real
    // formatting. "%s/boot.config" with "Data" measures 16 characters and allocates 17 bytes.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
    {
        va_end(args);
        return false;
    }
    char* path = static_cast<char*>(std::malloc(size_t(length) + 1));
    if (path == nullptr)
    {
        va_end(args);
        return false;
    }
    std::vsnprintf(path, size_t(length) + 1, format, args);
    va_end(args);
    const bool result = Internal::s_Data.InitFromFile(argv, argc, path);
    std::free(path);
    return result;
}

void Init(const char* const* argv, int argc)
{
    Internal::s_Data.Init(argv, argc);
}

bool ParameterParser<bool>::Parse(const char* value, bool defaultValue)
{
    // Null means the key stands alone, as after a bare "-flag". An empty value, as from the line
    // "flag=", matches no word below and yields the default.
    if (value == nullptr)
        return true;
    static const char* const kTrue[] = { "true", "yes", "1" };
    static const char* const kFalse[] = { "false", "no", "0" };
    for (const char* word : kTrue)
    {
        if (EqualsNoCase(value, word, std::strlen(word)))
            return true;
    }
    for (const char* word : kFalse)
    {
        if (EqualsNoCase(value, word, std::strlen(word)))
            return false;
    }
    return defaultValue;
}
} // namespace BootConfig

namespace
{
// Stores only the key, the default and a reference to the table; the value is looked up at each
// test, so constructing this before the table is filled does no harm.
BootConfig::ParameterData<bool> s_WaitForNativeDebugger("wait-for-native-debugger", false);
bool s_DebuggerAttachNoticeShown = false;
} // namespace

void GiveDebuggerChanceToAttachIfRequired()
{
    if (s_DebuggerAttachNoticeShown || !s_WaitForNativeDebugger)
        return;
    printf_console("DisplayAttachDialog:'%s' not implemented.\n", "You can attach a native debugger now if you want");
    s_DebuggerAttachNoticeShown = true;
}
