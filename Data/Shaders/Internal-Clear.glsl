#version 300 es
// Clears by drawing a full-screen triangle at the clear depth in the clear
// colour; the pass's state decides which of colour, depth and stencil it writes.
#ifdef VERTEX
uniform float _ClearDepth;
#if __VERSION__ >= 300
void main()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, _ClearDepth * 2.0 - 1.0, 1.0);
}
#else
// Without a vertex number the corners are the clear quad's own, 0 to 1 over
// the target.
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = vec4(in_POSITION0.xy * 2.0 - 1.0, _ClearDepth * 2.0 - 1.0, 1.0);
}
#endif
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _ClearColor;
layout(location = 0) out vec4 o_Color;
void main()
{
    o_Color = _ClearColor;
}
#endif
