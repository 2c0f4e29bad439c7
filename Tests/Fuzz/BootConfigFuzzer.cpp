// "boot.config" and the command line: the bytes up to the first NUL are the
// file's text, the NUL-separated words after it the arguments. Both go
// through the start-up table and the engine's switch reader, and every key and
// switch found is read back.
#include "Runtime/Misc/BootConfig.h"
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
    if (split != std::string::npos)
    {
        for (std::string& word : FuzzWords(input.substr(split + 1)))
            words.push_back(std::move(word));
    }
    std::vector<const char*> argv = FuzzArgv(words);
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

    ReadEngineSwitches(argc, argv.data());
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeeds(folder, {
        FuzzBytes("wait-for-native-debugger=0\n"),
        FuzzBytes("gfx-enable-gfx-jobs=1\nwait-for-native-debugger = yes\r\nkey=one\nkey=two\n\n=novalue\nbare\n"),
        FuzzBytes("a=b\0-batchmode\0-stackTraceLogType\0Full\0-force-gfx-direct"),
        FuzzBytes("\0-systemallocator\0-logFile\0-\0-5\0--frames\0" "5\0-no-extensions"),
    });
}
