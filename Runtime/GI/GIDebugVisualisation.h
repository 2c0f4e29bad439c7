#pragma once
// Drawing GI textures for inspection: a GI texture as a screen overlay with
// the selected renderer's lightmap charts as a wireframe over it, and an
// object's bounds. The debug materials are made once on first use and live
// for the process; a missing debug shader makes its draw do nothing.
// Main thread, while a camera renders.

#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class MeshRenderer;
class Object;
class Texture;
class Texture2D;
struct AABB;

extern const ColorRGBAf kUVColor;
extern const ColorRGBAf kBoxColor;
extern const ColorRGBAf kPixelPerfectBoxColor;

enum LightmapType
{
    kNoLightmap = -1,
    kStaticLightmap = 0,
    kDynamicLightmap = 1,
};

// Sets "vorla_LightmapST" and "vorla_DynamicLightmapST" to st for the next draws.
void SetStaticAndDynamicLightmapScaleAndOffset(const Vector4f& st);

// Each returns the pass's channel mask, or -1 when the material is missing or
// its pass cannot be set.
int ApplyTextureUVShader(Texture* texture, GITextureType type, const Vector4f& st, const Vector4f& decodeValues);
int ApplyColoredShader(const ColorRGBAf& color);
int ApplyUVsAsPositionsShader(const ColorRGBAf& color, const Vector4f& st, LightmapType type);

void RenderBoundingBox(GfxDevice& device, const AABB& box);
void DoRenderBoundingBox(const AABB& box);

// Where an overlay of a texture goes on a screen: the overlay's viewport at
// (5, 5) and its one-pixel frame around it. Scale <= 0 draws texel for texel.
struct UVOverlayRects
{
    RectT<int> overlay;
    RectT<int> frame;
};
UVOverlayRects CalculateUVOverlayRects(int textureWidth, int textureHeight, int screenWidth, int screenHeight,
                                       float scale);

// A null texture draws nothing; the device's viewport and matrices are kept.
// A selected mesh renderer gets its charts drawn over a scaled overlay (this
// system has no terrains, whose chunk mesh would be drawn the same way).
void DoRenderUVOverlay(Texture2D* texture, LightmapType type, Object* selection, GITextureType giType, float scale);
void DoRenderMeshRendererUVOverlay(LightmapType type, MeshRenderer* renderer);
