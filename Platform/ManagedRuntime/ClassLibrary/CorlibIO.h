#pragma once

// The file and date services of the class library that script code uses:
// folder listing by pattern (System.IO.Directory.GetFiles), UTF-8 text
// reading and writing without a byte-order mark (System.IO.File.ReadAllText,
// WriteAllText), deleting and moving files (File.Delete, File.Move), path
// joining (System.IO.Path.Combine) and the short date text, which is always
// "M/d/yyyy" whatever the locale says. Any thread.

#include <functional>
#include <string>
#include <vector>

// Names of the folder's files (no folders) that match the pattern ('*' any
// run, '?' one character, every other character itself), in listing order.
// Empty when the folder cannot be read, and for a pattern holding '/' or a
// NUL: the pattern names files of this folder only, never a path.
std::vector<std::string> corlib_directory_file_names(const std::string& folder, const std::string& pattern);
// Creates or replaces the file whole; false, with the reason, when it cannot
// be written: a file that was there keeps what it held.
bool corlib_file_write_all_text(const std::string& path, const std::string& utf8, std::string* error = nullptr);
// The whole file; a leading UTF-8 byte-order mark is dropped. False when it
// cannot be read.
bool corlib_file_read_all_text(const std::string& path, std::string* utf8);
// True when the file is gone afterwards (a missing file is no error).
bool corlib_file_delete(const std::string& path);
// Moves a file to a new name, never replacing one: false (errno set) when the
// target exists or the source cannot be moved.
bool corlib_file_move(const std::string& from, const std::string& to);
// A path text the file system would cut short: it holds a NUL.
bool corlib_path_has_nul(const std::string& path);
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
