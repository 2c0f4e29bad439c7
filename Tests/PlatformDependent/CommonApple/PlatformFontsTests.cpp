#include "PlatformDependent/CommonApple/PlatformFonts.h"

#include "Platform/CoreText/FontDescriptor.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
TEST(PlatformFontsTest, InstalledFamilyResolvesToItsFaces)
{
    FontDescription regular = PlatformResolveFontByFamilyName("DejaVu Sans", false, false);
    EXPECT_EQ(regular.family, core::string("DejaVu Sans"));
    EXPECT_EQ(regular.style, core::string("Book"));
    EXPECT_EQ(regular.name, core::string("DejaVu Sans"));
    EXPECT_FALSE(regular.bold);
    EXPECT_FALSE(regular.italic);
    ASSERT_FALSE(regular.path.empty());
    EXPECT_EQ(access(regular.path.c_str(), R_OK), 0);

    FontDescription bold = PlatformResolveFontByFamilyName("DejaVu Sans", true, false);
    EXPECT_EQ(bold.family, core::string("DejaVu Sans"));
    EXPECT_TRUE(bold.bold);
    EXPECT_EQ(bold.style, core::string("Bold"));
    EXPECT_NE(bold.path, regular.path);
}

TEST(PlatformFontsTest, MissingFamilyGivesTheEmptyDescription)
{
    FontDescription arial = PlatformResolveFontByFamilyName("Arial", false, false);
    EXPECT_TRUE(arial.IsEmpty());
    EXPECT_TRUE(PlatformResolveFontByFamilyName("No Such Family 7", true, true).IsEmpty());
    EXPECT_TRUE(PlatformResolveFontByFamilyName("", false, false).IsEmpty());
}

TEST(PlatformFontsTest, DescriptorFieldsAndOverlongPath)
{
    coretext::FontDescriptor descriptor;
    descriptor.fontName = "Face Bold Italic";
    descriptor.familyName = "Face";
    descriptor.styleName = "Bold Italic";
    descriptor.filePath = "/fonts/face.ttf";
    descriptor.hasTraits = true;
    descriptor.symbolicTraits = coretext::kFontBoldTrait | coretext::kFontItalicTrait;
    FontDescription description = ExtractFontDescriptorData(descriptor);
    EXPECT_EQ(description.path, core::string("/fonts/face.ttf"));
    EXPECT_EQ(description.style, core::string("Bold Italic"));
    EXPECT_TRUE(description.bold);
    EXPECT_TRUE(description.italic);

    descriptor.filePath = "/" + std::string(255, 'x');
    EXPECT_TRUE(ExtractFontDescriptorData(descriptor).path.empty());
    descriptor.filePath = "/" + std::string(254, 'x');
    EXPECT_EQ(ExtractFontDescriptorData(descriptor).path.size(), 255u);
    descriptor.hasTraits = false;
    EXPECT_FALSE(ExtractFontDescriptorData(descriptor).bold);
}
} // namespace
