// One light's shadow at a world position, 1 where the light reaches it and
// the light's shadow strength (_LightShadowData.x) where it is hidden: under
// SHADOWS_SCREEN the screen-space mask at the screen coordinate, under
// SHADOWS_DEPTH (spot lights) a comparison with the light's map at
// vorla_WorldToShadow0, under SHADOWS_CUBE (point lights) a comparison with
// the light's cube map in the direction from the light; 1 without a shadow.
// OpenGL ES 2 has no cube shadow samplers, and 2D ones only by extension:
// without it a spot's map is a plain depth texture, compared here.
#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
float ShadowAt(highp vec3 world, vec2 screenUV)
{
    return texture(_ShadowMapTexture, screenUV).r;
}
#elif defined(SHADOWS_DEPTH)
uniform highp mat4 vorla_WorldToShadow0;
uniform highp vec4 _LightShadowData;
#if __VERSION__ >= 300
uniform highp sampler2DShadow _ShadowMapTexture;
float CompareShadowMap(highp vec3 coord)
{
    return texture(_ShadowMapTexture, coord);
}
#elif defined(GL_EXT_shadow_samplers)
uniform highp sampler2DShadow _ShadowMapTexture;
float CompareShadowMap(highp vec3 coord)
{
    return shadow2DEXT(_ShadowMapTexture, coord);
}
#else
uniform highp sampler2D _ShadowMapTexture;
float CompareShadowMap(highp vec3 coord)
{
    return texture2D(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;
}
#endif
float ShadowAt(highp vec3 world, vec2 screenUV)
{
    highp vec4 coord = vorla_WorldToShadow0 * vec4(world, 1.0);
    return mix(_LightShadowData.x, 1.0, CompareShadowMap(coord.xyz / coord.w));
}
#elif defined(SHADOWS_CUBE)
// The cube holds each face's window depth: the distance along the face's
// axis through the face's projection (_LightProjectionParams). The casters
// were drawn with a depth offset, as for spot lights.
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightProjectionParams;
uniform highp vec4 _LightShadowData;
#if __VERSION__ >= 300
uniform highp samplerCubeShadow _ShadowMapTexture;
float CompareShadowCube(highp vec3 direction, highp float depth)
{
    return texture(_ShadowMapTexture, vec4(direction, depth));
}
#else
// Its cube maps, when it renders any, are comparison textures that only a
// cube shadow sampler may read: the point light is drawn unshadowed.
float CompareShadowCube(highp vec3 direction, highp float depth)
{
    return 1.0;
}
#endif
float ShadowAt(highp vec3 world, vec2 screenUV)
{
    highp vec3 fromLight = world - _LightPositionRange.xyz;
    highp vec3 a = abs(fromLight);
    highp float axis = max(a.x, max(a.y, a.z));
    highp float depth = -_LightProjectionParams.x + _LightProjectionParams.y / axis;
    return mix(_LightShadowData.x, 1.0, CompareShadowCube(fromLight, clamp(depth, 0.0, 1.0)));
}
#else
float ShadowAt(highp vec3 world, vec2 screenUV)
{
    return 1.0;
}
#endif
