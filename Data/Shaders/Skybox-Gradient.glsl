#version 300 es
// A sky drawn on the unit sphere around the camera from its view directions:
// ground, horizon and zenith colours blended by height, and the sun (the
// skybox's only light) as a soft disc in its colour.
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 vorla_ObjectToWorld;
uniform highp mat4 vorla_MatrixVP;
out highp vec3 v_Direction;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_Direction = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _SkyColor;
uniform vec4 _HorizonColor;
uniform vec4 _GroundColor;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
in highp vec3 v_Direction;
layout(location = 0) out vec4 o_Color;
void main()
{
    highp vec3 d = normalize(v_Direction);
    vec3 sky = d.y >= 0.0 ? mix(_HorizonColor.rgb, _SkyColor.rgb, sqrt(d.y))
                          : mix(_HorizonColor.rgb, _GroundColor.rgb, sqrt(-d.y));
    float sun = pow(max(dot(d, _WorldSpaceLightPos0.xyz), 0.0), 512.0);
    o_Color = vec4(sky + _LightColor0.rgb * sun, 1.0);
}
#endif
