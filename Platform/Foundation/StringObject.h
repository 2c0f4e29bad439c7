#pragma once
// The platform's string object: an immutable run of UTF-16 code units. Like
// the real one it can hold unpaired surrogates, and such a string has no
// UTF-8 form.

#include <cstddef>
#include <optional>
#include <string>

namespace foundation
{
class String
{
public:
    String() = default;
    explicit String(std::u16string units) : m_Units(std::move(units)) {}

    // Nothing when the bytes are not valid UTF-8 (bad lead or continuation
    // bytes, truncated or overlong sequences, surrogates, beyond U+10FFFF).
    static std::optional<String> FromUTF8(const char* bytes, size_t length);
    // Nothing when the text holds an unpaired surrogate.
    std::optional<std::string> UTF8() const;

    const std::u16string& Units() const { return m_Units; }
    size_t Length() const { return m_Units.size(); }
    bool operator==(const String& other) const = default;

private:
    std::u16string m_Units;
};
} // namespace foundation
