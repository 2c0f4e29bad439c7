// GUI text: the vertex colour times _Color, with the font atlas's alpha and
// faded by the GUI clip texture.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#include "Include-GUIClipVertex.metal"
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _Color;
};
layout(binding = 0) uniform texture2D _MainTex;
layout(binding = 0) uniform sampler sampler_MainTex;
layout(binding = 1) uniform texture2D _GUIClipTexture;
layout(binding = 1) uniform sampler sampler_GUIClipTexture;
layout(location = 0) in vec4 v_Color;
layout(location = 1) in vec2 v_TexCoord;
layout(location = 2) in vec2 v_ClipUV;
layout(location = 3) in vec2 v_GUIPosition;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    o_Color = v_Color * _Color;
    o_Color.a *= texture(sampler2D(_MainTex, sampler_MainTex), v_TexCoord).a *
                 texture(sampler2D(_GUIClipTexture, sampler_GUIClipTexture), v_ClipUV).a;
}
#endif
