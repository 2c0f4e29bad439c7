// The touches file: the bytes parsed as its records, which come back in
// frame order with every field in range or as one error line.
#include "Platform/UIKit/TouchesFile.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>

// Parses the whole input as one touches file and, when that succeeds, aborts if any record has a
// lower frame than the one before it. Rejected input simply ends the call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uikit::TouchesFileRecord> records;
    std::string error;
    if (!uikit::ParseTouchesFile(std::string(reinterpret_cast<const char*>(data), size), records, error))
        return 0;
    // Starting at 1 lets empty and single-record results pass. Equal frames are allowed, as two
    // records can share frame 2.
    for (size_t i = 1; i < records.size(); ++i)
    {
        if (records[i].frame < records[i - 1].frame)
            std::abort();
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // Frame 8 stands after frame 12 here, so file order alone would not satisfy the check. The
    // second seed is written only if the first was saved.
    return SaveFuzzSeed(folder, "seed-every-record",
                        FuzzBytes("# FRAME FINGER PHASE X Y [TAPS]\n"
                                  "1 0 began 100 200\n"
                                  "2 0 moved 110 200\n"
                                  "2 0 ended 110 200\n"
                                  "3 1 began 50 50 2\n"
                                  "4 1 stationary 50.5 50.25\n"
                                  "9 1 lost\n"
                                  "\n"
                                  "10 text Hello world\n"
                                  "11 done\n"
                                  "12 cancel\n"
                                  "8 2 cancelled 0 812\n")) &&
           SaveFuzzSeed(folder, "seed-bad-line", FuzzBytes("1 0 began 100\n"));
}
