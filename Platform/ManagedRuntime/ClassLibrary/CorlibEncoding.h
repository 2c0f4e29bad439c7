#pragma once

// System.Text.Encoding with its UTF-8 and ASCII forms. The conversions are
// plain functions on UTF-16 and bytes for native callers. Any thread.

#include <cstddef>
#include <cstdint>
#include <string>

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD (EF BF BD).
std::string corlib_encoding_utf8_bytes(const char16_t* chars, size_t length);
// UTF-8 to UTF-16; each maximal ill-formed subsequence becomes one U+FFFD.
std::u16string corlib_encoding_utf8_chars(const uint8_t* bytes, size_t length);
// UTF-16 to ASCII; every character above U+007F (a surrogate pair counts as one) becomes '?'.
std::string corlib_encoding_ascii_bytes(const char16_t* chars, size_t length);
// ASCII to UTF-16; every byte above 0x7F becomes '?'.
std::u16string corlib_encoding_ascii_chars(const uint8_t* bytes, size_t length);
