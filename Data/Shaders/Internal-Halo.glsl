#version 300 es
// Light halos: the vertex colour with a soft round falloff from the centre
// of each halo (texture coordinate (0.5, 0.5)) to its ring, added to the target.
#include "Include-ColorTexCoordVertex.glsl"
#ifdef FRAGMENT
precision mediump float;
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
layout(location = 0) out vec4 o_Color;
void main()
{
    float t = 1.0 - clamp(length(v_TexCoord - 0.5) * 2.0, 0.0, 1.0);
    o_Color = vec4(v_Color.rgb * t * t, 0.0);
}
#endif
