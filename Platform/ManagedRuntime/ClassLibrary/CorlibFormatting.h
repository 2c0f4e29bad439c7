#pragma once

// Composite and numeric formatting of the class library (invariant culture).

#include <cstdint>
#include <string>

struct DravikObject;
struct DravikString;

// "{index[,alignment][:format]}" items with "{{" and "}}" escapes. A malformed
// format raises System.FormatException; a null format System.ArgumentNullException.
DravikString* dravik_string_format(DravikString* format, DravikObject* const* args, int32_t count);

// One argument as a format item shows it: numbers through their format
// string, other objects through ToString(format) when they have one, else ToString().
std::u16string corlib_format_value(DravikObject* value, const std::u16string& format);
// Numeric format strings ("D4", "F2", "N0", "X8", "E3", "P1", "G", "R", "0.00", "#,##0").
// Raises System.FormatException for an unknown specifier.
std::string corlib_format_integer(int64_t value, bool isUnsigned, int32_t bits, const std::string& format);
std::string corlib_format_floating(double value, bool isSingle, const std::string& format);
