// Legacy text: the vertex colour (times _Color) with the font atlas's alpha.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-ColorTexCoordVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _Color;
};
layout(binding = 0) uniform texture2D _MainTex;
layout(binding = 0) uniform sampler sampler_MainTex;
layout(location = 0) in vec4 v_Color;
layout(location = 1) in vec2 v_TexCoord;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    o_Color = v_Color * _Color;
    o_Color.a *= texture(sampler2D(_MainTex, sampler_MainTex), v_TexCoord).a;
}
#endif
