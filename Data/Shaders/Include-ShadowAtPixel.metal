// One light's shadow at a world position, 1 where the light reaches it and
// the light's shadow strength (_LightShadowData.x) where it is hidden: under
// SHADOWS_SCREEN the screen-space mask at the screen coordinate, under
// SHADOWS_DEPTH (spot lights) a comparison with the light's map at
// vorla_WorldToShadow0, under SHADOWS_CUBE (point lights) a comparison with
// the light's cube map in the direction from the light; 1 without a shadow.
#if defined(SHADOWS_SCREEN)
layout(binding = 10) uniform sampler2D _ShadowMapTexture;
float ShadowAt(vec3 world, vec2 screenUV)
{
    return texture(_ShadowMapTexture, screenUV).r;
}
#elif defined(SHADOWS_DEPTH)
layout(std140, binding = 2) uniform ShadowGlobals
{
    mat4 vorla_WorldToShadow0;
    vec4 _LightShadowData;
};
layout(binding = 10) uniform sampler2DShadow _ShadowMapTexture;
float ShadowAt(vec3 world, vec2 screenUV)
{
    vec4 coord = vorla_WorldToShadow0 * vec4(world, 1.0);
    return mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, coord.xyz / coord.w));
}
#elif defined(SHADOWS_CUBE)
// The cube holds each face's window depth: the distance along the face's
// axis through the face's projection (_LightProjectionParams). The casters
// were drawn with a depth offset, as for spot lights.
layout(std140, binding = 2) uniform ShadowGlobals
{
    vec4 _LightPositionRange;
    vec4 _LightProjectionParams;
    vec4 _LightShadowData;
};
layout(binding = 10) uniform samplerCubeShadow _ShadowMapTexture;
float ShadowAt(vec3 world, vec2 screenUV)
{
    vec3 fromLight = world - _LightPositionRange.xyz;
    vec3 a = abs(fromLight);
    float axis = max(a.x, max(a.y, a.z));
    float depth = -_LightProjectionParams.x + _LightProjectionParams.y / axis;
    return mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, vec4(fromLight, clamp(depth, 0.0, 1.0))));
}
#else
float ShadowAt(vec3 world, vec2 screenUV)
{
    return 1.0;
}
#endif
