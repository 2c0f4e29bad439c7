#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

// Tests never touch the user's folders: HOME points at a fresh temporary
// directory for the whole run.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const char* base = std::getenv("VORLA_TEST_TMP");
    std::string root = (base && *base) ? base : "/tmp";
    std::string cmd = "mkdir -p '" + root + "'";
    if (std::system(cmd.c_str()) != 0)
        return 1;
    std::string templ = root + "/home-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr)
        return 1;
    setenv("HOME", templ.c_str(), 1);
    setenv("XDG_DATA_HOME", (templ + "/.local/share").c_str(), 1);
    return RUN_ALL_TESTS();
}
