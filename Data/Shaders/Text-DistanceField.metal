// Rich text from a distance-field atlas. The atlas's alpha is 0.5 on a
// glyph's edge and moves by 0.5 per _GradientScale texels, rising inwards;
// n = (alpha - 0.5) * 2 is therefore the signed distance in units of the
// gradient range. Every effect width is given in those units and scaled by
// the ratio the text components write (_ScaleRatioA for the face and
// outline, B for the glow, C for the underlay), which keeps it inside the
// range the atlas holds. Edges are smoothed over the distance's screen
// derivative. A negative uv1.y (the packed scale) marks a bold glyph, which
// is dilated by _WeightBold instead of _WeightNormal.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
    float _FaceDilate;
    float _WeightNormal;
    float _WeightBold;
    float _ScaleRatioA;
};
layout(location = 0) in vec4 in_POSITION0;
layout(location = 2) in vec4 in_COLOR0;
layout(location = 3) in vec2 in_TEXCOORD0;
layout(location = 4) in vec2 in_TEXCOORD1;
layout(location = 0) out vec4 v_Color;
layout(location = 1) out vec2 v_TexCoord;
layout(location = 2) out vec2 v_Position;
layout(location = 3) out float v_Bias;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_Color = in_COLOR0;
    v_TexCoord = in_TEXCOORD0;
    v_Position = in_POSITION0.xy;
    float weight = in_TEXCOORD1.y < 0.0 ? _WeightBold : _WeightNormal;
    v_Bias = (_FaceDilate + weight * 0.25) * _ScaleRatioA;
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _FaceColor;
    vec4 _OutlineColor;
    float _OutlineWidth;
    float _OutlineSoftness;
    float _ScaleRatioA;
    float _GradientScale;
    vec4 _UnderlayColor;
    float _UnderlayOffsetX;
    float _UnderlayOffsetY;
    float _UnderlayDilate;
    float _UnderlaySoftness;
    float _ScaleRatioC;
    float _TextureWidth;
    float _TextureHeight;
    vec4 _GlowColor;
    float _GlowOffset;
    float _GlowInner;
    float _GlowOuter;
    float _GlowPower;
    float _ScaleRatioB;
    vec4 _MaskRect;
    float _MaskSoftnessX;
    float _MaskSoftnessY;
    vec4 _ClipRect;
};
layout(binding = 0) uniform sampler2D _MainTex;
layout(location = 0) in vec4 v_Color;
layout(location = 1) in vec2 v_TexCoord;
layout(location = 2) in vec2 v_Position;
layout(location = 3) in float v_Bias;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;

float Distance(vec2 uv)
{
    return (texture(_MainTex, uv).a - 0.5) * 2.0;
}

// How much of the pixel lies where n is above the edge: 0.5 on the edge,
// ramping over one pixel's change of n plus the softness.
float Coverage(float n, float edge, float softness)
{
    float width = max(fwidth(n), 1e-5) + softness;
    return clamp((n - edge) / width + 0.5, 0.0, 1.0);
}

// b under a, both premultiplied.
vec4 Under(vec4 a, vec4 b)
{
    return a + b * (1.0 - a.a);
}

void main()
{
    float n = Distance(v_TexCoord) + v_Bias;
    float outline = _OutlineWidth * _ScaleRatioA;
    float softness = _OutlineSoftness * _ScaleRatioA;
    vec4 face = _FaceColor * v_Color;
    vec4 line = vec4(_OutlineColor.rgb, _OutlineColor.a * v_Color.a);
    // The outline straddles the edge: half its width outside, half inside.
    float inner = Coverage(n, outline * 0.5, softness);
    float outer = Coverage(n, -outline * 0.5, softness);
    vec4 color = mix(vec4(line.rgb * line.a, line.a), vec4(face.rgb * face.a, face.a), inner) * outer;
#ifdef VORLA_TEXT_GLOW
    // Centred _GlowOffset outside the edge, fading over _GlowOuter outwards
    // and _GlowInner inwards.
    float g = n + _GlowOffset * _ScaleRatioB;
    float reach = max((g < 0.0 ? _GlowOuter : _GlowInner) * _ScaleRatioB, 1e-5);
    float glow = pow(1.0 - clamp(abs(g) / reach, 0.0, 1.0), 1.0 / max(_GlowPower, 0.01));
    float glowAlpha = glow * _GlowColor.a * v_Color.a;
    color = Under(color, vec4(_GlowColor.rgb * glowAlpha, glowAlpha));
#endif
#ifdef VORLA_TEXT_UNDERLAY
    vec2 shift = vec2(_UnderlayOffsetX, _UnderlayOffsetY) * (_ScaleRatioC * _GradientScale) /
                 max(vec2(_TextureWidth, _TextureHeight), vec2(1.0));
    float u = Distance(v_TexCoord - shift) + v_Bias + _UnderlayDilate * _ScaleRatioC;
    float underlayAlpha = Coverage(u, 0.0, _UnderlaySoftness * _ScaleRatioC) * _UnderlayColor.a * v_Color.a;
    color = Under(color, vec4(_UnderlayColor.rgb * underlayAlpha, underlayAlpha));
#endif
#if defined(VORLA_TEXT_MASK_SOFT) || defined(VORLA_TEXT_MASK_HARD)
    vec2 margin = min(v_Position - _MaskRect.xy, _MaskRect.zw - v_Position);
#ifdef VORLA_TEXT_MASK_SOFT
    vec2 keep = clamp(margin / max(vec2(_MaskSoftnessX, _MaskSoftnessY), vec2(1e-5)), 0.0, 1.0);
#else
    vec2 keep = step(vec2(0.0), margin);
#endif
    color *= keep.x * keep.y;
#endif
#ifdef VORLA_UI_CLIP_RECT
    vec2 inside = step(_ClipRect.xy, v_Position) * step(v_Position, _ClipRect.zw);
    color *= inside.x * inside.y;
#endif
#ifdef VORLA_UI_ALPHA_CLIP
    if (color.a < 0.001)
        discard;
#endif
    // Straight colour for alpha blending.
    o_Color = vec4(color.rgb / max(color.a, 1e-5), color.a);
}
#endif
