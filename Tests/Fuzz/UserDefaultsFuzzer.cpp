// The user-defaults file: the bytes read as a store's file and each line's
// value read back as the preferences read it; then written, read and written
// again, which must give the same file (nothing lost by a round trip).
#include "Platform/Foundation/UserDefaults.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>

namespace
{
const char kName[] = "Preferences.defaults";

// Loads the file into a new store, has that store synchronize and returns the bytes then on disk.
// Because nothing is kept between calls, a second call has to parse what the first one left in the
// file.
std::string Rewrite(const std::string& path)
{
    foundation::UserDefaults store(path);
    std::string written;
    if (!store.Synchronize() || !ReadFuzzFile(path, written))
        std::abort();
    return written;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzScratchFolder() + "/" + kName;
    if (!SaveFuzzSeed(FuzzScratchFolder(), kName, data, size))
        std::abort();
    const std::string contents(reinterpret_cast<const char*>(data), size);
    {
        // The block ends this store's life before Rewrite opens the same path with stores of its
        // own.
        const foundation::UserDefaults store(path);
        for (size_t at = 0; at < contents.size();)
        {
            size_t end = contents.find('\n', at);
            if (end == std::string::npos)
                end = contents.size();
            // The key starts two characters in, after the kind and its tab. In "c\tflag\t1" the
            // search starts at 2 and finds the tab at 6, so the key is the 4 characters "flag". A
            // line too short or without a second tab finds a tab past its end, or none, and is
            // skipped.
            const size_t tab = contents.find('\t', at + 2);
            if (tab < end)
            {
                if (std::optional<foundation::DefaultsValue> value = store.ValueForKey(contents.substr(at + 2, tab - at - 2)))
                    value->IntValue();
            }
            at = end + 1;
        }
    }
    // The input need not be in the form the store writes, so the first rewrite is compared with
    // the second, not with the input.
    const std::string once = Rewrite(path);
    if (Rewrite(path) != once)
        std::abort();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    return SaveFuzzSeed(folder, "seed-every-kind",
                        FuzzBytes("@\tvorla.cloud_userid\tabc\\tdef\\\\\n"
                                  "i\tVorlaGraphicsQuality\t3\n"
                                  "c\tflag\t1\n"
                                  "q\tbig\t-9223372036854775808\n"
                                  "Q\tunsigned\t18446744073709551615\n"
                                  "d\treal\t2.5\n"
                                  "f\tsingle\t0.10000000149011612\n"
                                  "@\tkey\\nwith\\rbreaks\t\n"
                                  "x\tunknown\t1\n"
                                  "broken line\n")) &&
           SaveFuzzSeed(folder, "seed-large-real", FuzzBytes("d\thuge\t1e300\nf\tnan\tnan\n"));
}
