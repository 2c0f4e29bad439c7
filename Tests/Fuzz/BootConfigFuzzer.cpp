// "boot.config" and the command line: the bytes up to the first NUL are the
// file's text, the NUL-separated words after it the arguments. Both go
// through the start-up table and the engine's switch reader, and every key and
// switch found is read back.
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string text = input.substr(0, split);
    std::vector<std::string> words{"vorla-player"};
    for (size_t at = split; at != std::string::npos && at < input.size();)
    {
        const size_t next = input.find('\0', at + 1);
        words.push_back(input.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
    }
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    BootConfig::Data config;
    config.InitFromString(argv.data(), argc, text.c_str());
    for (const std::string& word : words)
    {
        const char* key = word.c_str() + (word.rfind('-', 0) == 0 ? 1 : 0);
        for (size_t index = 0; config.GetValue(key, index) != nullptr; ++index)
            BootConfig::ParameterParser<bool>::Parse(config.GetValue(key, index), false);
    }
    BootConfig::ParameterData<bool>(config, "wait-for-native-debugger", false).Get();

    SetupArgv(argc, argv.data());
    for (int i = 1; i < argc; ++i)
    {
        GetValueFromCommandLine(i, argv.data());
        if (argv[i][0] == '-')
        {
            HasARGV(argv[i] + 1);
            GetValuesForARGV(argv[i] + 1);
            GetFirstValueForARGV(argv[i] + 1);
        }
    }
    const char* empty[] = {"vorla-player", nullptr};
    SetupArgv(1, empty);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    const std::string seeds[] = {
        FuzzBytes("wait-for-native-debugger=0\n"),
        FuzzBytes("gfx-enable-gfx-jobs=1\nwait-for-native-debugger = yes\r\nkey=one\nkey=two\n\n=novalue\nbare\n"),
        FuzzBytes("a=b\0-batchmode\0-stackTraceLogType\0Full\0-force-gfx-direct"),
        FuzzBytes("\0-systemallocator\0-logFile\0-\0-5\0--frames\0" "5\0-no-extensions"),
    };
    int index = 0;
    for (const std::string& seed : seeds)
    {
        if (!SaveFuzzSeed(folder, "seed-" + std::to_string(index++), seed))
            return false;
    }
    return true;
}
