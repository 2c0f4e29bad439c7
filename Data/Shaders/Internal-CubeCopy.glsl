#version 300 es
// Writes "_MainTex" in the face direction at level of detail "_Level".
#include "Include-CubeFaceVertex.glsl"
#ifdef FRAGMENT
precision highp float;
uniform highp samplerCube _MainTex;
uniform float _Level;
in highp vec3 v_Direction;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = textureLod(_MainTex, v_Direction, _Level);
}
#endif
