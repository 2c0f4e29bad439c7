layout(std140, binding = 1) uniform LightGlobals
{
    vec4 _ScreenParams;
    vec4 _LightPos;
    vec4 _LightDir;
    vec4 _LightColor;
    mat4 vorla_CameraInvProjection;
    mat4 vorla_CameraToWorld;
    mat4 vorla_WorldToLight;
};
layout(binding = 8) uniform sampler2D _CameraDepthTexture;
layout(binding = 9) uniform sampler2D _LightTexture0;
#include "Include-ShadowAtPixel.metal"
// 1 / (1 + 25 x), faded to 0 between 0.64 and 1 of the squared range.
float Attenuate(float x)
{
    float a = 1.0 / (1.0 + 25.0 * x);
    return x < 0.64 ? a : (x > 1.0 ? 0.0 : a * (1.0 - (x - 0.64) / 0.36));
}
// One light's light at the drawn pixel at uv with normal n, before albedo.
vec3 LightAtPixel(vec2 uv, vec3 n)
{
    float depth = texture(_CameraDepthTexture, uv).r;
    // Window depth is clip depth: 0 to 1.
    vec4 view = vorla_CameraInvProjection * vec4(uv * 2.0 - 1.0, depth, 1.0);
    // The projection looks down -z; the camera-to-world matrix takes +z forward.
    vec3 world = (vorla_CameraToWorld * vec4(view.xyz / view.w * vec3(1.0, 1.0, -1.0), 1.0)).xyz;
    vec3 l;
    float attenuation = 1.0;
#if defined(POINT) || defined(SPOT)
    vec3 toLight = _LightPos.xyz - world;
    l = normalize(toLight);
    attenuation = Attenuate(dot(toLight, toLight) * _LightPos.w);
#if defined(SPOT)
    vec4 lightCoord = vorla_WorldToLight * vec4(world, 1.0);
    // The light's projection looks down its -z: w is negative in front of it.
    vec2 cookieCoord = lightCoord.xy / min(lightCoord.w, -1e-4);
    bool inCone = lightCoord.w < 0.0 && cookieCoord == clamp(cookieCoord, 0.0, 1.0);
    attenuation *= inCone ? texture(_LightTexture0, clamp(cookieCoord, 0.0, 1.0)).a : 0.0;
#endif
#else
    l = -_LightDir.xyz;
#endif
    attenuation *= ShadowAt(world, uv);
    return _LightColor.rgb * max(0.0, dot(n, l)) * attenuation;
}
// The light buffer's value: the light itself in HDR, exp2(-light) otherwise.
vec4 LightBufferValue(vec3 light)
{
#ifdef VORLA_HDR_ON
    return vec4(light, 1.0);
#else
    return vec4(exp2(-light), 1.0);
#endif
}
