#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Tests never touch the user's folders: HOME points at a fresh temporary
// directory for the whole run, removed again when the run ends (ctest starts
// one process per test, so thousands of them would pile up otherwise).
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const char* base = std::getenv("VORLA_TEST_TMP");
    std::string root = (base && *base) ? base : "/tmp";
    std::error_code error;
    std::filesystem::create_directories(root, error);
    std::string templ = root + "/home-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr)
        return 1;
    setenv("HOME", templ.c_str(), 1);
    setenv("XDG_DATA_HOME", (templ + "/.local/share").c_str(), 1);
    // Temporary files and the sound server's runtime folder (made by the
    // audio back end's client library in every process that opens it) go
    // inside too: before, each run left a /tmp/pulse-* folder behind.
    for (const char* sub : {"/tmp", "/run"})
    {
        const std::string folder = templ + sub;
        std::filesystem::create_directories(folder, error);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    setenv("TMPDIR", (templ + "/tmp").c_str(), 1);
    setenv("TEST_TMPDIR", (templ + "/tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (templ + "/run").c_str(), 1);
    // numpy's AVX-512 paths of power, log2 and the like differ from the C
    // library's in the last bit, so float32 references would depend on the
    // machine; without them numpy calls the C library as our code does.
    // Only features the machine has may be named: numpy warns into the
    // output of the reference scripts about any other.
    std::string avx512;
    const auto add = [&avx512](bool has, const char* name) {
        if (has)
            avx512 += avx512.empty() ? name : std::string(" ") + name;
    };
    const bool skx = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512bw") &&
                     __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    const bool clx = skx && __builtin_cpu_supports("avx512vnni");
    const bool cnl = skx && __builtin_cpu_supports("avx512ifma") && __builtin_cpu_supports("avx512vbmi");
    add(__builtin_cpu_supports("avx512f"), "AVX512F");
    add(__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd"), "AVX512CD");
    add(skx, "AVX512_SKX");
    add(clx, "AVX512_CLX");
    add(cnl, "AVX512_CNL");
    add(clx && cnl && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512bitalg") &&
            __builtin_cpu_supports("avx512vpopcntdq"),
        "AVX512_ICL");
    if (!avx512.empty())
        setenv("NPY_DISABLE_CPU_FEATURES", avx512.c_str(), 0);
    const int result = RUN_ALL_TESTS();
    // A failing run keeps its folder for a look at what it left.
    if (result == 0 && std::getenv("VORLA_KEEP_TEST_HOME") == nullptr)
        std::filesystem::remove_all(templ, error);
    return result;
}
