#include "Platform/CoreText/FontDescriptor.h"

#include <gtest/gtest.h>

namespace
{
using namespace coretext;

TEST(FontDescriptorTest, InstalledFamilyMatchesWithItsTraits)
{
    std::unique_ptr<FontDescriptor> request = CreateDescriptorWithAttributes("DejaVu Sans", kFontBoldTrait);
    std::unique_ptr<FontDescriptor> bold = CreateMatchingFontDescriptor(*request, kMandatoryFamilyName);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->familyName, "DejaVu Sans");
    EXPECT_EQ(bold->symbolicTraits & kFontBoldTrait, kFontBoldTrait);
    EXPECT_NE(bold->filePath.find("DejaVuSans-Bold"), std::string::npos);
}

// Fonts may list several family names; the match names the one asked for,
// spelt as the font spells it, so that callers do not take it for a substitute.
TEST(FontDescriptorTest, MatchNamesTheFamilyThatMatched)
{
    struct Case
    {
        const char* requested;
        const char* family;
    } cases[] = {
        {"DejaVu Sans Light", "DejaVu Sans Light"},
        {"dejavu serif condensed", "DejaVu Serif Condensed"},
        {"DejaVu Sans", "DejaVu Sans"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<FontDescriptor> match =
            CreateMatchingFontDescriptor(*CreateDescriptorWithAttributes(c.requested, 0), kMandatoryFamilyName);
        ASSERT_NE(match, nullptr) << c.requested;
        EXPECT_EQ(match->familyName, c.family) << c.requested;
    }
}

TEST(FontDescriptorTest, MandatoryFamilyRefusesASubstitute)
{
    std::unique_ptr<FontDescriptor> request = CreateDescriptorWithAttributes("Arial", 0);
    EXPECT_EQ(CreateMatchingFontDescriptor(*request, kMandatoryFamilyName), nullptr);
    // Without the family mandatory the catalogue offers its substitute.
    std::unique_ptr<FontDescriptor> any = CreateMatchingFontDescriptor(*request, 0);
    ASSERT_NE(any, nullptr);
    EXPECT_FALSE(any->familyName.empty());
}
} // namespace
