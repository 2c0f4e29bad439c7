#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 vorla_ObjectToWorld;
uniform highp mat4 vorla_MatrixVP;
uniform highp vec4 _MainTex_ST;
out highp vec2 v_UV;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_UV = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
