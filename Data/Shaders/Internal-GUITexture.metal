// The GUI texture: the texel times the vertex colour, doubled, so that a
// colour of 0.5 draws the texture as it is. For immediate quads.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-ColorTexCoordVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(binding = 0) uniform texture2D _MainTex;
layout(binding = 0) uniform sampler sampler_MainTex;
layout(location = 0) in vec4 v_Color;
layout(location = 1) in vec2 v_TexCoord;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    o_Color = texture(sampler2D(_MainTex, sampler_MainTex), v_TexCoord) * v_Color * 2.0;
}
#endif
