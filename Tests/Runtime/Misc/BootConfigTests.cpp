#include "Runtime/Misc/BootConfig.h"

#include "Runtime/Logging/LogAssert.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using BootConfig::Data;

std::vector<std::string> Values(const Data& data, const char* key)
{
    std::vector<std::string> values;
    for (size_t i = 0; const char* value = data.GetValue(key, i); ++i)
        values.push_back(value);
    return values;
}

TEST(BootConfig, FileGrammar)
{
    struct Case
    {
        const char* text;
        const char* key;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        { "key = some value  \n", "key", { "some value" } },
        { "a=b=c", "a", { "b=c" } },
        { "flag=\n", "flag", { "" } },
        { "flag\n", "flag", {} },
        { "k=1\r\nk=2\n", "k", { "1", "2" } },
        { "\n\n   two words = x\t\n", "two words", { "x" } },
        { "\tk\t=\t v w \t", "k", { "v w" } },
        { "x=1\fy=2\vz", "y", { "2" } },
    };
    for (const Case& c : cases)
    {
        Data data;
        data.InitFromString(nullptr, 0, c.text);
        EXPECT_TRUE(data.HasKey(c.key)) << c.text;
        EXPECT_EQ(Values(data, c.key), c.values) << c.text;
    }
}

TEST(BootConfig, KeysKeepOrderAndMatchWithoutCaseOverTheirFullLength)
{
    Data data;
    data.InitFromString(nullptr, 0, "Gfx-Mode=a\nb=1\n");
    EXPECT_STREQ(data.GetValue("gfx-MODE"), "a");
    EXPECT_FALSE(data.HasKey("gfx"));
    EXPECT_FALSE(data.HasKey("gfx-mode-x"));
    EXPECT_EQ(data.GetValue("b", 1), nullptr);
    EXPECT_EQ(data.GetValue("missing"), nullptr);
}

TEST(BootConfig, SwitchesReplaceFileValuesAndCollectTheirArguments)
{
    const char* argv[] = { "first", "-x", "2", "-1", "-", "--long", "v", "-flag" };
    Data data;
    data.InitFromString(argv, 8, "x=1\nflag=true\nkept=yes");
    EXPECT_EQ(Values(data, ""), std::vector<std::string>({ "first" }));
    EXPECT_EQ(Values(data, "x"), std::vector<std::string>({ "2", "-1", "-" }));
    EXPECT_EQ(Values(data, "-long"), std::vector<std::string>({ "v" }));
    EXPECT_TRUE(data.HasKey("flag"));
    EXPECT_EQ(data.GetValue("flag"), nullptr);
    EXPECT_STREQ(data.GetValue("kept"), "yes");
}

TEST(BootConfig, CommandLineAppliesWhateverTheLastLineLooksLike)
{
    const char* argv[] = { "-batchmode" };
    for (const char* text : { "a=1", "a=1\n\n\n", "a", "   ", "" })
    {
        Data data;
        data.InitFromString(argv, 1, text);
        EXPECT_TRUE(data.HasKey("batchmode")) << '"' << text << '"';
    }
}

TEST(BootConfig, SetAndAppendWithLengths)
{
    Data data;
    data.Append("keyXXX", 3, "valueYYY", 5);
    data.Append("key", nullptr);
    EXPECT_EQ(Values(data, "key"), std::vector<std::string>({ "value" }));
    data.Set("KEY", "only");
    EXPECT_EQ(Values(data, "key"), std::vector<std::string>({ "only" }));
    data.Set("key", nullptr);
    EXPECT_TRUE(data.HasKey("key"));
    EXPECT_EQ(data.GetValue("key"), nullptr);
}

TEST(BootConfig, BoolParameter)
{
    struct Case
    {
        const char* text;
        bool defaultValue;
        bool expected;
    };
    const Case cases[] = {
        { "", true, true }, { "", false, false },           // absent key
        { "p", false, true },                                 // no value
        { "p=", false, false }, { "p=", true, true },        // empty value keeps the default
        { "p=YES", false, true }, { "p=True", false, true }, { "p=1", false, true },
        { "p=No", true, false }, { "p=FALSE", true, false }, { "p=0", true, false },
        { "p=maybe", true, true }, { "p=yess", false, false },
    };
    for (const Case& c : cases)
    {
        Data data;
        data.InitFromString(nullptr, 0, c.text);
        BootConfig::ParameterData<bool> parameter(data, "p", c.defaultValue);
        EXPECT_EQ(bool(parameter), c.expected) << c.text << " default " << c.defaultValue;
    }
}

std::string TempPath(const char* name)
{
    static const std::string folder = MakeTestFolder("bootconfig");
    EXPECT_FALSE(folder.empty());
    return folder + "/" + name;
}

TEST(BootConfig, FileReadsWholeTextIncludingLongFiles)
{
    const std::string path = TempPath("bootconfig-long.config");
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "key" + std::to_string(i) + "=value" + std::to_string(i) + "\n";
    text += "last=end";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);

    const char* argv[] = { "-last", "override" };
    Data data;
    ASSERT_TRUE(data.InitFromFile(argv, 2, path.c_str()));
    EXPECT_STREQ(data.GetValue("key0"), "value0");
    EXPECT_STREQ(data.GetValue("key399"), "value399");
    EXPECT_STREQ(data.GetValue("last"), "override");
    std::remove(path.c_str());
}

TEST(BootConfig, MissingFileChangesNothing)
{
    const char* argv[] = { "-x" };
    Data data;
    EXPECT_FALSE(data.InitFromFile(argv, 1, TempPath("no-such-boot.config").c_str()));
    EXPECT_FALSE(data.HasKey("x"));
}

TEST(BootConfig, GlobalTableFromFormattedPathAndTheDebuggerNoticeOnce)
{
    const std::string path = TempPath("bootconfig-global.config");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("Wait-For-Native-Debugger=YES\n", file);
    std::fclose(file);

    BootConfig::GetGlobalConfig().Clear();
    const std::string folder = path.substr(0, path.rfind('/'));
    EXPECT_TRUE(BootConfig::InitFromFileFormatted(nullptr, 0, "%s/%s", folder.c_str(), "bootconfig-global.config"));
    EXPECT_FALSE(BootConfig::InitFromFileFormatted(nullptr, 0, "%s/%s", folder.c_str(), "absent.config"));

    {
        LogCapture log;
        GiveDebuggerChanceToAttachIfRequired();
        GiveDebuggerChanceToAttachIfRequired();
        const std::vector<LogCapture::Line> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, "DisplayAttachDialog:'You can attach a native debugger now if you want' not implemented.\n");
    }

    BootConfig::GetGlobalConfig().Clear();
    std::remove(path.c_str());
}
} // namespace
