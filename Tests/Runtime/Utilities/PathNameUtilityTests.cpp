/*
 * Fixes the edge cases of the path helpers with tables of inputs and results: joining, splitting
 * off extensions and components, separator conversion and prefix skipping. Most cases turn on
 * slashes that are doubled, leading or trailing, and on empty strings, where a small change in a
 * helper would go unnoticed by its callers.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

#include <string>

TEST(PathNameUtility, AppendPathName)
{
    struct Case { const char* a; const char* b; const char* expected; };
    const Case cases[] = {
        {"a/", "/b", "a/b"},
        {"a", "b", "a/b"},
        {"", "b", "b"},
        {"a", "", "a"},
        {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},
        {"a//", "/b", "a//b"}, // only one slash is dropped
        {"/", "/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, AppendPathName(c.a, c.b)) << c.a << " + " << c.b;

    EXPECT_EQ("file.txt", AppendPathNameExtension("file", "txt"));
    // An empty extension adds no dot.
    EXPECT_EQ("file", AppendPathNameExtension("file", ""));
}

TEST(PathNameUtility, Extensions)
{
    struct Case { const char* path; const char* extension; const char* withoutExtension; };
    const Case cases[] = {
        {"dir.old/file", "", "dir.old/file"},
        {"dir/file.tar.gz", "gz", "dir/file.tar"},
        {"file.", "", "file"},
        {".hidden", "hidden", ""},
        {"noext", "", "noext"},
        {"a/b.c/", "", "a/b.c/"},
    };
    for (const Case& c : cases)
    {
        // A dot counts only after the last slash, so "dir.old/file" has no extension. A trailing
        // dot gives an empty extension but is still removed with it.
        EXPECT_EQ(c.extension, GetPathNameExtension(c.path)) << c.path;
        EXPECT_EQ(c.withoutExtension, DeletePathNameExtension(c.path)) << c.path;
    }
}

TEST(PathNameUtility, Components)
{
    EXPECT_EQ("c", GetLastPathNameComponent("a/b/c"));
    // A trailing slash means that the last component is empty.
    EXPECT_EQ("", GetLastPathNameComponent("a/b/"));
    EXPECT_EQ("abc", GetLastPathNameComponent("abc"));

    struct Case { const char* path; const char* expected; };
    const Case cases[] = {
        {"a/b/c", "a/b"},
        {"a/b/", "a"},
        {"/a", "/"},
        {"a", ""},
        {"", ""},
        {"///", ""},
        {"a//b", "a"},
        {"/a/b//", "/a"},
    };
    for (const Case& c : cases)
    {
        // Slashes at the end are skipped before the component is removed, so "a/b/" gives "a",
        // while the root in "/a" is kept. Both functions must agree on forward-slash paths.
        EXPECT_EQ(c.expected, DeleteLastPathNameComponent(c.path)) << c.path;
        EXPECT_EQ(c.expected, DeleteLastPathNameComponentWithAnySlash(c.path)) << c.path;
    }
}

TEST(PathNameUtility, StandardizeAndSeparators)
{
    // Only a single leading slash followed by more text is dropped; a double slash and a lone "/"
    // stay.
    EXPECT_EQ("abc", StandardizePathName("/abc"));
    EXPECT_EQ("//abc", StandardizePathName("//abc"));
    EXPECT_EQ("/", StandardizePathName("/"));
    EXPECT_EQ("a/", StandardizePathName("a/"));

    const char text[] = "a//b/";
    std::vector<core::string> parts = FindSeparatedPathComponents(text, sizeof(text) - 1, '/');
    // Empty components, from the double and the trailing slash, are left out.
    ASSERT_EQ(2u, parts.size());
    EXPECT_EQ("a", parts[0]);
    EXPECT_EQ("b", parts[1]);
    // The length bounds the scan, not the terminator.
    parts = FindSeparatedPathComponents("x/yz/w", 4, '/');
    ASSERT_EQ(2u, parts.size());
    EXPECT_EQ("yz", parts[1]);

    char path[] = "C:\\a\\b/c";
    ConvertSeparatorsToVorla(path);
    EXPECT_STREQ("C:/a/b/c", path);
    core::string unchanged("a\\b");
    ConvertSeparatorsToPlatform(unchanged);
    // Backslashes are left alone in this direction, whereas ConvertSeparatorsToVorla turns them
    // into slashes.
    EXPECT_EQ("a\\b", unchanged);
}

TEST(PathNameUtility, ReplaceDirectoryInPath)
{
    EXPECT_EQ("/new/x.txt", ReplaceDirectoryInPath("C:\\old\\x.txt", "C:\\old", "/new"));
    // The prefix is cut by length only.
    EXPECT_EQ("dst/b/c", ReplaceDirectoryInPath("xyz/b/c", "abc", "dst"));
    // A prefix longer than the path uses up the whole path, leaving just the new directory with no
    // slash added.
    EXPECT_EQ("dst", ReplaceDirectoryInPath("ab", "abcdef", "dst"));
}

TEST(PathNameUtility, SkipPathPrefix)
{
    const char* path = "Assets//Sub/file";
    EXPECT_STREQ("Sub/file", SkipPathPrefix(path, "Assets", 6, true));
    // Compares pointers: without a match the original pointer comes back. The last argument, true
    // here, limits the match to the start of the path.
    EXPECT_EQ(path, SkipPathPrefix(path, "Sub", 3, true));
    // With false, a later component can match too, and the result starts after it.
    EXPECT_STREQ("file", SkipPathPrefix(path, "Sub", 3, false));
    EXPECT_STREQ("Assets//Sub/file", SkipPathPrefix(path, "None", 4, false));
    // Leading slashes are skipped in this mode even when nothing matches.
    EXPECT_STREQ("x", SkipPathPrefix("//x", "None", 4, false));
    // Matching is case-sensitive.
    EXPECT_EQ(path, SkipPathPrefix(path, "assets", 6, true));
}
