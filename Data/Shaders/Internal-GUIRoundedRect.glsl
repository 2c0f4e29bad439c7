#version 300 es
// GUI rounded rectangles: the texel times the vertex colour and _Color,
// inside _Rect's rounded corners (top left, top right, bottom right, bottom
// left) and outside the inner edge that the border widths (left, top, right,
// bottom) leave; faded by the GUI clip texture.
#include "Include-GUIClipVertex.glsl"
#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
uniform lowp vec4 _Color;
uniform highp float _Rect[4];
uniform highp float _CornerRadiuses[4];
uniform highp float _BorderWidths[4];
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
in highp vec2 v_ClipUV;
in highp vec2 v_GUIPosition;
layout(location = 0) out vec4 o_Color;

// Coverage of p by the box from lo to hi with corner radius r at the corner p is nearest.
float Coverage(vec2 p, vec2 lo, vec2 hi, float r)
{
    if (hi.x <= lo.x || hi.y <= lo.y)
        return 0.0;
    vec2 centre = clamp(p, lo + vec2(r), hi - vec2(r));
    vec2 d = p - centre;
    if (p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y)
        return 0.0;
    if (r <= 0.0 || (abs(d.x) <= 0.0 || abs(d.y) <= 0.0))
        return 1.0;
    return clamp(r - length(d) + 0.5, 0.0, 1.0);
}

void main()
{
    vec2 p = v_GUIPosition;
    vec2 lo = vec2(_Rect[0], _Rect[1]);
    vec2 hi = lo + vec2(_Rect[2], _Rect[3]);
    vec2 mid = (lo + hi) * 0.5;
    int corner = p.y < mid.y ? (p.x < mid.x ? 0 : 1) : (p.x < mid.x ? 3 : 2);
    float r = corner == 0 ? _CornerRadiuses[0] : corner == 1 ? _CornerRadiuses[1] : corner == 2 ? _CornerRadiuses[2] : _CornerRadiuses[3];
    float wx = p.x < mid.x ? _BorderWidths[0] : _BorderWidths[2];
    float wy = p.y < mid.y ? _BorderWidths[1] : _BorderWidths[3];
    float outer = Coverage(p, lo, hi, r);
    vec2 innerLo = lo + vec2(_BorderWidths[0], _BorderWidths[1]);
    vec2 innerHi = hi - vec2(_BorderWidths[2], _BorderWidths[3]);
    float inner = Coverage(p, innerLo, innerHi, max(r - max(wx, wy), 0.0));
    o_Color = texture(_MainTex, v_TexCoord) * v_Color * _Color;
    o_Color.a *= outer * (1.0 - inner) * texture(_GUIClipTexture, v_ClipUV).a;
}
#endif
