#pragma once
// The names the UI, legacy-text and rich-text shaders are found and driven
// by: shader names, property names and keywords. The shaders under Data/,
// the data builder, the canvas, stencil materials and the text components
// all read them from here, so a rename is made once.

#include <cstdint>

namespace UI
{
// Shaders, as the script mapper finds them.
inline constexpr const char* kDefaultShader = "UI/Default";
inline constexpr const char* kDefaultETC1Shader = "UI/DefaultETC1";
// The legacy text's shader: a built-in resource of its own name and ID.
inline constexpr const char* kFontShader = "Hidden/Font";
inline constexpr const char* kFontShaderResource = "Font.shader";
inline constexpr int64_t kFontShaderResourceID = 10101;
// The rich text's distance-field and sprite shaders.
inline constexpr const char* kDistanceFieldShader = "Scrivane/Distance Field";
inline constexpr const char* kTextSpriteShader = "Scrivane/Sprite";

// Global: the depth compare function UI shaders test with (8 for overlays,
// 4 while cameras draw canvases).
inline constexpr const char* kGUIZTestMode = "vorla_GUIZTestMode";

// Per sub-batch, set by the canvas.
inline constexpr const char* kMainTex = "_MainTex";
inline constexpr const char* kMainTexTexelSize = "_MainTex_TexelSize";
inline constexpr const char* kAlphaTex = "_AlphaTex";
inline constexpr const char* kTextureSampleAdd = "_TextureSampleAdd";
inline constexpr const char* kUseClipRect = "_UseClipRect";
inline constexpr const char* kClipRect = "_ClipRect";
inline constexpr const char* kClipRectKeyword = "VORLA_UI_CLIP_RECT";

// Material tint of the UI and font shaders.
inline constexpr const char* kColor = "_Color";

// Stencil and colour-write state, bound to the passes' fixed-function state.
// Defaults: reference 0, operation keep (0), comparison always (8), read and
// write masks 255, colour mask 15.
inline constexpr const char* kStencilRef = "_StencilRef";
inline constexpr const char* kStencilOp = "_StencilPass";
inline constexpr const char* kStencilComp = "_StencilCompare";
inline constexpr const char* kStencilReadMask = "_StencilReadMask";
inline constexpr const char* kStencilWriteMask = "_StencilWriteMask";
inline constexpr const char* kColorMask = "_ColorWriteMask";
// Alpha clipping of stencil-writing copies: fragments with alpha below 0.001
// are discarded under the keyword.
inline constexpr const char* kUseAlphaClip = "_UseAlphaClip";
inline constexpr const char* kAlphaClipKeyword = "VORLA_UI_ALPHA_CLIP";

// The distance-field text shader's properties. "_MainTex" is the atlas; the
// mask rectangle is its own property, not "_ClipRect".
inline constexpr const char* kFaceColor = "_FaceColor";
inline constexpr const char* kFaceDilate = "_FaceDilate";
inline constexpr const char* kOutlineColor = "_OutlineColor";
inline constexpr const char* kOutlineWidth = "_OutlineWidth";
inline constexpr const char* kOutlineSoftness = "_OutlineSoftness";
inline constexpr const char* kUnderlayColor = "_UnderlayColor";
inline constexpr const char* kUnderlayOffsetX = "_UnderlayOffsetX";
inline constexpr const char* kUnderlayOffsetY = "_UnderlayOffsetY";
inline constexpr const char* kUnderlayDilate = "_UnderlayDilate";
inline constexpr const char* kUnderlaySoftness = "_UnderlaySoftness";
inline constexpr const char* kGlowColor = "_GlowColor";
inline constexpr const char* kGlowOffset = "_GlowOffset";
inline constexpr const char* kGlowInner = "_GlowInner";
inline constexpr const char* kGlowOuter = "_GlowOuter";
inline constexpr const char* kGlowPower = "_GlowPower";
inline constexpr const char* kWeightNormal = "_WeightNormal";
inline constexpr const char* kWeightBold = "_WeightBold";
// Bitmap (non-distance-field) materials' mesh padding.
inline constexpr const char* kPadding = "_Padding";
inline constexpr const char* kGradientScale = "_GradientScale";
inline constexpr const char* kPerspectiveCorrection = "_PerspectiveCorrection";
inline constexpr const char* kTextureWidth = "_TextureWidth";
inline constexpr const char* kTextureHeight = "_TextureHeight";
inline constexpr const char* kEnvironmentMap = "_EnvironmentMap";
inline constexpr const char* kEnvironmentMatrix = "_EnvironmentMatrix";
inline constexpr const char* kEnvironmentRotation = "_EnvironmentRotation";
inline constexpr const char* kMaskRect = "_MaskRect";
inline constexpr const char* kMaskSoftnessX = "_MaskSoftnessX";
inline constexpr const char* kMaskSoftnessY = "_MaskSoftnessY";
// Written from the effect values so that every effect stays inside the
// atlas's distance range.
inline constexpr const char* kScaleRatioA = "_ScaleRatioA";
inline constexpr const char* kScaleRatioB = "_ScaleRatioB";
inline constexpr const char* kScaleRatioC = "_ScaleRatioC";
// Depth test and culling, set on materials by name.
inline constexpr const char* kZTestMode = "_ZTestMode";
inline constexpr const char* kCullMode = "_CullMode";

// The distance-field text shader's keywords.
inline constexpr const char* kGlowKeyword = "VORLA_TEXT_GLOW";
inline constexpr const char* kUnderlayKeyword = "VORLA_TEXT_UNDERLAY";
inline constexpr const char* kRatiosOffKeyword = "VORLA_TEXT_RATIOS_OFF";
// Masking by the mask rectangle: soft edges (mask type 2), hard edges (type
// 1), and by texture.
inline constexpr const char* kMaskSoftKeyword = "VORLA_TEXT_MASK_SOFT";
inline constexpr const char* kMaskHardKeyword = "VORLA_TEXT_MASK_HARD";
inline constexpr const char* kMaskTextureKeyword = "VORLA_TEXT_MASK_TEXTURE";
} // namespace UI
