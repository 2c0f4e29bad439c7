#version 300 es
// Lens flares: each element's image times its vertex colour (the flare's
// colour, brightness and fade), added to the target.
#include "Include-ColorTexCoordVertex.glsl"
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _FlareTexture;
in lowp vec4 v_Color;
in highp vec2 v_TexCoord;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = vec4(texture(_FlareTexture, v_TexCoord).rgb * v_Color.rgb, 0.0);
}
#endif
