#pragma once
// Reading pixels of the framebuffer bound for reading into CPU images. The
// GL context's owner thread only.

#include "Runtime/Graphics/GraphicsFormat.h"

class ApiGLES;
class ImageReference;

namespace gles
{
// The width x height rectangle at (x, y) of the read framebuffer, whose
// colour format is sourceFormat (0 counts as RGBA8), into the image at
// (destX, destY), converted to the image's format. The part of the rectangle
// that falls outside the image is not read.
void ReadPixelsIntoImage(ApiGLES& api, GraphicsFormat sourceFormat, ImageReference& image, int x, int y, int width,
                         int height, int destX, int destY);
} // namespace gles
