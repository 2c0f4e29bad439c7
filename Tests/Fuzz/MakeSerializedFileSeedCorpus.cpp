// Writes the seed corpus of the serialized-file fuzzer with the Tools writer:
// files with and without type trees, in both byte orders, and a few cut short.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Tests/Fuzz/SerializedFileFuzzSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestClasses.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdio>
#include <string>

namespace
{
// Builds three linked assets and writes them in four variants, with or without type trees and in
// either byte order. Each variant is saved whole and cut, which makes eight files. The target
// folder must exist, since opening a file does not create it, and a failed write ends the program
// with a nonzero result.
bool Save(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose comes first in the test so the file is closed even after a short write, and a failure
    // to flush counts too.
    return std::fclose(f) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 1;
    InitializeSerializedFileFuzzing();
    const std::string dir = argv[1];
    SerializeTestAsset* assets[3];
    for (int i = 0; i < 3; ++i)
    {
        assets[i] = static_cast<SerializeTestAsset*>(
            Object::Produce(TypeOf<SerializeTestAsset>(), TypeOf<SerializeTestAsset>(), 0, kMemTempAlloc, kCreateObjectDefault));
        assets[i]->SetName(i == 0 ? "first" : "another asset");
        assets[i]->m_Value = 10 * i;
        assets[i]->m_Scale = 0.5f * i;
        for (int s = 0; s < i + 1; ++s)
            assets[i]->m_Samples.push_back(static_cast<float>(s));
        assets[i]->m_Flag = i == 1;
    }
    // The assets are added under ids 1 to 3, so this makes object 1 refer forward to object 3.
    assets[0]->m_Other = assets[2];
    int written = 0;
    for (int trees = 0; trees < 2; ++trees)
    {
        for (int big = 0; big < 2; ++big)
        {
            SerializedFileWriter writer(trees != 0, big != 0);
            for (int i = 0; i < 3; ++i)
                writer.AddObject(*assets[i], i + 1);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            if (!writer.WriteToMemory(bytes))
                return 1;
            const std::string name = dir + "/seed-" + (trees ? "trees" : "plain") + (big ? "-big" : "-little");
            // The cut copy keeps the first two thirds: 200 bytes of a 300-byte file.
            if (!Save(name, bytes.data(), bytes.size()) || !Save(name + "-cut", bytes.data(), bytes.size() * 2 / 3))
                return 1;
            written += 2;
        }
    }
    for (SerializeTestAsset* asset : assets)
        DestroySingleObject(asset);
    std::printf("wrote %d seed files\n", written);
    return 0;
}
