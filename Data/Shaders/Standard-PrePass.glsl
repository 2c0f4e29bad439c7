#version 300 es
// The default diffuse surface on the light pre-pass path. The base pass
// (VORLA_PREPASS_BASE) writes the world normal packed into 0..1 and no
// specular; the final pass reads the light buffer under its pixel (exp2(-light)
// in low dynamic range, light in HDR) and adds the spherical-harmonics
// ambient, all times _Color.
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 vorla_ObjectToWorld;
uniform highp mat4 vorla_MatrixVP;
out highp vec3 v_Normal;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_Normal = mat3(vorla_ObjectToWorld) * in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
in highp vec3 v_Normal;
layout(location = 0) out vec4 o_Color;
#ifdef VORLA_PREPASS_BASE
void main()
{
    o_Color = vec4(normalize(v_Normal) * 0.5 + 0.5, 0.0);
}
#else
uniform vec4 _Color;
uniform vec4 _ScreenParams;
uniform sampler2D _LightBuffer;
uniform vec4 vorla_SHAr;
uniform vec4 vorla_SHAg;
uniform vec4 vorla_SHAb;
uniform vec4 vorla_SHBr;
uniform vec4 vorla_SHBg;
uniform vec4 vorla_SHBb;
uniform vec4 vorla_SHC;
vec3 AmbientSH(vec3 n)
{
    vec4 n4 = vec4(n, 1.0);
    vec3 x1 = vec3(dot(vorla_SHAr, n4), dot(vorla_SHAg, n4), dot(vorla_SHAb, n4));
    vec4 b = n.xyzz * n.yzzx;
    vec3 x2 = vec3(dot(vorla_SHBr, b), dot(vorla_SHBg, b), dot(vorla_SHBb, b));
    vec3 sh = max(x1 + x2 + vorla_SHC.rgb * (n.x * n.x - n.y * n.y), vec3(0.0));
    // The probe holds linear light; the built data renders in gamma space.
    vec3 low = sh * 12.92;
    vec3 high = 1.055 * pow(sh, vec3(1.0 / 2.4)) - 0.055;
    return mix(high, low, vec3(lessThanEqual(sh, vec3(0.0031308))));
}
void main()
{
    vec3 n = normalize(v_Normal);
    vec3 buffer = texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb;
#ifdef VORLA_HDR_ON
    vec3 light = buffer;
#else
    vec3 light = -log2(max(buffer, vec3(1e-5)));
#endif
    o_Color = vec4(_Color.rgb * (light + AmbientSH(n)), 1.0);
}
#endif
#endif
