#version 300 es
// "_TexA" over "_TexB" by "_value" (1: all of A) at level "_Level".
#include "Include-CubeFaceVertex.glsl"
#ifdef FRAGMENT
precision highp float;
uniform highp samplerCube _TexA;
uniform highp samplerCube _TexB;
uniform float _Level;
uniform float _value;
in highp vec3 v_Direction;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = mix(textureLod(_TexB, v_Direction, _Level), textureLod(_TexA, v_Direction, _Level), _value);
}
#endif
