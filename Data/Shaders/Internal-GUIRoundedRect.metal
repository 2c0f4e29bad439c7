// GUI rounded rectangles: the texel times the vertex colour and _Color,
// inside _Rect's rounded corners (top left, top right, bottom right, bottom
// left) and outside the inner edge that the border widths (left, top, right,
// bottom) leave; faded by the GUI clip texture.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-GUIClipVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _Color;
    vec4 _Rect;
    vec4 _CornerRadiuses;
    vec4 _BorderWidths;
};
layout(binding = 0) uniform texture2D _MainTex;
layout(binding = 0) uniform sampler sampler_MainTex;
layout(binding = 1) uniform texture2D _GUIClipTexture;
layout(binding = 1) uniform sampler sampler_GUIClipTexture;
layout(location = 0) in vec4 v_Color;
layout(location = 1) in vec2 v_TexCoord;
layout(location = 2) in vec2 v_ClipUV;
layout(location = 3) in vec2 v_GUIPosition;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;

float Coverage(vec2 p, vec2 lo, vec2 hi, float r)
{
    if (hi.x <= lo.x || hi.y <= lo.y)
        return 0.0;
    if (p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y)
        return 0.0;
    vec2 d = p - clamp(p, lo + vec2(r), hi - vec2(r));
    if (r <= 0.0 || abs(d.x) <= 0.0 || abs(d.y) <= 0.0)
        return 1.0;
    return clamp(r - length(d) + 0.5, 0.0, 1.0);
}

void main()
{
    vec2 p = v_GUIPosition;
    vec2 lo = _Rect.xy;
    vec2 hi = lo + _Rect.zw;
    vec2 mid = (lo + hi) * 0.5;
    float r = p.y < mid.y ? (p.x < mid.x ? _CornerRadiuses.x : _CornerRadiuses.y)
                          : (p.x < mid.x ? _CornerRadiuses.w : _CornerRadiuses.z);
    float wx = p.x < mid.x ? _BorderWidths.x : _BorderWidths.z;
    float wy = p.y < mid.y ? _BorderWidths.y : _BorderWidths.w;
    float outer = Coverage(p, lo, hi, r);
    float inner = Coverage(p, lo + _BorderWidths.xy, hi - _BorderWidths.zw, max(r - max(wx, wy), 0.0));
    o_Color = texture(sampler2D(_MainTex, sampler_MainTex), v_TexCoord) * v_Color * _Color;
    o_Color.a *= outer * (1.0 - inner) * texture(sampler2D(_GUIClipTexture, sampler_GUIClipTexture), v_ClipUV).a;
}
#endif
