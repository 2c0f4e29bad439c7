#version 300 es
// Legacy text: the vertex colour (times _Color) with the font atlas's alpha.
#include "Include-ColorTexCoordVertex.glsl"
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = v_Color * _Color;
    o_Color.a *= texture(_MainTex, v_TexCoord).a;
}
#endif
