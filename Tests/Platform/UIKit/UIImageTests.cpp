/*
 * Writes small files into a temporary folder and checks which of them UIImage accepts and what
 * size it reports, first by path and then by name through the data asset catalog. The files hold
 * only the start of a PNG, so the tests also show that size comes from the header without any
 * pixel data. A last test covers the frame and the animating flag of the activity indicator.
 */
#include "Platform/UIKit/UIImage.h"

#include "Platform/Foundation/DataAsset.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>

using namespace uikit;

namespace
{
std::string TempFolder()
{
    return MakeTestFolder("images");
}

void Write(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps the line-end bytes of the PNG signature as they are. The temporary stream
    // is closed at the end of the statement, so the file is complete before it is read.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string PNGHead(uint32_t width, uint32_t height)
{
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // After the 8 signature bytes come the IHDR chunk's length and type, then the two sides, each
    // as four bytes with the highest first, as PNG stores them. A width of 640 becomes 00 00 02
    // 80, and the whole head is 24 bytes.
    for (uint32_t v : {13u, 0x49484452u, width, height})
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((v >> shift) & 0xff));
    }
    return bytes;
}
} // namespace

TEST(UIImage, FilesAreReadAsPNGsWithTheirSize)
{
    const std::string folder = TempFolder();
    Write(folder + "/wide.png", PNGHead(640, 480));
    // 20 of the 24 bytes keep the signature and the width but cut off the height.
    Write(folder + "/short.png", PNGHead(640, 480).substr(0, 20));
    Write(folder + "/text.png", "not an image at all, just words");
    std::shared_ptr<UIImage> image = UIImage::imageWithContentsOfFile(folder + "/wide.png");
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->size() == (CGSize{640, 480}));
    EXPECT_EQ(UIImage::imageWithContentsOfFile(folder + "/short.png"), nullptr);
    EXPECT_EQ(UIImage::imageWithContentsOfFile(folder + "/text.png"), nullptr);
    EXPECT_EQ(UIImage::imageWithContentsOfFile(folder + "/missing.png"), nullptr);
    EXPECT_EQ(UIImage::imageWithContentsOfFile(""), nullptr);
    // Sides outside the PNG rules' 1 to 2^31 - 1 make no image.
    for (const auto& [width, height, valid] :
         {std::tuple{0u, 480u, false}, {640u, 0u, false}, {0x80000000u, 1u, false}, {1u, 0xffffffffu, false},
          {0x7fffffffu, 0x7fffffffu, true}})
    {
        // The same file is overwritten for each pair, so the loader has to read it anew every
        // time.
        Write(folder + "/side.png", PNGHead(width, height));
        EXPECT_EQ(UIImage::imageWithContentsOfFile(folder + "/side.png") != nullptr, valid) << width << " x " << height;
    }

    // Built from an image, the view takes the image's size and sits at the origin.
    UIImageView view(image);
    EXPECT_TRUE(view.frame() == CGRectMake(0, 0, 640, 480));
}

TEST(UIImage, NamedImagesComeFromTheCatalogWithOrWithoutTheirExtension)
{
    const std::string catalog = TempFolder();
    Write(catalog + "/Logo.png", PNGHead(10, 20));
    Write(catalog + "/Bare", PNGHead(30, 40));
    foundation::DataAsset::SetCatalogFolder(catalog);
    ASSERT_NE(UIImage::imageNamed("Logo"), nullptr);
    EXPECT_TRUE(UIImage::imageNamed("Logo")->size() == (CGSize{10, 20}));
    EXPECT_TRUE(UIImage::imageNamed("Bare")->size() == (CGSize{30, 40}));
    EXPECT_EQ(UIImage::imageNamed("Other"), nullptr);
    EXPECT_EQ(UIImage::imageNamed("../Logo"), nullptr);
    EXPECT_EQ(UIImage::imageNamed(""), nullptr);
    // The catalog folder is static state that outlives the test. Once it changes, "Logo" is no
    // longer found, so a name loaded earlier is not answered from memory.
    foundation::DataAsset::SetCatalogFolder("");
    EXPECT_EQ(UIImage::imageNamed("Logo"), nullptr);
}

TEST(UIActivityIndicatorView, LargeStyleIsBiggerAndCentresOnThePoint)
{
    UIActivityIndicatorView large(UIActivityIndicatorViewStyleWhiteLarge);
    UIActivityIndicatorView small(UIActivityIndicatorViewStyleGray);
    EXPECT_EQ(large.frame().size.width, 37.0);
    EXPECT_EQ(small.frame().size.width, 20.0);
    large.setCenter(CGPoint{100, 50});
    // Half of 37 is 18.5, so a centre of 100, 50 puts the origin at 81.5, 31.5.
    EXPECT_TRUE(large.frame() == CGRectMake(81.5, 31.5, 37, 37));
    EXPECT_FALSE(large.isAnimating());
    large.startAnimating();
    EXPECT_TRUE(large.isAnimating());
    large.stopAnimating();
    EXPECT_FALSE(large.isAnimating());
}
