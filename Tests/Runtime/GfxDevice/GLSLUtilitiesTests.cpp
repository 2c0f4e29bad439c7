/*
 * Checks the string handling for GLSL sources and uniform names: telling arrays from single
 * values, cutting guarded blocks out of a source, and splitting the names of struct array members.
 */
#include "Runtime/GfxDevice/GLSLUtilities.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(GLSLUtilities, ArrayUniformsByTheirSuffixOrSize)
{
    bool suffix = true;
    EXPECT_TRUE(glsl::IsShaderParameterArray("a[0]", 4, 1, &suffix));
    EXPECT_TRUE(suffix);
    // A suffix with no name in front of it does not make an array, and the flag is written on this
    // path too.
    EXPECT_FALSE(glsl::IsShaderParameterArray("[0]", 3, 1, &suffix));
    EXPECT_FALSE(suffix);
    // Without a suffix the size decides: 4 is more than one element.
    EXPECT_TRUE(glsl::IsShaderParameterArray("lights", 6, 4, &suffix));
    EXPECT_FALSE(suffix);
    EXPECT_FALSE(glsl::IsShaderParameterArray("a[1]", 4, 1, nullptr));
}

TEST(GLSLUtilities, GuardedBlocksKeepNestedDirectivesAndSkipLongerNames)
{
    const core::string source("common\n#ifdef VERTEXLIGHT\nlight\n#endif\n#ifdef VERTEX\nv1\n#if A\nnested\n#endif\nv2\n"
                              "#endif\nmiddle\n#ifdef VERTEX\tsecond\n#endif\ntail\n");
    core::string rest;
    // Both VERTEX blocks are joined into one result. The text is taken from right after the name,
    // which is why the second part begins with its tab. The first #endif closes the nested #if,
    // and rest loses the guards together with the blocks.
    const core::string block = glsl::ExtractDefineBlock(core::string("VERTEX"), source, &rest);
    EXPECT_STREQ("\nv1\n#if A\nnested\n#endif\nv2\n\tsecond\n", block.c_str());
    EXPECT_STREQ("common\n#ifdef VERTEXLIGHT\nlight\n#endif\nmiddle\ntail\n", rest.c_str());

    core::string whole;
    EXPECT_STREQ("", glsl::ExtractDefineBlock(core::string("FRAGMENT"), source, &whole).c_str());
    EXPECT_EQ(source, whole);
    // An unfinished block is dropped.
    EXPECT_STREQ("", glsl::ExtractDefineBlock(core::string("X"), core::string("#ifdef X\nopen"), nullptr).c_str());
}

TEST(GLSLUtilities, StructArrayUniformNamesSplitOrSayWhyNot)
{
    struct Case
    {
        const char* name;
        bool result;
        const char* structName;
        const char* member;
        const char* error;
    };
    // True means the name has the form of a struct array member, not that it was split: two of the
    // cases return true with an error and empty names. Callers have to look at the error as well.
    const Case cases[] = {
        { "lights[0].color", true, "lights", "color", "" },
        { "lights[3].pos", true, "lights", "pos", "" },
        { "lights[x].pos", true, "", "", "array index of struct parameter 'lights[x].pos' cannot be recognized" },
        { "a[1].b[2].c", true, "", "", "struct parameter 'a[1].b[2].c' has nested arrays" },
        { "plain", false, "", "", "" },
        { "lights[0]", false, "", "", "" },
    };
    for (const Case& c : cases)
    {
        core::string structName, member, error;
        int index = -1;
        EXPECT_EQ(c.result, glsl::IsStructArrayUniform(c.name, structName, member, index, error)) << c.name;
        EXPECT_STREQ(c.structName, structName.c_str()) << c.name;
        EXPECT_STREQ(c.member, member.c_str()) << c.name;
        EXPECT_STREQ(c.error, error.c_str()) << c.name;
    }
}
} // namespace
