#version 300 es
// The GUI texture: the texel times the vertex colour, doubled, so that a
// colour of 0.5 draws the texture as it is. For immediate quads.
#include "Include-ColorTexCoordVertex.glsl"
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = texture(_MainTex, v_TexCoord) * v_Color * 2.0;
}
#endif
