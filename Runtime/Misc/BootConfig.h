#pragma once
// The process-wide table of start-up keys: "boot.config" in the data folder
// combined with the command line. Filled on the main thread before the memory
// manager exists, so it lives in plain malloc memory; read-only afterwards.

#include <cstddef>

namespace BootConfig
{
// Keys in order of first appearance, each with its values in appending order.
// Keys match case-insensitively over their full length.
class Data
{
public:
    struct ValueEntry
    {
        ValueEntry* next;
        const char* text;
    };
    struct KeyEntry
    {
        KeyEntry* next;
        ValueEntry* values;
        const char* key;
    };

    constexpr Data() : m_Keys(nullptr) {}
    ~Data() { Clear(); }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    // False, changing nothing, when the file cannot be opened or sized.
    bool InitFromFile(const char* const* argv, int argc, const char* path);
    // Parses "key=value" lines, then applies the command line.
    void InitFromString(const char* const* argv, int argc, const char* text);
    // Applies command-line switches and their values.
    void Init(const char* const* argv, int argc);

    bool HasKey(const char* key) const;
    // Null when the key or the position does not exist.
    const char* GetValue(const char* key, size_t index = 0) const;

    // Finds or creates the key; a null value adds no value.
    void Append(const char* key, const char* value);
    void Append(const char* key, size_t keyLength, const char* value, size_t valueLength);
    // Finds or creates the key and replaces its values by the one given (none when null).
    void Set(const char* key, const char* value);
    void Set(const char* key, size_t keyLength, const char* value, size_t valueLength);

    void Clear();

private:
    KeyEntry* FindKey(const char* key, size_t keyLength) const;
    KeyEntry* FindOrCreateKey(const char* key, size_t keyLength);
    static void AppendValue(KeyEntry* entry, const char* value, size_t valueLength);
    static void FreeValues(KeyEntry* entry);

    KeyEntry* m_Keys;
};

Data& GetGlobalConfig();

// Formats the path printf-style and reads it into the global table.
bool InitFromFileFormatted(const char* const* argv, int argc, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Applies the command line to the global table.
void Init(const char* const* argv, int argc);

template<class T>
struct ParameterParser;

template<>
struct ParameterParser<bool>
{
    // A missing value is true; "true"/"yes"/"1" and "false"/"no"/"0" in any
    // case; anything else keeps the default.
    static bool Parse(const char* value, bool defaultValue);
};

// A typed key read from a table on demand.
template<class T>
class ParameterData
{
public:
    ParameterData(Data& data, const char* key, T defaultValue)
        : m_Data(data), m_Key(key), m_Default(defaultValue) {}
    explicit ParameterData(const char* key, T defaultValue)
        : ParameterData(GetGlobalConfig(), key, defaultValue) {}

    T Get() const
    {
        if (!m_Data.HasKey(m_Key))
            return m_Default;
        return ParameterParser<T>::Parse(m_Data.GetValue(m_Key, 0), m_Default);
    }
    operator T() const { return Get(); }
    const char* GetKey() const { return m_Key; }

private:
    Data& m_Data;
    const char* m_Key;
    T m_Default;
};
} // namespace BootConfig

// Once per process: prints the attach notice when "wait-for-native-debugger"
// is set. It does not wait.
void GiveDebuggerChanceToAttachIfRequired();
