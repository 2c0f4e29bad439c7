/*
 * Drives CopyTexture through its whole-texture, element and region forms and looks at four
 * results: the return value, the logged message, the list of copies the device recorded and the
 * CPU bytes of the destination. Refused calls must leave the device's list empty, while accepted
 * ones must reach the device and then the CPU pixels. The textures are filled with known patterns
 * or left unfilled, so a single byte tells whether it was copied and from where. Each test
 * destroys the textures it made.
 */
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/SharedTextureData.h"

#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace texturetests;

namespace
{
class CopyTextureTest : public TextureDeviceTest
{
};

// Asks for a mip chain only when more than one level is wanted. The caller owns the result and
// ends it with DestroyTexture.
Texture2D* Plain(int width, int height, int mips = 1)
{
    return NewGradientTexture(width, height, mips > 1 ? Texture2D::kMipmapMask : Texture2D::kNoMipmap, mips);
}

// The pointer leads into the texture's own storage, so it must not be used after the texture is
// destroyed.
const uint8_t* Pixels(const Texture2D& texture)
{
    return texture.GetTextureData()->GetData();
}
} // namespace

TEST_F(CopyTextureTest, ArgumentErrorsAreRefusedWithTheirMessages)
{
    Texture2D* a = Plain(16, 16);
    Texture2D* b = Plain(16, 16);
    // Differs from the other two in width alone, so the size checks are what refuses it.
    Texture2D* wide = Plain(32, 16);
    struct Case
    {
        const char* message;
        // The lambdas capture nothing, which lets them convert to this plain function pointer; the
        // textures therefore come in as arguments, in the order a, b, wide.
        bool (*copy)(Texture2D*, Texture2D*, Texture2D*);
    } cases[] = {
        {"Graphics.CopyTexture called with null source texture",
         [](Texture2D*, Texture2D* y, Texture2D*) { return CopyTexture(nullptr, y); }},
        {"Graphics.CopyTexture called with null destination texture",
         [](Texture2D* x, Texture2D*, Texture2D*) { return CopyTexture(x, 0, 0, nullptr, 0, 0); }},
        {"Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.",
         [](Texture2D* x, Texture2D*, Texture2D*) { return CopyTexture(x, x); }},
        {"Graphics.CopyTexture called with mismatching texture sizes (src 16x16x1 dst 32x16x1)",
         [](Texture2D* x, Texture2D*, Texture2D* w) { return CopyTexture(x, w); }},
        {"Graphics.CopyTexture called with identical source and destination element (srcElement 0, srcMip 0, "
         "dstElement 0, dstMip 0).",
         [](Texture2D* x, Texture2D*, Texture2D*) { return CopyTexture(x, 0, 0, x, 0, 0); }},
        {"Graphics.CopyTexture called with invalid source mip level (got 1, have 1 mips)",
         [](Texture2D* x, Texture2D* y, Texture2D*) { return CopyTexture(x, 0, 1, y, 0, 0); }},
        {"Graphics.CopyTexture called with invalid destination element index (got 1, have 1 elements/layers)",
         [](Texture2D* x, Texture2D* y, Texture2D*) { return CopyTexture(x, 0, 0, y, 1, 0); }},
        {"Graphics.CopyTexture called with mismatching sizes (src 16x16 dst 32x16)",
         [](Texture2D* x, Texture2D*, Texture2D* w) { return CopyTexture(x, 0, 0, w, 0, 0); }},
        {"Graphics.CopyTexture called with negative region coordinate or size (srcX -1, srcY 0, srcWidth 4, srcHeight "
         "4, dstX 0, dstY 0)",
         [](Texture2D* x, Texture2D* y, Texture2D*) { return CopyTexture(x, 0, 0, -1, 0, 4, 4, y, 0, 0, 0, 0); }},
        // The region ends one pixel past the source's edge.
        {"Graphics.CopyTexture called with region not fitting in source element (srcX 8, srcY 0, srcWidth 9, srcHeight "
         "4, srcMip 0)",
         [](Texture2D* x, Texture2D* y, Texture2D*) { return CopyTexture(x, 0, 0, 8, 0, 9, 4, y, 0, 0, 0, 0); }},
        {"Graphics.CopyTexture called with region not fitting in destination element (dstX 13, dstY 0, srcWidth 4, "
         "srcHeight 4, dstMip 0)",
         [](Texture2D* x, Texture2D* y, Texture2D*) { return CopyTexture(x, 0, 0, 0, 0, 4, 4, y, 0, 0, 13, 0); }},
    };
    for (const Case& c : cases)
    {
        // Records and log start fresh for each case, so neither a copy nor a message of an earlier
        // case can decide this one.
        Device().ClearTextureRecords();
        LogCapture log;
        EXPECT_FALSE(c.copy(a, b, wide)) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_TRUE(Device().copies.empty()) << c.message;
    }
    DestroyTexture(a);
    DestroyTexture(b);
    DestroyTexture(wide);
}

// A region ending exactly at the edge fits; a zero-sized one still copies.
// The CPU pixels follow the device copy.
TEST_F(CopyTextureTest, RegionsAtTheEdgeFitAndCopyTheCPUPixels)
{
    Texture2D* a = Plain(16, 16);
    Texture2D* b = NewTexture2D();
    // Never filled, so bytes no copy has reached still read 0xCD.
    b->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
    // The 4 x 2 region starts at x 12, and 12 + 4 = 16 is exactly the source's width.
    ASSERT_TRUE(CopyTexture(a, 0, 0, 12, 4, 4, 2, b, 0, 0, 0, 10));
    ASSERT_EQ(Device().copies.size(), 1u);
    EXPECT_EQ(Device().copies[0].arguments, (std::vector<int>{0, 0, 1, 12, 4, 4, 2, 0, 0, 1, 0, 10}));
    // Gradient pixel (x, y) is (x, y, 40, 255).
    const uint8_t* copied = Pixels(*b) + (10 * 16 + 3) * 4;
    // Destination pixel (3, 10) is the region's fourth column and first row, so it comes from
    // source pixel (12 + 3, 4 + 0) = (15, 4).
    EXPECT_EQ(copied[0], 15);
    EXPECT_EQ(copied[1], 4);
    // The region fills rows 10 and 11; row 12 is the first one below it and must be untouched.
    EXPECT_EQ(Pixels(*b)[(12 * 16 + 0) * 4], 0xCD);
    // An origin of 16 is accepted only because the size is zero: 16 + 0 does not pass the edge.
    EXPECT_TRUE(CopyTexture(a, 0, 0, 16, 16, 0, 0, b, 0, 0, 16, 16));
    DestroyTexture(a);
    DestroyTexture(b);
}

// Level sizes stop at 1: mip 8 of 256 x 64 is 1 x 1 on both sides.
TEST_F(CopyTextureTest, DeepMipsAreOnePixel)
{
    // Nine levels take the width from 256 down to 1; the height reaches 1 at level 6 and stays
    // there.
    Texture2D* a = Plain(256, 64, 9);
    Texture2D* b = Plain(256, 64, 9);
    ASSERT_EQ(a->GetMipmapCount(), 9);
    EXPECT_TRUE(CopyTexture(a, 0, 8, 0, 0, 1, 1, b, 0, 8, 0, 0));
    LogCapture log;
    EXPECT_FALSE(CopyTexture(a, 0, 8, 0, 0, 2, 1, b, 0, 8, 0, 0));
    EXPECT_TRUE(log.Contains("region not fitting in source element (srcX 0, srcY 0, srcWidth 2, srcHeight 1, srcMip 8)"));
    DestroyTexture(a);
    DestroyTexture(b);
}

// Whole cube maps: six faces on the device, only the first face's CPU bytes.
TEST_F(CopyTextureTest, WholeReadableCubemapsCopyOnlyTheFirstFacesCPUData)
{
    Cubemap* from = static_cast<Cubemap*>(
        Object::Produce(TypeOf<Cubemap>(), TypeOf<Cubemap>(), 0, kMemBaseObject, kCreateObjectDefault));
    Cubemap* to = static_cast<Cubemap*>(
        Object::Produce(TypeOf<Cubemap>(), TypeOf<Cubemap>(), 0, kMemBaseObject, kCreateObjectDefault));
    for (Cubemap* cube : {from, to})
    {
        cube->Reset();
        ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kNoMipmap, 6, 1, 0, kTexDimCUBE));
    }
    uint8_t* source = const_cast<SharedTextureData*>(from->GetTextureData())->GetData();
    // Each 4 x 4 RGBA32 face takes 64 bytes. The values wrap at 256, so face 4 starts at 0 again.
    for (int i = 0; i < 6 * 64; ++i)
        source[i] = uint8_t(i);
    ASSERT_TRUE(CopyTexture(from, to));
    ASSERT_EQ(Device().copies.size(), 1u);
    // The whole-texture form is recorded without arguments, unlike the region form with its twelve
    // numbers.
    EXPECT_TRUE(Device().copies[0].arguments.empty());
    const uint8_t* copied = to->GetTextureData()->GetData();
    EXPECT_EQ(copied[63], 63);
    // Byte 64 is the first of the second face.
    EXPECT_EQ(copied[64], 0xCD);
    // One face into another face of the same cube map.
    EXPECT_TRUE(CopyTexture(from, 2, from, 5));
    // Byte 321 held 65 from the fill and must now hold 129, the value at byte 129 of face 2, so a
    // copy that did nothing would show.
    EXPECT_EQ(from->GetTextureData()->GetData()[5 * 64 + 1], uint8_t(2 * 64 + 1));
    DestroyTexture(from);
    DestroyTexture(to);
}
