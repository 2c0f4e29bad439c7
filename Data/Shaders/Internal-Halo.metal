// Light halos: the vertex colour with a soft round falloff from the centre
// of each halo (texture coordinate (0.5, 0.5)) to its ring, added to the target.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-ColorTexCoordVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(location = 0) in vec4 v_Color;
layout(location = 1) in vec2 v_TexCoord;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    float t = 1.0 - clamp(length(v_TexCoord - 0.5) * 2.0, 0.0, 1.0);
    o_Color = vec4(v_Color.rgb * t * t, 0.0);
}
#endif
