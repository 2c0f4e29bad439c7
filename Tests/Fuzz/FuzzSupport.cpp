#include "Tests/Fuzz/FuzzSupport.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/SplitAtEvery.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
// False: the entry is not passed on to the console.
bool IgnoreLog(LogType, const char*, va_list)
{
    return false;
}

std::string s_Scratch;

void RemoveScratch()
{
    if (!s_Scratch.empty())
        std::system(("rm -rf '" + s_Scratch + "'").c_str());
}
} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLA_FUZZ_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VORLA_FUZZ_LEAK_CHECKED 1
#endif

#ifdef VORLA_FUZZ_LEAK_CHECKED
// The known leaks. A managed object's monitor record is freed by the object's
// finalizer; an object alive at exit is held only from the collector's heap,
// which the leak checker does not scan.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:DravikMonitor.cpp\n";
}
#endif

bool SaveFuzzSeed(const std::string& folder, const std::string& name, const void* data, size_t size)
{
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool SaveFuzzSeeds(const std::string& folder, const std::vector<std::string>& seeds)
{
    for (size_t index = 0; index < seeds.size(); ++index)
    {
        if (!SaveFuzzSeed(folder, "seed-" + std::to_string(index), seeds[index]))
            return false;
    }
    return true;
}

bool ReadFuzzFile(const std::string& path, std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bytes.clear();
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.append(buffer, got);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

void QuietFuzzLog()
{
    if (std::getenv("VORLA_FUZZ_VERBOSE") == nullptr)
        SetLogEntryHandler(&IgnoreLog);
}

const std::string& FuzzScratchFolder()
{
    if (s_Scratch.empty())
    {
        // Memory-backed when the machine has it: readers that sync their file
        // (the user defaults) would otherwise wait on the disk for every input.
        const char* base = std::getenv("TMPDIR");
        if (base == nullptr || *base == 0)
            base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string templ = std::string(base) + "/vorla-fuzz-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr)
            std::abort();
        s_Scratch = templ;
        std::atexit(&RemoveScratch);
    }
    return s_Scratch;
}

std::vector<std::string> FuzzWords(const std::string& bytes)
{
    return SplitAtEvery(bytes, '\0');
}

std::vector<const char*> FuzzArgv(const std::vector<std::string>& words)
{
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    argv.push_back(nullptr);
    return argv;
}

void ReadEngineSwitches(int argc, const char** argv)
{
    SetupArgv(argc, argv);
    for (int i = 1; i < argc; ++i)
    {
        GetValueFromCommandLine(i, argv);
        if (argv[i][0] == '-')
        {
            HasARGV(argv[i] + 1);
            GetValuesForARGV(argv[i] + 1);
            GetFirstValueForARGV(argv[i] + 1);
        }
    }
    const char* empty[] = {"vorla-player", nullptr};
    SetupArgv(1, empty);
}
