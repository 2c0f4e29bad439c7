#pragma once
// XML property lists: the values a bundle's Info.plist or a provisioning
// profile holds. Parsing answers nothing for text that is not one complete,
// well-formed list.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace foundation
{
struct PropertyListValue
{
    enum Kind
    {
        kString,
        kInteger,
        kReal,
        kBoolean,
        kDate,
        kData,
        kArray,
        kDictionary,
    };

    // Out of line: the members hold this type while it is still incomplete.
    PropertyListValue();
    PropertyListValue(const PropertyListValue& other);
    PropertyListValue(PropertyListValue&& other) noexcept;
    PropertyListValue& operator=(const PropertyListValue& other);
    PropertyListValue& operator=(PropertyListValue&& other) noexcept;
    ~PropertyListValue();

    Kind kind = kString;
    // Strings, dates and the (still encoded) data text.
    std::string text;
    int64_t integer = 0;
    double real = 0.0;
    bool boolean = false;
    std::vector<PropertyListValue> items;
    std::vector<std::pair<std::string, PropertyListValue>> entries;

    // A dictionary's value for the key, or null.
    const PropertyListValue* Find(const std::string& key) const;
    // A dictionary's entry for the key replaced, or added at the end.
    void Set(const std::string& key, PropertyListValue value);
    // True only for a boolean true.
    bool IsTrue() const { return kind == kBoolean && boolean; }
};

std::optional<PropertyListValue> ParsePropertyList(const std::string& xml);
// The whole file; nothing when it cannot be read or parsed.
std::optional<PropertyListValue> ReadPropertyListFile(const std::string& path);
} // namespace foundation
