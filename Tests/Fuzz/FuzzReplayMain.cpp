// Runs a harness without libFuzzer: "--seeds FOLDER" writes its seed corpus;
// otherwise every file named, and every file of every folder named, goes
// through the harness once, in name order.
#include "Tests/Fuzz/FuzzSupport.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The exit status is 0 only if the seeds were written or at least one input ran, so a call with no
// arguments or with an empty folder fails.
int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--seeds") == 0)
    {
        // The result is ignored because the folder may already exist.
        mkdir(argv[2], 0755);
        return WriteFuzzSeeds(argv[2]) ? 0 : 1;
    }
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i)
    {
        struct stat info;
        if (stat(argv[i], &info) != 0)
        {
            std::fprintf(stderr, "cannot open %s\n", argv[i]);
            return 1;
        }
        if (!S_ISDIR(info.st_mode))
        {
            paths.push_back(argv[i]);
            continue;
        }
        DIR* dir = opendir(argv[i]);
        if (dir == nullptr)
            return 1;
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir))
        {
            // Skips "." and ".." along with hidden files. Folders are not descended into: a nested
            // one is listed like a file, and reading it then fails the run.
            if (entry->d_name[0] != '.')
                names.push_back(std::string(argv[i]) + "/" + entry->d_name);
        }
        closedir(dir);
        // readdir gives no fixed order, so sorting makes runs repeatable. Each folder is sorted on
        // its own, and the arguments keep their given order.
        std::sort(names.begin(), names.end());
        paths.insert(paths.end(), names.begin(), names.end());
    }
    size_t replayed = 0;
    for (const std::string& path : paths)
    {
        std::string bytes;
        if (!ReadFuzzFile(path, bytes))
        {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
    }
    std::printf("replayed %zu inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
