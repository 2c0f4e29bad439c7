/*
 * Finds PNG files by catalog name or path and reads only their header; no pixels are decoded. Both
 * public lookups go through FromPNGFile, which returns null unless the signature, header chunk and
 * dimensions all pass.
 */
#include "Platform/UIKit/UIImage.h"

#include "Platform/Foundation/DataAsset.h"

#include <cstdint>
#include <fstream>

namespace uikit
{
namespace
{
// Bytes 00 00 01 00 give 256. Widening to unsigned first keeps a top byte of 0x80 or more from
// shifting into a sign bit.
uint32_t BigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
} // namespace

std::shared_ptr<UIImage> UIImage::FromPNGFile(const std::string& path)
{
    // Signature, then the first chunk, which must be the 13-byte header.
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes cover the signature (8), chunk length (4), chunk type (4), width (4) and height
    // (4). A shorter file fails the read.
    unsigned char head[24];
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(head), sizeof(head)))
        return nullptr;
    for (size_t i = 0; i < sizeof(kSignature); ++i)
    {
        if (head[i] != kSignature[i])
            return nullptr;
    }
    if (BigEndian32(head + 8) != 13 || head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R')
        return nullptr;
    // The PNG rules: a side is 1 to 2^31 - 1 pixels; anything else is no image.
    const uint32_t width = BigEndian32(head + 16), height = BigEndian32(head + 20);
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return nullptr;
    std::shared_ptr<UIImage> image(new UIImage());
    image->m_Size = CGSize{double(width), double(height)};
    image->m_Path = path;
    return image;
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name)
{
    if (name.empty() || foundation::DataAsset::CatalogFolder().empty())
        return nullptr;
    // The exact name is tried first. If it is absent or not a PNG, the name with ".png" gets its
    // turn.
    for (const std::string& candidate : {name, name + ".png"})
    {
        // The catalog's own name rules decide what lies inside it.
        if (foundation::DataAsset::WithName(candidate) == nullptr)
            continue;
        if (std::shared_ptr<UIImage> image = FromPNGFile(foundation::DataAsset::CatalogFolder() + "/" + candidate))
            return image;
    }
    return nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path)
{
    return path.empty() ? nullptr : FromPNGFile(path);
}

// The base class is initialised before m_Image, so the size is read before the pointer is moved
// away.
UIImageView::UIImageView(std::shared_ptr<UIImage> image)
    : UIView(image != nullptr ? CGRect{CGPoint(), image->size()} : CGRect()), m_Image(std::move(image))
{
}
} // namespace uikit
