// The player's command line: the NUL-separated words are its arguments. The
// check must launch, print the options or refuse naming a word; a launched
// line's values are read as the player reads them (--frames, --meters,
// --touches, --screenshot, --screenshot-every, --resident-memory-at) and its
// words go through the engine's switch reader.
#include "Classes/PlayerCommandLine.h"
#include "Classes/UI/ScreenshotCapture.h"
#include "Platform/UIKit/EventSource.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Turns the input into an argument list behind a fixed program name and lets the verdict of
// CheckPlayerCommandLine choose what is verified. A refusal or a help request ends the run after
// one check on its text. A launch goes on to the option readers, whose results must keep to their
// ranges and order. The readers all get the same argc and argv, so words has to outlive them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words{"vorla-player"};
    for (std::string& word : FuzzWords(input))
        words.push_back(std::move(word));
    // Built once the list is complete: adding to words later could move its strings and leave
    // pointers to them dangling.
    std::vector<const char*> argv = FuzzArgv(words);
    const int argc = static_cast<int>(words.size());

    using namespace playercommandline;
    const Check check = CheckPlayerCommandLine(argc, argv.data());
    if (check.verdict == Verdict::kRefused)
    {
        bool named = false;
        // The message must quote in full some word that starts with two dashes; for "--framez 5",
        // quoting just the 5 fails. Testing the first character before the second keeps empty
        // words from being read past their end.
        for (int i = 1; i < argc && !named; ++i)
            named = argv[i][0] == '-' && argv[i][1] == '-' && check.message.find(argv[i]) != std::string::npos;
        if (!named)
            std::abort();
        return 0;
    }
    if (check.verdict == Verdict::kHelp)
    {
        if (PlayerOptionsHelp(argv[0]).find("--meters FILE") == std::string::npos)
            std::abort();
        return 0;
    }
    // Launched: every option given with a value has one, and none is an option.
    for (int i = 1; i < argc; ++i)
    {
        for (int o = 0; o < kPlayerOptionCount; ++o)
        {
            // Options without a value text take no argument, so there is nothing to look up for
            // them.
            if (kPlayerOptions[o].value == nullptr || std::strcmp(argv[i], kPlayerOptions[o].name) != 0)
                continue;
            const char* value = OptionValue(argc, argv.data(), kPlayerOptions[o].name);
            // A single dash is a legal value, as in "--device-name -": its second character is the
            // terminator, so just a leading double dash counts as an option.
            if (value == nullptr || (value[0] == '-' && value[1] == '-'))
                std::abort();
        }
    }
    if (const char* frames = OptionValue(argc, argv.data(), "--frames"))
        (void)std::strtoll(frames, nullptr, 10);
    // OptionValue gives null when the option is absent, and that null is passed straight on here
    // and to the interval parser below.
    const std::vector<uint64_t> memoryFrames = ParseFrameList(OptionValue(argc, argv.data(), "--resident-memory-at"));
    for (size_t i = 1; i < memoryFrames.size(); ++i)
    {
        // The list must come back ascending whatever order was typed, so 300,100 may not stay as
        // it is. Equal neighbours pass.
        if (memoryFrames[i] < memoryFrames[i - 1])
            std::abort();
    }
    int interval = 0;
    std::string error;
    // The range matters just for an accepted interval: 60 passes, while a 0 must be refused by the
    // parser.
    if (ParseScreenshotInterval(OptionValue(argc, argv.data(), "--screenshot-every"), interval, error) && (interval < 1 || interval > 1000000))
        std::abort();
    const uikit::EventSourceOptions events = uikit::EventSourceOptionsFromArguments(argc, argv.data());
    (void)events;
    (void)OptionValue(argc, argv.data(), "--meters");
    (void)OptionValue(argc, argv.data(), "--screenshot");

    ReadEngineSwitches(argc, argv.data());
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // Literals are broken after \0 where a digit follows, because an octal escape takes up to
    // three digits: "\0600" would be the character 060 and a 0, not a NUL and 600.
    return SaveFuzzSeeds(folder, {
        FuzzBytes("--headless\0--frames\0" "600\0--meters\0Data/Meters/two-meters.txt\0--touches\0t.txt\0"
                  "--screenshot\0/tmp/f\0--screenshot-every\0" "60"),
        FuzzBytes("--help"),
        FuzzBytes("--framez\0" "5"),
        FuzzBytes("--headless\0--meters"),
        FuzzBytes("--screenshot\0--screenshot-every\0" "0"),
        FuzzBytes("-batchmode\0-stackTraceLogType\0Full\0--resident-memory-at\0" "300,100,,x\0-force-gfx-mt\0--window"),
        FuzzBytes("--device-model\0iPhone\0--system-version\0" "16\0--device-name\0-\0--bundle\0.\0--\0"),
    });
}
