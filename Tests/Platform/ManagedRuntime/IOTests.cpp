#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibIO.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Tests/Support/TempFolder.h"

#include <clocale>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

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
} // namespace
