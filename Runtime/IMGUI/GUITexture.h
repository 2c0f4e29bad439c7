#pragma once
// Textured and nine-slice rectangles in GUI space (y down), their corners
// snapped to whole device pixels, drawn with a material pass through the
// device's transient vertex buffer. Texture coordinates grow upward, so a
// rectangle's lower edge (its larger y) takes the lower v. Main thread.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <cstdint>

class Material;
class ShaderPropertySheet;
class Texture;

namespace GUITexture
{
// Each coordinate to floor(v + 0.5).
Vector2f AlignPointToDevice(const Vector2f& point);
// The near and the far edges are rounded on their own.
Rectf AlignRectToDevice(const Rectf& rect);
} // namespace GUITexture

// One GUI vertex, 24 bytes: position (z 0), colour, first texture coordinate.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "the GUI vertex layout");

// The vertices and indices of one GUI texture draw: a quad (4 and 6) when
// every border is 0, else a nine-slice (16 and 54). vertices has room for
// 16, indices for 54. Returns the vertex count; indexCount gets the other.
int BuildGUITextureMesh(const Rectf& screenRect, const Vector2f& texelSize, int dataWidth, int dataHeight,
                        const Rectf& sourceRect, int leftBorder, int rightBorder, int topBorder, int bottomBorder,
                        float borderScale, ColorRGBA32 color, GUIVertex* vertices, uint16_t* indices, int& indexCount);

// Material null means the GUI texture material ("Hidden/Internal-GUITexture"),
// made on the first draw; pass -1 draws every pass. No texture logs an error
// and draws nothing.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const ColorRGBA32& color, Material* material = nullptr,
                    int pass = -1);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, float borderScale, const ColorRGBA32& color, Material* material = nullptr,
                    int pass = -1);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, float borderScale, const ColorRGBA32& color,
                    const float borderWidths[4], const float cornerRadii[4], Material* material, int pass);

// "_MainTex" and, for a non-power-of-two 2D texture padded on the device, the
// scale that keeps sampling inside its data.
void HandleGUITextureProps(ShaderPropertySheet& sheet, Texture* texture);
// "_Rect", "_CornerRadiuses" and "_BorderWidths" as four-float arrays, the
// radii and widths limited to what the rectangle holds.
void HandleRoundedCornerProps(ShaderPropertySheet& sheet, const Rectf& rect, const float borderWidths[4],
                              const float cornerRadii[4]);

// Makes the two GUI materials when their shaders exist; later calls do nothing
// for a material already made.
void InitializeGUIShaders();
Material* GetGUI2DMaterial();
Material* GetGUIRoundedRectMaterial();
