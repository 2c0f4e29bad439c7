// Screen-space motion in viewport units (current minus previous position,
// both through the non-jittered matrices). VORLA_OBJECT_MOTION: an object
// drawn at its current place, its previous place through _PreviousM; no
// motion under _ForceNoMotion. Otherwise the camera's own motion: the
// full-screen quad's normals are the camera-space rays at the near plane,
// scaled to the depth texture's point; VORLA_COPY_DEPTH also writes that
// depth, for a target that has its own depth buffer.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
    mat4 _PreviousM;
    mat4 _PreviousVP;
    mat4 _NonJitteredVP;
    float _MotionVectorDepthBias;
};
layout(location = 0) in vec4 in_POSITION0;
#ifdef VORLA_OBJECT_MOTION
layout(location = 0) out vec4 v_Current;
layout(location = 1) out vec4 v_Previous;
void main()
{
    vec4 world = vorla_ObjectToWorld * in_POSITION0;
    gl_Position = vorla_MatrixVP * world;
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    v_Current = _NonJitteredVP * world;
    v_Previous = _PreviousVP * (_PreviousM * in_POSITION0);
}
#else
layout(location = 1) in vec3 in_NORMAL0;
layout(location = 2) out vec2 v_UV;
layout(location = 3) out vec3 v_Ray;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * vec4(in_POSITION0.xy, 0.0, 1.0));
    v_UV = in_POSITION0.xy;
    v_Ray = in_NORMAL0;
}
#endif
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    float _ForceNoMotion;
    vec4 _ZBufferParams;
    mat4 vorla_CameraToWorld;
    mat4 _PreviousVP;
    mat4 _NonJitteredVP;
};
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
#ifdef VORLA_OBJECT_MOTION
layout(location = 0) in vec4 v_Current;
layout(location = 1) in vec4 v_Previous;
void main()
{
    vec2 motion = (v_Current.xy / v_Current.w - v_Previous.xy / v_Previous.w) * 0.5;
    o_Color = vec4(_ForceNoMotion > 0.5 ? vec2(0.0) : motion, 0.0, 1.0);
}
#else
layout(binding = 0) uniform sampler2D _CameraDepthTexture;
layout(location = 2) in vec2 v_UV;
layout(location = 3) in vec3 v_Ray;
void main()
{
    float raw = texture(_CameraDepthTexture, v_UV).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * raw + _ZBufferParams.w);
    vec4 world = vorla_CameraToWorld * vec4(v_Ray * (eyeDepth / v_Ray.z), 1.0);
    vec4 current = _NonJitteredVP * world;
    vec4 previous = _PreviousVP * world;
    o_Color = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);
#ifdef VORLA_COPY_DEPTH
    gl_FragDepth = raw;
#endif
}
#endif
#endif
