#version 300 es
// GUI backgrounds and images: the texel times the vertex colour and _Color,
// faded by the GUI clip texture.
#include "Include-GUIClipVertex.glsl"
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
uniform lowp vec4 _Color;
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
in highp vec2 v_ClipUV;
in highp vec2 v_GUIPosition;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = texture(_MainTex, v_TexCoord) * v_Color * _Color;
    o_Color.a *= texture(_GUIClipTexture, v_ClipUV).a;
}
#endif
