// The default diffuse surface: Lambert lighting of _Color. The base pass
// (VORLA_BASE_PASS) adds the main directional light, the ambient spherical
// harmonics and, under VERTEXLIGHT_ON, four vertex lights; the add pass
// adds one more light, attenuated by its distance through vorla_WorldToLight
// (directional lights, w 0 in _WorldSpaceLightPos0, are not attenuated).
// Under SPOT that matrix projects: the cone is the alpha of _LightTexture0
// at the projected coordinate, only in front of the light and inside the
// texture's square. The shadow-caster pass (VORLA_SHADOW_CASTER) writes
// depth alone, moved by a directional light's biases (vorla_LightShadowBias).
// Under LIGHTMAP_ON the base pass takes the baked lightmap at
// the second UV set (through vorla_LightmapST, decoded by
// vorla_Lightmap_HDR) in place of the ambient harmonics; DIRLIGHTMAP_COMBINED
// adds its dominant direction from vorla_LightmapInd. Shadows scale the light:
// under SHADOWS_SCREEN by the screen-space mask at the pixel, under
// SHADOWS_DEPTH (spot lights) by a comparison with the light's map at
// vorla_WorldToShadow0, under SHADOWS_CUBE (point lights) by a comparison
// with the light's cube map in the direction from the light.
// Under DYNAMICLIGHTMAP_ON the base pass takes the realtime GI lightmap at
// the third UV set (through vorla_DynamicLightmapST) in place of the
// ambient harmonics, decoded by vorla_DynamicLightmap_HDR as
// (x a rgb)^y: x 5 for RGBM texels, 1 for RGB9e5 ones (a 1), y 1/2.2 in
// gamma colour space; DIRLIGHTMAP_COMBINED adds its dominant direction from
// vorla_DynamicDirectionality. The meta pass (VORLA_META_PASS) draws the
// surface flat at its place in the lightmap (the static UVs when
// vorla_MetaVertexControl.x is set, else the realtime ones) and writes, as
// vorla_MetaFragmentControl asks, the albedo (x; raised to
// vorla_OneOverOutputBoost and clamped to vorla_MaxOutputValue, in the
// colour space the colours are in: the sRGB target stores it as sRGB either
// way) or the emission _EmissionColor (y) made linear, alpha 1 marking the
// covered texels.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
    // The shadow caster's, for a directional light: x depth bias in clip
    // units, y 1, z normal bias in world units; local lights (y 0) compare
    // with their own bias.
    vec4 vorla_LightShadowBias;
    vec4 vorla_LightmapST;
    vec4 vorla_DynamicLightmapST;
    vec4 vorla_MetaVertexControl;
};
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec3 in_NORMAL0;
layout(location = 0) out vec3 v_World;
layout(location = 1) out vec3 v_Normal;
#if defined(LIGHTMAP_ON) || defined(VORLA_META_PASS)
layout(location = 4) in vec2 in_TEXCOORD1;
#endif
#ifdef LIGHTMAP_ON
layout(location = 2) out vec2 v_LightmapUV;
#endif
#if defined(DYNAMICLIGHTMAP_ON) || defined(VORLA_META_PASS)
layout(location = 5) in vec2 in_TEXCOORD2;
#endif
#ifdef DYNAMICLIGHTMAP_ON
layout(location = 3) out vec2 v_DynamicLightmapUV;
#endif
void main()
{
#ifdef VORLA_META_PASS
    vec2 uv = vorla_MetaVertexControl.x > 0.0 ? in_TEXCOORD1 * vorla_LightmapST.xy + vorla_LightmapST.zw
                                                    : in_TEXCOORD2 * vorla_DynamicLightmapST.xy + vorla_DynamicLightmapST.zw;
    gl_Position = vorla_MatrixVP * vec4(uv, 0.0, 1.0);
    v_World = vec3(0.0);
    v_Normal = vec3(0.0, 0.0, 1.0);
    return;
#endif
    vec4 world = vorla_ObjectToWorld * in_POSITION0;
    v_Normal = mat3(vorla_ObjectToWorld) * in_NORMAL0;
#ifdef VORLA_SHADOW_CASTER
    // The caster sinks along its normal and moves away from the light, so
    // that a surface does not shadow itself where the map's texels (or a
    // filter's neighbouring ones) see it nearer than it is.
    float directional = step(0.5, vorla_LightShadowBias.y);
    world.xyz -= normalize(v_Normal) * (vorla_LightShadowBias.z * directional);
    gl_Position = vorla_MatrixVP * world;
    gl_Position.z += vorla_LightShadowBias.x * directional * gl_Position.w;
#else
    gl_Position = vorla_MatrixVP * world;
#endif
    v_World = world.xyz;
#ifdef LIGHTMAP_ON
    v_LightmapUV = in_TEXCOORD1 * vorla_LightmapST.xy + vorla_LightmapST.zw;
#endif
#ifdef DYNAMICLIGHTMAP_ON
    v_DynamicLightmapUV = in_TEXCOORD2 * vorla_DynamicLightmapST.xy + vorla_DynamicLightmapST.zw;
#endif
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _Color;
    vec4 _WorldSpaceLightPos0;
    vec4 _LightColor0;
    vec4 _ScreenParams;
    vec4 vorla_Lightmap_HDR;
    vec4 vorla_DynamicLightmap_HDR;
    vec4 vorla_4LightPosX0;
    vec4 vorla_4LightPosY0;
    vec4 vorla_4LightPosZ0;
    vec4 vorla_4LightAtten0;
    vec4 vorla_LightColor0;
    vec4 vorla_LightColor1;
    vec4 vorla_LightColor2;
    vec4 vorla_LightColor3;
    mat4 vorla_WorldToLight;
    vec4 _EmissionColor;
    vec4 vorla_MetaFragmentControl;
    float vorla_OneOverOutputBoost;
    float vorla_MaxOutputValue;
    float vorla_UseLinearSpace;
};
layout(location = 0) in vec3 v_World;
layout(location = 1) in vec3 v_Normal;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
#include "Include-ShadowAtPixel.metal"
float Shadow()
{
#if defined(SHADOWS_SCREEN)
    return ShadowAt(v_World, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0)));
#else
    return ShadowAt(v_World, vec2(0.0));
#endif
}
#ifdef VORLA_BASE_PASS
#include "Include-AmbientSH.metal"
#ifdef LIGHTMAP_ON
layout(binding = 0) uniform sampler2D vorla_Lightmap;
layout(location = 2) in vec2 v_LightmapUV;
#ifdef DIRLIGHTMAP_COMBINED
layout(binding = 1) uniform sampler2D vorla_LightmapInd;
#endif
// x (w (a - 1) + 1)^y rgb: with w 1 the alpha scales the colour (RGBM).
vec3 BakedLight(vec3 n)
{
    vec4 c = texture(vorla_Lightmap, v_LightmapUV);
    vec3 baked = vorla_Lightmap_HDR.x * pow(vorla_Lightmap_HDR.w * (c.a - 1.0) + 1.0, vorla_Lightmap_HDR.y) * c.rgb;
#ifdef DIRLIGHTMAP_COMBINED
    vec4 direction = texture(vorla_LightmapInd, v_LightmapUV);
    baked *= (dot(n, direction.xyz - 0.5) + 0.5) / max(1e-4, direction.w);
#endif
    return baked;
}
#endif
#ifdef DYNAMICLIGHTMAP_ON
layout(binding = 2) uniform sampler2D vorla_DynamicLightmap;
layout(location = 3) in vec2 v_DynamicLightmapUV;
#ifdef DIRLIGHTMAP_COMBINED
layout(binding = 3) uniform sampler2D vorla_DynamicDirectionality;
#endif
vec3 RealtimeLight(vec3 n)
{
    vec4 c = texture(vorla_DynamicLightmap, v_DynamicLightmapUV);
    vec3 realtime = pow(vorla_DynamicLightmap_HDR.x * c.a * c.rgb, vec3(vorla_DynamicLightmap_HDR.y));
#ifdef DIRLIGHTMAP_COMBINED
    vec4 direction = texture(vorla_DynamicDirectionality, v_DynamicLightmapUV);
    realtime *= (dot(n, direction.xyz - 0.5) + 0.5) / max(1e-4, direction.w);
#endif
    return realtime;
}
#endif
#else
#ifdef SPOT
layout(binding = 4) uniform sampler2D _LightTexture0;
#endif
// 1 / (1 + 25 x), faded to 0 between 0.64 and 1 of the squared range.
float Attenuate(float x)
{
    float a = 1.0 / (1.0 + 25.0 * x);
    return x < 0.64 ? a : (x > 1.0 ? 0.0 : a * (1.0 - (x - 0.64) / 0.36));
}
#endif
#ifdef VORLA_META_PASS
// Colour properties hold gamma-space values outside linear colour space.
vec3 ToLinear(vec3 c)
{
    return vorla_UseLinearSpace > 0.5 ? c : mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}
#endif
void main()
{
#ifdef VORLA_SHADOW_CASTER
    o_Color = vec4(0.0);
    return;
#endif
#ifdef VORLA_META_PASS
    if (vorla_MetaFragmentControl.x > 0.0)
    {
        vec3 albedo = pow(_Color.rgb, vec3(clamp(vorla_OneOverOutputBoost, 0.0, 1.0)));
        o_Color = vec4(clamp(albedo, 0.0, vorla_MaxOutputValue), 1.0);
    }
    else
        o_Color = vec4(vorla_MetaFragmentControl.y > 0.0 ? ToLinear(_EmissionColor.rgb) : vec3(0.0), 1.0);
    return;
#endif
    vec3 n = normalize(v_Normal);
#ifdef VORLA_BASE_PASS
#if defined(LIGHTMAP_ON)
    vec3 light = _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) * Shadow() + BakedLight(n);
#elif defined(DYNAMICLIGHTMAP_ON)
    vec3 light = _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) * Shadow() + RealtimeLight(n);
#else
    vec3 light = _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) * Shadow() + AmbientSH(n);
#endif
#ifdef VERTEXLIGHT_ON
    vec4 dx = vorla_4LightPosX0 - v_World.x;
    vec4 dy = vorla_4LightPosY0 - v_World.y;
    vec4 dz = vorla_4LightPosZ0 - v_World.z;
    vec4 d2 = max(dx * dx + dy * dy + dz * dz, vec4(1e-6));
    vec4 ndotl = max(vec4(0.0), (dx * n.x + dy * n.y + dz * n.z) * inversesqrt(d2));
    vec4 w = ndotl / (1.0 + d2 * vorla_4LightAtten0);
    light += vorla_LightColor0.rgb * w.x + vorla_LightColor1.rgb * w.y + vorla_LightColor2.rgb * w.z +
             vorla_LightColor3.rgb * w.w;
#endif
    o_Color = vec4(_Color.rgb * light, _Color.a);
#else
    vec3 toLight = _WorldSpaceLightPos0.xyz - v_World * _WorldSpaceLightPos0.w;
#if defined(SPOT)
    vec4 lightCoord = vorla_WorldToLight * vec4(v_World, 1.0);
    // Behind the light the projection mirrors the cone, and outside the
    // cookie's square lies outside the spot angle: nothing is lit there. The
    // sample is taken clamped (it may run on both sides of the choice; far
    // coordinates stall software rasterisers).
    vec2 cookieCoord = lightCoord.xy / max(lightCoord.w, 1e-4) + 0.5;
    bool inCone = lightCoord.w > 0.0 && cookieCoord == clamp(cookieCoord, 0.0, 1.0);
    float cone = inCone ? texture(_LightTexture0, clamp(cookieCoord, 0.0, 1.0)).a : 0.0;
    float attenuation = cone * Attenuate(dot(lightCoord.xyz, lightCoord.xyz));
#elif defined(POINT)
    vec3 lightCoord = (vorla_WorldToLight * vec4(v_World, 1.0)).xyz;
    float attenuation = Attenuate(dot(lightCoord, lightCoord));
#else
    float attenuation = 1.0;
    if (_WorldSpaceLightPos0.w != 0.0)
    {
        vec3 lightCoord = (vorla_WorldToLight * vec4(v_World, 1.0)).xyz;
        attenuation = Attenuate(dot(lightCoord, lightCoord));
    }
#endif
    vec3 l = normalize(toLight);
    o_Color = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(n, l)) * attenuation * Shadow(), 0.0);
#endif
}
#endif
