#ifdef VERTEX
layout(location = 0) in vec4 in_POSITION0;
layout(location = 3) in vec2 in_TEXCOORD0;
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
    vec4 _MainTex_ST;
};
layout(location = 0) out vec2 v_UV;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_UV = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
