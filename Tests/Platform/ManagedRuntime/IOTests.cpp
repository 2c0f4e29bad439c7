#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibIO.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <algorithm>
#include <clocale>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using IOTests = DravikTest;

void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

DravikObject* Invoke(const char* klass, const char* method, std::vector<void*> arguments, DravikObject** exception)
{
    DravikMethod* m = dravik_class_get_method_from_name(CorlibClass("System.IO", klass), method, static_cast<int>(arguments.size()));
    EXPECT_NE(m, nullptr) << klass << "." << method;
    *exception = nullptr;
    return dravik_runtime_invoke(m, nullptr, arguments.data(), exception);
}

TEST(CorlibIO, FolderListingByPattern)
{
    const std::string folder = MakeTestFolder("listing");
    for (const char* name : {"54321-000-2637.txt", "54321-001-2637.txt", "_54321-000-2637.txt", "54321-000-2637.txt.bak", "a.txt"})
        Touch(folder + "/" + name);
    mkdir((folder + "/54321-002-dir.txt").c_str(), 0755);
    struct Case
    {
        const char* pattern;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {"54321-000-*.txt", {"54321-000-2637.txt"}},
        {"*54321-000*", {"54321-000-2637.txt", "_54321-000-2637.txt", "54321-000-2637.txt.bak"}},
        {"?.txt", {"a.txt"}},
        {"*", {"54321-000-2637.txt", "54321-001-2637.txt", "_54321-000-2637.txt", "54321-000-2637.txt.bak", "a.txt"}},
        {"**-00?-*.txt", {"54321-000-2637.txt", "54321-001-2637.txt", "_54321-000-2637.txt"}},
        {"b*", {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::string> found = corlib_directory_file_names(folder, c.pattern);
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), c.names) << c.pattern;
    }
    EXPECT_TRUE(corlib_directory_file_names(folder + "/missing", "*").empty());
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Python makes the files and lists the folder; the listing keeps its order
// (nothing sorted) and matches names only, never a path.
TEST(CorlibIO, ListingKeepsTheFolderOrderOfPython)
{
    const std::string folder = MakeTestFolder("listdir");
    const char* patterns[] = {"*", "*-0*", "?5*.txt", "*\xC3\xA9*", "*[1]*"};
    std::string script = "import os,re,sys\n"
                         "d=sys.argv[1]\n"
                         "for i in range(60): open(os.path.join(d,'%05d-%03d-261218.txt'%(i*7919%100000,i%7)),'w').write('x')\n"
                         "for n in ['_54321-000-261218.txt','Hall 2 \u00e9.txt','a[1].txt','x?y']: open(os.path.join(d,n),'w').write('x')\n"
                         "os.mkdir(os.path.join(d,'sub-0.txt'))\n"
                         "def rx(p): return re.compile(''.join('.*' if c=='*' else '.' if c=='?' else re.escape(c) for c in p),re.S)\n"
                         "for p in sys.argv[2:]:\n"
                         "  r=rx(p)\n"
                         "  print('\\t'.join(n for n in os.listdir(d) if os.path.isfile(os.path.join(d,n)) and r.fullmatch(n)))\n";
    std::string command = "python3 -c \"" + script + "\" '" + folder + "'";
    for (const char* pattern : patterns)
        command += std::string(" '") + pattern + "'";
    const std::vector<std::string> expected = Lines(RunCommand(command));
    ASSERT_EQ(expected.size(), std::size(patterns));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        std::string ours;
        for (const std::string& name : corlib_directory_file_names(folder, patterns[i]))
            ours += (ours.empty() ? "" : "\t") + name;
        EXPECT_EQ(ours, expected[i]) << patterns[i];
    }
    EXPECT_GT(std::count(expected[0].begin(), expected[0].end(), '\t'), 60);
    // A search text holding a path lists nothing, not even files it would name.
    mkdir((folder + "/sub").c_str(), 0755);
    Touch(folder + "/sub/inner.txt");
    for (const std::string& pattern : {std::string("sub/*"), std::string("*/*"), std::string("../*"), std::string("*\0x", 3)})
        EXPECT_TRUE(corlib_directory_file_names(folder, pattern).empty()) << pattern;
}

TEST(CorlibIO, ShortDateIsMonthDayYearWhateverTheLocale)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(corlib_short_date_text({2026, 3, 7}), "3/7/2026");
    EXPECT_EQ(corlib_short_date_text({2026, 12, 25}), "12/25/2026");
    std::setlocale(LC_ALL, "C");
    corlib_set_local_date_source([] { return CorlibLocalDate{2031, 1, 2}; });
    EXPECT_EQ(corlib_short_date_text(corlib_local_date()), "1/2/2031");
    corlib_set_local_date_source(nullptr);
    EXPECT_GE(corlib_local_date().year, 2024);
}

TEST_F(IOTests, ManagedFilesDirectoryAndPath)
{
    const std::string folder = MakeTestFolder("managed-io");
    DravikObject* exception = nullptr;
    DravikObject* path = Invoke("Path", "Combine", {dravik_string_new(folder.c_str()), dravik_string_new("r.txt")}, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Utf8(path), folder + "/r.txt");
    Invoke("File", "WriteAllText", {path, dravik_string_new("Temp\xC3\xA9 <b>")}, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Read(folder + "/r.txt"), "Temp\xC3\xA9 <b>");   // UTF-8, no byte-order mark
    DravikArray* files = reinterpret_cast<DravikArray*>(
        Invoke("Directory", "GetFiles", {dravik_string_new(folder.c_str()), dravik_string_new("*.txt")}, &exception));
    ASSERT_EQ(exception, nullptr);
    ASSERT_EQ(dravik_array_length(files), 1u);
    EXPECT_EQ(Utf8(dravik_array_get_ref(files, 0)), folder + "/r.txt");
    Invoke("File", "WriteAllText", {dravik_string_new((folder + "/no/such/r.txt").c_str()), dravik_string_new("x")}, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(dravik_class_get_full_name(dravik_object_get_class(exception)), "System.IO.IOException");
}

DravikString* Utf16(const std::u16string& text)
{
    return dravik_string_new_utf16(text.data(), text.size());
}

std::string ExceptionName(DravikObject* exception)
{
    return exception == nullptr ? "" : dravik_class_get_full_name(dravik_object_get_class(exception));
}

TEST_F(IOTests, ManagedReadOfFilesWrittenByPython)
{
    const std::string folder = MakeTestFolder("managed-read");
    // A byte-order mark is dropped, every other byte kept; a broken sequence reads as U+FFFD.
    RunCommand("python3 -c \"import sys; d=sys.argv[1]; "
               "open(d+'/bom.txt','wb').write(b'\\xef\\xbb\\xbf' + 'Temp \u00e9,<b>A\\r\\n\U0001F600'.encode('utf-8')); "
               "open(d+'/bad.txt','wb').write(b'a\\xffb\\x00c')\" '" + folder + "'");
    struct Case
    {
        const char* name;
        std::u16string text;
    };
    const Case cases[] = {
        {"bom.txt", u"Temp \u00e9,<b>A\r\n\U0001F600"},
        {"bad.txt", std::u16string(u"a\uFFFDb\0c", 5)},
    };
    for (const Case& c : cases)
    {
        DravikObject* exception = nullptr;
        DravikObject* text = Invoke("File", "ReadAllText", {dravik_string_new((folder + "/" + c.name).c_str())}, &exception);
        ASSERT_EQ(exception, nullptr) << c.name;
        DravikString* s = reinterpret_cast<DravikString*>(text);
        EXPECT_EQ(std::u16string(dravik_string_chars(s), dravik_string_length(s)), c.text) << c.name;
    }
    DravikObject* exception = nullptr;
    Invoke("File", "ReadAllText", {dravik_string_new((folder + "/missing.txt").c_str())}, &exception);
    EXPECT_EQ(ExceptionName(exception), "System.IO.IOException");
}

TEST_F(IOTests, ManagedMoveNeverReplacesAndDeleteIgnoresMissingFiles)
{
    const std::string folder = MakeTestFolder("managed-move");
    std::ofstream(folder + "/a.txt") << "A";
    std::ofstream(folder + "/b.txt") << "B";
    DravikObject* exception = nullptr;
    auto path = [&](const char* name) { return dravik_string_new((folder + "/" + name).c_str()); };

    // An existing target stops the move: both files keep their contents.
    Invoke("File", "Move", {path("a.txt"), path("b.txt")}, &exception);
    EXPECT_EQ(ExceptionName(exception), "System.IO.IOException");
    EXPECT_EQ(Read(folder + "/a.txt"), "A");
    EXPECT_EQ(Read(folder + "/b.txt"), "B");
    // A NUL in either name is refused before the file system sees a shorter name.
    const std::u16string base(folder.begin(), folder.end());
    Invoke("File", "Move", {path("a.txt"), Utf16(base + std::u16string(u"/c\0.txt", 7))}, &exception);
    EXPECT_EQ(ExceptionName(exception), "System.ArgumentException");
    Invoke("File", "Move", {Utf16(base + std::u16string(u"/a.txt\0x", 8)), path("c")}, &exception);
    EXPECT_EQ(ExceptionName(exception), "System.ArgumentException");
    EXPECT_FALSE(Exists(folder + "/c"));
    EXPECT_TRUE(Exists(folder + "/a.txt"));
    // A free target takes the file; a missing source raises.
    Invoke("File", "Move", {path("a.txt"), path("Hall 2.txt")}, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(Exists(folder + "/a.txt"));
    EXPECT_EQ(Read(folder + "/Hall 2.txt"), "A");
    Invoke("File", "Move", {path("a.txt"), path("d.txt")}, &exception);
    EXPECT_EQ(ExceptionName(exception), "System.IO.IOException");

    Invoke("File", "Delete", {path("b.txt")}, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(Exists(folder + "/b.txt"));
    Invoke("File", "Delete", {path("b.txt")}, &exception);
    EXPECT_EQ(exception, nullptr);
    Invoke("File", "Delete", {Utf16(base + std::u16string(u"/Hall 2.txt\0", 12))}, &exception);
    EXPECT_EQ(ExceptionName(exception), "System.ArgumentException");
    EXPECT_TRUE(Exists(folder + "/Hall 2.txt"));
    mkdir((folder + "/dir").c_str(), 0755);
    Invoke("File", "Delete", {path("dir")}, &exception);
    EXPECT_EQ(ExceptionName(exception), "System.IO.IOException");
}
} // namespace
