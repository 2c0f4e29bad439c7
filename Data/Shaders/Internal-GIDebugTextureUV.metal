// A GI texture over a quad, for inspection: the texture coordinates go
// through the static or the dynamic lightmap scale and offset, "_Decode_HDR"
// decodes RGBM texels (x < 0: the texels are used as they are), and with
// "_ConvertToLinearSpace" the linear texels are brought to the gamma target.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
    vec4 vorla_LightmapST;
    vec4 vorla_DynamicLightmapST;
    float _StaticUV1;
};
layout(location = 0) in vec4 in_POSITION0;
layout(location = 3) in vec2 in_TEXCOORD0;
layout(location = 0) out vec2 v_TexCoord;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    vec4 st = _StaticUV1 > 0.5 ? vorla_LightmapST : vorla_DynamicLightmapST;
    v_TexCoord = in_TEXCOORD0 * st.xy + st.zw;
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _Decode_HDR;
    float _ConvertToLinearSpace;
};
layout(binding = 0) uniform sampler2D _MainTex;
layout(location = 0) in vec2 v_TexCoord;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    vec4 texel = texture(_MainTex, v_TexCoord);
    vec3 color = _Decode_HDR.x < 0.0 ? texel.rgb : _Decode_HDR.x * pow(texel.a, _Decode_HDR.y) * texel.rgb;
    if (_ConvertToLinearSpace > 0.5)
        color = pow(max(color, vec3(0.0)), vec3(1.0 / 2.2));
    o_Color = vec4(color, 1.0);
}
#endif
