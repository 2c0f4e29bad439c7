#pragma once
// What every fuzz harness shares. A harness defines the libFuzzer entry and the
// writer of its seed corpus; FuzzReplayMain runs both without libFuzzer, so the
// build writes the corpus and ctest replays it with any compiler.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Writes the harness's seed files into the folder, which exists; false on failure.
bool WriteFuzzSeeds(const std::string& folder);

bool SaveFuzzSeed(const std::string& folder, const std::string& name, const void* data, size_t size);
inline bool SaveFuzzSeed(const std::string& folder, const std::string& name, const std::string& bytes)
{
    return SaveFuzzSeed(folder, name, bytes.data(), bytes.size());
}
// The seeds as "seed-0", "seed-1", ...; false on the first failure.
bool SaveFuzzSeeds(const std::string& folder, const std::vector<std::string>& seeds);
// The bytes split at every NUL into command-line words (empty ones kept).
std::vector<std::string> FuzzWords(const std::string& bytes);
// The words' C strings and a null end, as main receives them.
std::vector<const char*> FuzzArgv(const std::vector<std::string>& words);
// The engine's switch reader set up with argv, every single-dash switch found
// read back, then reset to a bare command line.
void ReadEngineSwitches(int argc, const char** argv);
// A literal's bytes, NULs included.
template<size_t N>
std::string FuzzBytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}
// The whole file; false when it cannot be read.
bool ReadFuzzFile(const std::string& path, std::string& bytes);
// Drops engine log entries unless VORLA_FUZZ_VERBOSE is set: a harness feeds
// millions of bad inputs, each of which logs.
void QuietFuzzLog();
// A folder of this process's own for harnesses whose reader takes a path;
// made on first use, removed at exit.
const std::string& FuzzScratchFolder();
