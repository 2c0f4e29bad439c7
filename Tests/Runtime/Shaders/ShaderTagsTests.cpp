/*
 * Checks the table that maps shader tag names to integer ids and back. The fixture rebuilds the
 * table before each test, so the predefined ids end at 27 and the first new name gets 28. Lookup
 * by text ignores case and registers names it does not know, while lookup by id answers a
 * placeholder for ids outside the table.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

namespace
{
class ShaderTags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops tags registered by earlier tests; otherwise "Opaque" below might not get 28.
        shadertag::Cleanup();
        shadertag::Initialize();
    }
};

int Id(const char* text)
{
    return shadertag::GetShaderTagID(core::string(text)).id;
}

TEST_F(ShaderTags, PredefinedIdsIgnoreCase)
{
    for (const char* text : {"LIGHTMODE", "LightMode", "lightmode", "lIgHtMoDe"})
        EXPECT_EQ(Id(text), 1) << text;
    EXPECT_EQ(shadertag::kLightMode.id, 1);
    EXPECT_EQ(Id("forwardbase"), 19);
    EXPECT_EQ(Id(""), 0);
    EXPECT_EQ(Id("<INVALID>"), 0);
    EXPECT_EQ(shadertag::kRenderPipeline.id, 17);
    // Indexed by pass light mode, not sorted by id: entry 0 is tag 18, entry 4 is tag 19, the id
    // of "forwardbase".
    const int lightModes[shadertag::kPassLightModeCount] = {18, 4, 5, 6, 19, 20, 21, 22, 2, 3, 23, 24, 25, 26, 27};
    for (int i = 0; i < shadertag::kPassLightModeCount; ++i)
        EXPECT_EQ(shadertag::kPassLightModeTagNameIDs[i].id, lightModes[i]) << i;
}

TEST_F(ShaderTags, NamesAreTheFirstRegisteredText)
{
    EXPECT_STREQ(shadertag::GetShaderTagName(ShaderTagID{4}).c_str(), "Vertex");
    EXPECT_STREQ(shadertag::GetShaderTagName(ShaderTagID{0}).c_str(), "");
    EXPECT_STREQ(shadertag::GetShaderTagName(ShaderTagID{28}).c_str(), "<unknown tag>");
    // The lookup itself registers the name, so id 28, unknown one line earlier, now has a text.
    // "OPAQUE" then finds the same entry and leaves its spelling alone.
    EXPECT_EQ(Id("Opaque"), 28);
    EXPECT_EQ(Id("OPAQUE"), 28);
    EXPECT_STREQ(shadertag::GetShaderTagName(ShaderTagID{28}).c_str(), "Opaque");
    EXPECT_STREQ(shadertag::GetShaderTagName(ShaderTagID{-5}).c_str(), "<unknown tag>");
}
} // namespace
