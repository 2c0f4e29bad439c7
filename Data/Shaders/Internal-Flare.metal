// Lens flares: each element's image times its vertex colour (the flare's
// colour, brightness and fade), added to the target.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-ColorTexCoordVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(binding = 0) uniform texture2D _FlareTexture;
layout(binding = 0) uniform sampler sampler_FlareTexture;
layout(location = 0) in vec4 v_Color;
layout(location = 1) in vec2 v_TexCoord;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    o_Color = vec4(texture(sampler2D(_FlareTexture, sampler_FlareTexture), v_TexCoord).rgb * v_Color.rgb, 0.0);
}
#endif
