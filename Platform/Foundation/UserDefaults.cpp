/*
 * Keeps keys with text or number values in a map and mirrors the map in a line-based file.
 * Construction parses the file through Load, and Synchronize turns the map back into lines and
 * hands them to WriteFileAtomically in one piece. Setting, reading and removing touch only the
 * map, so a change that is never synchronized is lost with the object. One shared store is built
 * lazily by Standard, under its own mutex, from whatever folder is set at that moment.
 */
#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/AtomicFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation
{
namespace
{
// Load and IsIntegerEncoding both go by this list. A number whose letter is missing here is
// written from its real, and its line is skipped on reading unless the letter is 'f' or 'd'.
const char kIntegerEncodings[] = "cCiIsSlLqQ";

// One line per entry: encoding ('@' for a text), tab, key, tab, value. Tabs,
// newlines and backslashes inside keys and texts are escaped.
std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        // The backslash must be escaped too, or a text holding a backslash and a 't' would come
        // back as a tab.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\' || i + 1 == text.size())
        {
            out += text[i];
            continue;
        }
        // Taking both characters of the pair keeps a doubled backslash from starting a new escape:
        // two backslashes and a 't' give one backslash and a 't'. An unknown escape yields its
        // second character, and a lone backslash at the end is kept.
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return true;
    std::string partial;
    size_t at = 0;
    while (at != std::string::npos)
    {
        // Searching from at + 1 steps over a leading slash: "/a/b" tries "/a", then "/a/b" once
        // find returns npos. Parents come first because mkdir makes one level only.
        at = folder.find('/', at + 1);
        partial = folder.substr(0, at);
        if (partial.empty())
            continue;
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string DefaultStandardFolder()
{
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && *home != 0 ? home : "/tmp") + "/.local/share/vorla-player";
}

// Rounded toward zero and held to the target's range, NaN as 0: a plain cast of
// a stored real such as 1e300 is undefined.
template<class T>
T TruncateReal(double real)
{
    if (std::isnan(real))
        return 0;
    if (real <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // As a double, the int64_t maximum rounds up to 2^63, which no longer fits the type, so the
    // test must be >= for the cast below to stay in range. For int32_t, 3e9 gives 2147483647 and
    // -2.7 gives -2.
    if (real >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(real);
}

std::mutex s_StandardMutex;
std::string s_StandardFolder;
std::unique_ptr<UserDefaults> s_Standard;
} // namespace

DefaultsValue DefaultsValue::String(const std::string& text)
{
    DefaultsValue value;
    value.kind = kString;
    value.text = text;
    return value;
}

DefaultsValue DefaultsValue::Integer(int64_t integer, char objCType)
{
    DefaultsValue value;
    value.kind = kNumber;
    value.objCType = objCType;
    value.integer = integer;
    // Both number fields are filled because equality compares both. Above 2^53 the real may be
    // rounded, but the integer stays exact and is the one written to the file.
    value.real = static_cast<double>(integer);
    return value;
}

DefaultsValue DefaultsValue::Boolean(bool flag)
{
    return Integer(flag ? 1 : 0, 'c');
}

DefaultsValue DefaultsValue::Double(double real)
{
    DefaultsValue value;
    value.kind = kNumber;
    value.objCType = 'd';
    value.real = real;
    value.integer = TruncateReal<int64_t>(real);
    return value;
}

bool DefaultsValue::IsIntegerEncoding() const
{
    return kind == kNumber && objCType != 0 && std::strchr(kIntegerEncodings, objCType) != nullptr;
}

int32_t DefaultsValue::IntValue() const
{
    // The cast keeps the low 32 bits, so 4294967297 gives 1, while the same number stored as a
    // real gives 2147483647. A value made by String has a real of 0.0 and gives 0.
    return IsIntegerEncoding() ? static_cast<int32_t>(integer) : TruncateReal<int32_t>(real);
}

bool DefaultsValue::operator==(const DefaultsValue& other) const
{
    if (kind != other.kind)
        return false;
    if (kind == kString)
        return text == other.text;
    // The encoding counts: 1 stored as 'i' differs from 1 stored as 'q'. A NaN real never equals
    // itself.
    return objCType == other.objCType && integer == other.integer && real == other.real;
}

UserDefaults::UserDefaults(std::string filePath) : m_FilePath(std::move(filePath))
{
    Load();
}

void UserDefaults::SetObject(const std::string& key, const DefaultsValue& value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values[key] = value;
}

std::optional<DefaultsValue> UserDefaults::ValueForKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Values.find(key);
    if (found == m_Values.end())
        return std::nullopt;
    // Returns a copy, so the caller holds nothing inside the map once the lock is gone.
    return found->second;
}

void UserDefaults::RemoveObject(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.erase(key);
}

// Takes no lock: only the constructor calls it, before another thread can know the object. A file
// that cannot be opened leaves the store empty without an error.
void UserDefaults::Load()
{
    FILE* file = std::fopen(m_FilePath.c_str(), "rb");
    if (file == nullptr)
        return;
    std::string contents;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        contents.append(buffer, got);
    std::fclose(file);

    size_t lineStart = 0;
    while (lineStart < contents.size())
    {
        size_t lineEnd = contents.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = contents.size();
        const std::string line = contents.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        const size_t firstTab = line.find('\t');
        const size_t secondTab = firstTab == std::string::npos ? std::string::npos : line.find('\t', firstTab + 1);
        // The encoding is exactly one character, so the first tab must be at index 1. In "i", tab,
        // "volume", tab, "7" the tabs are at 1 and 8, and the key is the 6 characters from index
        // 2. When a key occurs twice, the later line wins.
        if (firstTab != 1 || secondTab == std::string::npos)
            continue;
        const char encoding = line[0];
        const std::string key = Unescape(line.substr(firstTab + 1, secondTab - firstTab - 1));
        const std::string payload = line.substr(secondTab + 1);
        if (encoding == '@')
            m_Values[key] = DefaultsValue::String(Unescape(payload));
        else if (encoding == 'f' || encoding == 'd')
        {
            DefaultsValue value = DefaultsValue::Double(std::strtod(payload.c_str(), nullptr));
            // Double marks the value 'd'; restoring the letter read keeps a float a float at the
            // next write.
            value.objCType = encoding;
            m_Values[key] = value;
        }
        // strchr finds the terminator too: a NUL type byte is no integer encoding
        else if (encoding != '\0' && std::strchr(kIntegerEncodings, encoding) != nullptr)
            m_Values[key] = DefaultsValue::Integer(std::strtoll(payload.c_str(), nullptr, 10), encoding);
    }
}

bool UserDefaults::Synchronize(std::string* error)
{
    // One writer at a time per process, and the values are taken under the same
    // lock: a sync that took its values earlier could otherwise finish later and
    // put older values back. The rename makes the new file appear whole.
    static std::mutex s_WriteMutex;
    std::lock_guard<std::mutex> writeLock(s_WriteMutex);
    std::string contents;
    {
        // Lock order is the write mutex, then m_Mutex. The inner lock ends before the disk work,
        // so other threads can use the map during a slow write.
        std::lock_guard<std::mutex> lock(m_Mutex);
        char number[64];
        for (const auto& [key, value] : m_Values)
        {
            if (value.kind == DefaultsValue::kString)
            {
                contents += "@\t" + Escape(key) + "\t" + Escape(value.text) + "\n";
                continue;
            }
            if (value.IsIntegerEncoding())
                std::snprintf(number, sizeof(number), "%lld", static_cast<long long>(value.integer));
            else
                std::snprintf(number, sizeof(number), "%.17g", value.real);
            contents += std::string(1, value.objCType) + "\t" + Escape(key) + "\t" + number + "\n";
        }
    }

    const size_t slash = m_FilePath.rfind('/');
    if (slash != std::string::npos && !MakeFolders(m_FilePath.substr(0, slash)))
    {
        if (error != nullptr)
            *error = m_FilePath + ": " + std::strerror(errno);
        return false;
    }
    return WriteFileAtomically(m_FilePath, contents.data(), contents.size(), error);
}

UserDefaults& UserDefaults::Standard()
{
    std::lock_guard<std::mutex> lock(s_StandardMutex);
    if (!s_Standard)
    {
        const std::string folder = s_StandardFolder.empty() ? DefaultStandardFolder() : s_StandardFolder;
        s_Standard = std::make_unique<UserDefaults>(folder + "/Preferences.defaults");
    }
    // The reference is good only until ResetStandard destroys the store, so callers should not
    // keep it across a reset.
    return *s_Standard;
}

void UserDefaults::SetStandardFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(s_StandardMutex);
    s_StandardFolder = folder;
}

void UserDefaults::ResetStandard()
{
    std::lock_guard<std::mutex> lock(s_StandardMutex);
    s_Standard.reset();
}
} // namespace foundation
