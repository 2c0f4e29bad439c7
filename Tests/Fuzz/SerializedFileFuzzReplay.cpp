// Replays every file of the given folders through the serialized-file fuzz
// target, so the seed corpus runs under ctest with any compiler.
#include "Tests/Fuzz/SerializedFileFuzzSupport.h"

#include <dirent.h>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i)
    {
        DIR* dir = opendir(argv[i]);
        if (dir == nullptr)
        {
            std::fprintf(stderr, "cannot open %s\n", argv[i]);
            return 1;
        }
        while (dirent* entry = readdir(dir))
        {
            if (entry->d_name[0] == '.')
                continue;
            std::string path = std::string(argv[i]) + "/" + entry->d_name;
            FILE* f = std::fopen(path.c_str(), "rb");
            if (f == nullptr)
                continue;
            std::vector<uint8_t> bytes;
            int c;
            while ((c = std::fgetc(f)) != EOF)
                bytes.push_back(static_cast<uint8_t>(c));
            std::fclose(f);
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
        closedir(dir);
    }
    std::printf("replayed %zu inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
