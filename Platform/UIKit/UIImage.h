#pragma once
// Images of the view stand-in. An image is found by name in the app's asset
// catalog (the data-asset folder: a file named after the image, with or
// without ".png") or read from a file; only PNG files count, and only their
// size in points is known (pixels over the scale, 1 for files). Main thread.

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIView.h"

#include <memory>
#include <string>

namespace uikit
{
class UIImage
{
public:
    // Null when the catalog has no such image.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // Null when the file is missing or no PNG image.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);

    CGSize size() const { return m_Size; }
    // Where the image was read from.
    const std::string& Path() const { return m_Path; }

private:
    static std::shared_ptr<UIImage> FromPNGFile(const std::string& path);

    CGSize m_Size;
    std::string m_Path;
};

class UIImageView : public UIView
{
public:
    explicit UIImageView(const CGRect& frame = CGRect()) : UIView(frame) {}
    // The frame takes the image's size.
    explicit UIImageView(std::shared_ptr<UIImage> image);

    const std::shared_ptr<UIImage>& image() const { return m_Image; }
    void setImage(std::shared_ptr<UIImage> image) { m_Image = std::move(image); }

    // The turn the view is drawn with, about its centre.
    CGAffineTransform transform() const { return m_Transform; }
    void setTransform(const CGAffineTransform& transform) { m_Transform = transform; }

private:
    std::shared_ptr<UIImage> m_Image;
    CGAffineTransform m_Transform = CGAffineTransformIdentity;
};
} // namespace uikit
