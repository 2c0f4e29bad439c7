#pragma once
// The sky around the scene as the GI kit takes it: a float cube of
// 6 faces × n × n texels (r, g, b, 1), faces in kCubemapOrthoBases order
// (+X, −X, +Y, −Y, +Z, −Z), from the render settings' ambient mode. Main
// thread, inside the GI update.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class ImageReference;
class RenderSettings;

// Where the sky is lit from: the sun's transform applied to (0, 0, −1), or
// (0, 0, −1) without a sun.
Vector3f SkyboxSunDirection(const RenderSettings& settings);

// False for a null buffer, no render settings, n below 1, an invalid
// device state or no render texture.
bool GenerateEnvironmentData(int n, float* out);
// The linearised colour in every texel (none for a null buffer); always true.
bool GenerateEnvironmentDataFromColor(ColorRGBAf color, int n, float* out);

// Writes one face read back as alpha-first 8-bit or float texels; other
// image formats are skipped. The image is taken as width × width.
struct CalculateEnlightenEnvironmentFaceProcessor
{
    float* out;
    float intensity;

    void operator()(const ImageReference& image, int face, const Vector3f& right, const Vector3f& up, const Vector3f& forward,
                    bool gammaInput) const;
};
