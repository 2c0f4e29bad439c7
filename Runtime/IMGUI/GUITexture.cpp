/*
 * Draws a texture as one quad or a nine-slice, from a screen rectangle to the device's draw calls.
 * The short DrawGUITexture overloads fill in defaults and end in the longest one, which has
 * BuildGUITextureMesh write straight into a transient buffer chunk, then puts the texture and
 * rounded-corner values on the material's property sheet and draws the chunk once per chosen pass.
 * The chunk is filled and released before the material is looked at, and the properties are
 * written before a pass is set. Two materials made on demand are shared by the draws, the first of
 * them being the default.
 */
#include "Runtime/IMGUI/GUITexture.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kHideAndDontSave = 61;
constexpr int kTextureUsageModeAlwaysPadded = 6;

// Position, colour, first texture coordinate.
DefaultMeshVertexFormat gGUI2DVertexFormat(ShaderChannelMask(13));
const FastTexturePropertyName kMainTex("_MainTex", "_MainTex_ST", "_MainTex_TexelSize", "_MainTex_HDR");
const Lumaq::FastPropertyName kRect("_Rect");
const Lumaq::FastPropertyName kBorderWidths("_BorderWidths");
const Lumaq::FastPropertyName kCornerRadiuses("_CornerRadiuses");

// Both slots start empty and are filled by InitializeGUIShaders, so readers must expect null until
// the shader has been found.
PPtr<Material> gGUI2DMaterial;
PPtr<Material> gGUIRoundedRectMaterial;

void MakeMaterial(PPtr<Material>& slot, const char* shaderName)
{
    if (static_cast<Material*>(slot) != nullptr)
        return;
    ScriptMapper* mapper = GetScriptMapperPtr();
    // If the mapper or the shader is missing the slot stays empty, and the next call tries again.
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string(shaderName)) : nullptr;
    if (shader != nullptr)
        slot = Material::CreateMaterial(*shader, kHideAndDontSave);
}

// Stands for "no border widths, no radii": HandleRoundedCornerProps turns it into radii of 0 and
// widths that span the whole rectangle.
const float kZeros[4] = {0, 0, 0, 0};
} // namespace

namespace GUITexture
{
// Halves go up for negative values too: 2.5 becomes 3 and -2.5 becomes -2, where std::round would
// give -3.
Vector2f AlignPointToDevice(const Vector2f& point)
{
    return Vector2f(std::floor(point.x + 0.5f), std::floor(point.y + 0.5f));
}

Rectf AlignRectToDevice(const Rectf& rect)
{
    const float x0 = std::floor(rect.x + 0.5f), y0 = std::floor(rect.y + 0.5f);
    const float x1 = std::floor(rect.x + rect.width + 0.5f), y1 = std::floor(rect.y + rect.height + 0.5f);
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}
} // namespace GUITexture

int BuildGUITextureMesh(const Rectf& screenRect, const Vector2f& texelSize, int dataWidth, int dataHeight,
                        const Rectf& sourceRect, int leftBorder, int rightBorder, int topBorder, int bottomBorder,
                        float borderScale, ColorRGBA32 color, GUIVertex* vertices, uint16_t* indices, int& indexCount)
{
    const float tx = texelSize.x, ty = texelSize.y;
    const Rectf snapped = GUITexture::AlignRectToDevice(screenRect);
    const float x0 = snapped.x, y0 = snapped.y, x1 = snapped.x + snapped.width, y1 = snapped.y + snapped.height;
    // Multiplying texel size by data size gives the share of the texture that holds data. For 100
    // data texels and a texel size of 1/128, a full source rectangle ends at u 0.78125; with a
    // texel size of 1/100 it ends at 1.
    const float uMin = tx * dataWidth * sourceRect.x;
    const float uMax = tx * dataWidth * (sourceRect.x + sourceRect.width);
    const float vMin = ty * dataHeight * sourceRect.y;
    const float vMax = ty * dataHeight * (sourceRect.y + sourceRect.height);

    if (leftBorder == 0 && rightBorder == 0 && topBorder == 0 && bottomBorder == 0)
    {
        vertices[0] = GUIVertex{x0, y1, 0, color, uMin, vMin};
        vertices[1] = GUIVertex{x1, y1, 0, color, uMax, vMin};
        vertices[2] = GUIVertex{x0, y0, 0, color, uMin, vMax};
        vertices[3] = GUIVertex{x1, y0, 0, color, uMax, vMax};
        // The two triangles share the diagonal from vertex 1 to vertex 2 and wind the same way.
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        std::copy(quad, quad + 6, indices);
        indexCount = 6;
        return 4;
    }

    const float s = borderScale;
    // The borders are used as they are on screen; borderScale affects the texture coordinates
    // alone. With a border of 10, a scale of 2 and a texel size of 1/100, 10 screen units show 0.2
    // of the u range. Snapping the inner lines keeps the slices on whole pixels like the outer
    // edges.
    const Vector2f lowerLeft = GUITexture::AlignPointToDevice(Vector2f(x0 + leftBorder, y1 - bottomBorder));
    const Vector2f upperRight = GUITexture::AlignPointToDevice(Vector2f(x1 - rightBorder, y0 + topBorder));
    const float xs[4] = {x0, lowerLeft.x, upperRight.x, x1};
    const float ys[4] = {y1, lowerLeft.y, upperRight.y, y0};
    const float us[4] = {uMin, uMin + leftBorder * tx * s, uMax - rightBorder * tx * s, uMax};
    const float vs[4] = {vMin, vMin + bottomBorder * ty * s, vMax - topBorder * ty * s, vMax};
    // Row 0 is the bottom edge and column 0 the left one, so the vertex above number n is n + 4.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[4 * row + column] = GUIVertex{xs[column], ys[row], 0, color, us[column], vs[row]};
    int n = 0;
    // Each value is the lower left vertex of a cell. 3, 7 and 11 are left out because they have no
    // neighbour to the right, and 12 to 15 because they have none above. Nine cells of six indices
    // give 54.
    for (uint16_t a : {0, 1, 2, 4, 5, 6, 8, 9, 10})
    {
        const uint16_t triangles[6] = {a, uint16_t(a + 4), uint16_t(a + 1), uint16_t(a + 1), uint16_t(a + 4),
                                       uint16_t(a + 5)};
        std::copy(triangles, triangles + 6, indices + n);
        n += 6;
    }
    indexCount = n;
    return 16;
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const ColorRGBA32& color, Material* material, int pass)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, 1.0f, color, kZeros, kZeros, material, pass);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, float borderScale, const ColorRGBA32& color, Material* material, int pass)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder,
                   borderScale, color, kZeros, kZeros, material, pass);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, float borderScale, const ColorRGBA32& color,
                    const float borderWidths[4], const float cornerRadii[4], Material* material, int pass)
{
    InitializeGUIShaders();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    // Must stay the same test as in BuildGUITextureMesh: the chunk is sized from it, and a
    // mismatch would let the mesh write 16 vertices into room for 4.
    const bool nineSlice = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(sizeof(GUIVertex), nineSlice ? 16 : 4, nineSlice ? 54 : 6, kPrimitiveTriangles, &chunk))
        return;
    int indexCount = 0;
    const int vertexCount = BuildGUITextureMesh(
        screenRect, texture->GetNpotTexelSize(), texture->GetDataWidth(), texture->GetDataHeight(), sourceRect,
        leftBorder, rightBorder, topBorder, bottomBorder, borderScale, color, static_cast<GUIVertex*>(chunk.vbPtr),
        chunk.ibPtr, indexCount);
    // Releasing here, with the counts really written, means the early returns below leave no chunk
    // open.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);

    if (material == nullptr)
        material = gGUI2DMaterial;
    // Without the GUI texture shader there is no default material to draw with.
    if (material == nullptr)
        return;
    const SharedMaterialData* data = material->GetSharedMaterialData();
    if (data == nullptr || !data->IsBuilt())
        material->BuildProperties();
    material->UnshareMaterialData();
    // The material owns its data now: its sheet is this draw's to write.
    if (SharedMaterialData* owned = const_cast<SharedMaterialData*>(material->GetSharedMaterialData()))
    {
        HandleGUITextureProps(owned->properties, texture);
        HandleRoundedCornerProps(owned->properties, screenRect, borderWidths, cornerRadii);
    }

    const int passes = material->GetPassCount();
    // Negative values pass this check and select every pass in the loop below. With two passes, 0
    // and 1 pick one each, while 2 logs the error and draws nothing.
    if (pass >= passes)
    {
        ErrorString(Format("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass,
                           material->GetName(), passes).c_str());
        return;
    }
    MeshVertexFormat* format = gGUI2DVertexFormat.GetVertexFormat();
    for (int i = 0; i < passes; ++i)
    {
        if (pass >= 0 && pass != i)
            continue;
        const uint32_t channels = material->SetPassSlow(i, *g_SharedPassContext, 0);
        // All bits set marks a pass to skip and is not a channel mask.
        if (channels == 0xFFFFFFFFu)
            continue;
        VertexDeclaration* declaration =
            format != nullptr ? format->GetVertexDeclaration(ShaderChannelMask(channels), nullptr, false) : nullptr;
        vbo.DrawChunk(chunk, ShaderChannelMask(channels), gGUI2DVertexFormat.GetChannels(), declaration, nullptr, 0);
    }
}

void HandleGUITextureProps(ShaderPropertySheet& sheet, Texture* texture)
{
    // The texture is set even when it is null; the scale is worked out only for a sheet that has a
    // texture offset entry for this name.
    sheet.SetTexture(kMainTex, texture);
    if (texture == nullptr || sheet.FindTextureOffset(kMainTex.name) < 0)
        return;
    const int dataWidth = texture->GetDataWidth(), dataHeight = texture->GetDataHeight();
    // In these cases the coordinates need no shrinking, so the scale is set to 1, which also
    // replaces one left by an earlier texture.
    if ((IsPowerOfTwo(dataWidth) && IsPowerOfTwo(dataHeight)) || texture->GetDimension() != kTexDim2D ||
        texture->IsNPOTAllowed() || int(texture->GetUsageMode()) == kTextureUsageModeAlwaysPadded)
    {
        sheet.SetTextureScaleAndOffset(kMainTex, Vector2f(1, 1), Vector2f(0, 0));
        return;
    }
    // Both sizes are shifted by the number of top mip levels left out, because the shift rounds
    // down. For 101 data texels in 128 and a limit of 1, the scale is 50/64, or 0.78125, not
    // 101/128. A device size shifted down to 0 falls back to scale 1 instead of dividing by zero.
    const int m = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    const int gw = texture->GetGPUWidth() >> m, gh = texture->GetGPUHeight() >> m;
    const Vector2f scale(gw > 0 ? float(dataWidth >> m) / float(gw) : 1.0f,
                         gh > 0 ? float(dataHeight >> m) / float(gh) : 1.0f);
    sheet.SetTextureUnscaled(kMainTex, texture, scale, Vector2f(0, 0));
}

void HandleRoundedCornerProps(ShaderPropertySheet& sheet, const Rectf& rect, const float borderWidths[4],
                              const float cornerRadii[4])
{
    const float w = rect.width, h = rect.height;
    const float rectValues[4] = {rect.x, rect.y, w > 0 ? w : 0, h > 0 ? h : 0};
    sheet.SetArrayProperty(kRect, ShaderPropertySheet::kFloat, rectValues, 4);

    // No radius may exceed half the shorter side, or neighbouring corners would overlap. In a 100
    // by 40 rectangle the limit is 20, so a radius of 30 becomes 20 and a negative one 0.
    const float r = std::min(w * 0.5f, h * 0.5f);
    float radii[4];
    for (int i = 0; i < 4; ++i)
        radii[i] = cornerRadii[i] < 0 ? 0 : std::min(cornerRadii[i], r);
    sheet.SetArrayProperty(kCornerRadiuses, ShaderPropertySheet::kFloat, radii, 4);

    // Four zero widths mean a filled rectangle, so each width spans its whole side. Otherwise even
    // entries are limited by the width and odd ones by the height, less the radius of the same
    // index: at 100 by 40 with radii of 20, entry 0 is at most 80 and entry 1 at most 20.
    float widths[4] = {w, h, w, h};
    if (!(borderWidths[0] == 0 && borderWidths[1] == 0 && borderWidths[2] == 0 && borderWidths[3] == 0))
        for (int i = 0; i < 4; ++i)
            widths[i] = borderWidths[i] < 0 ? 0 : std::min(borderWidths[i], (i % 2 == 0 ? w : h) - radii[i]);
    sheet.SetArrayProperty(kBorderWidths, ShaderPropertySheet::kFloat, widths, 4);
}

void InitializeGUIShaders()
{
    MakeMaterial(gGUI2DMaterial, "Hidden/Internal-GUITexture");
    MakeMaterial(gGUIRoundedRectMaterial, "Hidden/Internal-GUIRoundedRect");
}

Material* GetGUI2DMaterial()
{
    return gGUI2DMaterial;
}

// No draw falls back to this material; a caller that wants it passes it in. Like GetGUI2DMaterial,
// this getter does not create anything.
Material* GetGUIRoundedRectMaterial()
{
    return gGUIRoundedRectMaterial;
}
