// Deferred reflections. Pass 0 (VORLA_REFLECTION_PASS) reflects the view
// ray of one G-buffer pixel about its normal into vorla_SpecCube0 (box
// projected when the probe asks), scales it by the specular colour of
// G-buffer 1 and writes in alpha how far inside the probe box the pixel
// lies against the blend distance; the material's _SrcBlend/_DstBlend
// compose it. Pass 1 hands _CameraReflectionsTexture to the emission buffer
// under the same blend properties: added in HDR, multiplied in as
// exp2(-reflection) into the exp2(-light) buffer otherwise.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
};
layout(location = 0) in vec4 in_POSITION0;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _ScreenParams;
    vec3 _WorldSpaceCameraPos;
    mat4 vorla_CameraInvProjection;
    mat4 vorla_CameraToWorld;
    vec4 vorla_SpecCube0_HDR;
    vec4 vorla_SpecCube0_BoxMin;
    vec4 vorla_SpecCube0_BoxMax;
    vec4 vorla_SpecCube0_ProbePosition;
    vec4 vorla_SpecCube1_ProbePosition;
};
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
#ifdef VORLA_REFLECTION_PASS
layout(binding = 0) uniform sampler2D _CameraDepthTexture;
layout(binding = 1) uniform sampler2D _CameraGBufferTexture1;
layout(binding = 2) uniform sampler2D _CameraGBufferTexture2;
layout(binding = 3) uniform samplerCube vorla_SpecCube0;
void main()
{
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float depth = texture(_CameraDepthTexture, uv).r;
    vec4 view = vorla_CameraInvProjection * vec4(uv * 2.0 - 1.0, depth, 1.0);
    vec3 world = (vorla_CameraToWorld * vec4(view.xyz / view.w, 1.0)).xyz;
    vec3 specular = texture(_CameraGBufferTexture1, uv).rgb;
    vec3 n = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 r = reflect(normalize(world - _WorldSpaceCameraPos), n);
    if (vorla_SpecCube0_ProbePosition.w > 0.0)
    {
        vec3 toMax = (vorla_SpecCube0_BoxMax.xyz - world) / r;
        vec3 toMin = (vorla_SpecCube0_BoxMin.xyz - world) / r;
        vec3 far = max(toMax, toMin);
        r = world + r * min(min(far.x, far.y), far.z) - vorla_SpecCube0_ProbePosition.xyz;
    }
    vec4 sampled = texture(vorla_SpecCube0, r);
    vec3 decoded = sampled.rgb * vorla_SpecCube0_HDR.x;
    vec3 inside = min(world - vorla_SpecCube0_BoxMin.xyz, vorla_SpecCube0_BoxMax.xyz - world);
    float weight = clamp(min(min(inside.x, inside.y), inside.z) / vorla_SpecCube1_ProbePosition.w, 0.0, 1.0);
    o_Color = vec4(decoded * specular, weight);
}
#else
layout(binding = 4) uniform sampler2D _CameraReflectionsTexture;
void main()
{
    vec3 reflection = texture(_CameraReflectionsTexture, gl_FragCoord.xy / _ScreenParams.xy).rgb;
#ifdef VORLA_HDR_ON
    o_Color = vec4(reflection, 1.0);
#else
    o_Color = vec4(exp2(-reflection), 1.0);
#endif
}
#endif
#endif
