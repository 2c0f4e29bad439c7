#pragma once

// The file and date services of the class library that script code uses:
// folder listing by pattern (System.IO.Directory.GetFiles), UTF-8 text
// writing without a byte-order mark (System.IO.File.WriteAllText), path
// joining (System.IO.Path.Combine) and the short date text, which is always
// "M/d/yyyy" whatever the locale says. Any thread.

#include <functional>
#include <string>
#include <vector>

// Names of the folder's files (no folders) that match the pattern ('*' any
// run, '?' one character, every other character itself), in listing order.
// Empty when the folder cannot be read.
std::vector<std::string> corlib_directory_file_names(const std::string& folder, const std::string& pattern);
// Creates or replaces the file; false when it cannot be written (the file is
// closed on every path).
bool corlib_file_write_all_text(const std::string& path, const std::string& utf8);
std::string corlib_path_combine(const std::string& first, const std::string& second);

struct CorlibLocalDate
{
    int year;
    int month;
    int day;
};
// The local date now; null restores the system clock (tests give their own).
void corlib_set_local_date_source(std::function<CorlibLocalDate()> source);
CorlibLocalDate corlib_local_date();
// "M/d/yyyy".
std::string corlib_short_date_text(const CorlibLocalDate& date);
