#pragma once
// The application's user defaults: a thread-safe key-value store of texts and
// numbers that survives restarts. Values live in memory; `Synchronize` writes
// them to the store's file (temporary file, then rename) and the store reads
// the file when it is created. Any thread may call any operation.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace foundation
{
// A stored object: a text, or a number with its type encoding ('c' char and
// boolean, 'i' int, 's' short, 'l' long, 'q' long long, capitals unsigned,
// 'f' float, 'd' double).
struct DefaultsValue
{
    enum Kind
    {
        kString,
        kNumber,
    };

    Kind kind = kString;
    std::string text;
    char objCType = 'i';
    // Integer encodings keep the integer, floating ones the double.
    int64_t integer = 0;
    double real = 0.0;

    static DefaultsValue String(const std::string& text);
    static DefaultsValue Integer(int64_t value, char objCType = 'q');
    static DefaultsValue Boolean(bool value);
    static DefaultsValue Double(double value);

    bool IsIntegerEncoding() const;
    // The number as a 32-bit int (integers truncated, reals rounded toward zero
    // and held to the range, NaN as 0).
    int32_t IntValue() const;
    bool operator==(const DefaultsValue& other) const;
};

class UserDefaults
{
public:
    // A store over the file; reads it when it exists (unreadable lines are skipped).
    explicit UserDefaults(std::string filePath);

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    void SetObject(const std::string& key, const DefaultsValue& value);
    std::optional<DefaultsValue> ValueForKey(const std::string& key) const;
    void RemoveObject(const std::string& key);
    // Writes every value to the file, replacing it whole; false (with the
    // reason) when the folder or file cannot be written, the old file kept.
    bool Synchronize(std::string* error = nullptr);

    const std::string& GetFilePath() const { return m_FilePath; }

    // The app's store: the file "Preferences.defaults" in the standard folder,
    // made on first use.
    static UserDefaults& Standard();
    // The folder the standard store lives in (the player sets the library's "Preferences").
    // Takes effect for a standard store made later; `ResetStandard` drops the
    // current one without writing it, as a process ending would.
    static void SetStandardFolder(const std::string& folder);
    static void ResetStandard();

private:
    void Load();

    std::string m_FilePath;
    mutable std::mutex m_Mutex;
    std::map<std::string, DefaultsValue> m_Values;
};
} // namespace foundation
