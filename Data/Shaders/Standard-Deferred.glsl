#version 300 es
// The default diffuse surface's G-buffer pass: _Color as albedo, no
// specular, the world normal packed into 0..1, and the ambient light of the
// spherical harmonics as the light buffer's start. In low dynamic range the
// light buffer holds exp2(-light), so that lights multiply into it.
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
uniform vec4 _Color;
uniform vec4 vorla_SHAr;
uniform vec4 vorla_SHAg;
uniform vec4 vorla_SHAb;
uniform vec4 vorla_SHBr;
uniform vec4 vorla_SHBg;
uniform vec4 vorla_SHBb;
uniform vec4 vorla_SHC;
in highp vec3 v_Normal;
layout(location = 0) out vec4 o_Albedo;
layout(location = 1) out vec4 o_Specular;
layout(location = 2) out vec4 o_Normal;
layout(location = 3) out vec4 o_Light;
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
    o_Albedo = vec4(_Color.rgb, 1.0);
    o_Specular = vec4(0.0);
    o_Normal = vec4(n * 0.5 + 0.5, 1.0);
    vec3 ambient = _Color.rgb * AmbientSH(n);
#ifdef VORLA_HDR_ON
    o_Light = vec4(ambient, 1.0);
#else
    o_Light = vec4(exp2(-ambient), 1.0);
#endif
}
#endif
