// UI geometry: (the texel + _TextureSampleAdd) times the vertex colour and
// _Color, blended by alpha. With VORLA_ETC1_ALPHA the alpha comes from
// _AlphaTex (textures whose format has no alpha keep it apart). Under
// VORLA_UI_CLIP_RECT fragments outside _ClipRect (xMin, yMin, xMax, yMax, in
// the geometry's own space) get alpha 0; under VORLA_UI_ALPHA_CLIP fragments
// below alpha 0.001 are discarded, so that stencil writes follow the visible
// shape rather than the quads.
#pragma entry vertex VERTEX
#pragma entry fragment FRAGMENT
#ifdef VERTEX
layout(location = 0) in vec4 in_POSITION0;
layout(location = 2) in vec4 in_COLOR0;
layout(location = 3) in vec2 in_TEXCOORD0;
layout(std140, binding = 0) uniform VGlobals
{
    mat4 vorla_ObjectToWorld;
    mat4 vorla_MatrixVP;
};
layout(location = 0) out vec4 v_Color;
layout(location = 1) out vec2 v_TexCoord;
layout(location = 2) out vec2 v_Position;
void main()
{
    gl_Position = vorla_MatrixVP * (vorla_ObjectToWorld * in_POSITION0);
    v_Color = in_COLOR0;
    v_TexCoord = in_TEXCOORD0;
    v_Position = in_POSITION0.xy;
}
#endif
#ifdef FRAGMENT
#include "Include-MetalOutputs.metal"
layout(std140, binding = 0) uniform FGlobals
{
    vec4 _Color;
    vec4 _TextureSampleAdd;
#ifdef VORLA_UI_CLIP_RECT
    vec4 _ClipRect;
#endif
};
layout(binding = 0) uniform sampler2D _MainTex;
#ifdef VORLA_ETC1_ALPHA
layout(binding = 1) uniform sampler2D _AlphaTex;
#endif
layout(location = 0) in vec4 v_Color;
layout(location = 1) in vec2 v_TexCoord;
layout(location = 2) in vec2 v_Position;
layout(location = VORLA_OUTPUT(0)) out vec4 o_Color;
void main()
{
    vec4 texel = texture(_MainTex, v_TexCoord);
#ifdef VORLA_ETC1_ALPHA
    texel.a = texture(_AlphaTex, v_TexCoord).r;
#endif
    vec4 color = (texel + _TextureSampleAdd) * v_Color * _Color;
#ifdef VORLA_UI_CLIP_RECT
    vec2 inside = step(_ClipRect.xy, v_Position) * step(v_Position, _ClipRect.zw);
    color.a *= inside.x * inside.y;
#endif
#ifdef VORLA_UI_ALPHA_CLIP
    if (color.a < 0.001)
        discard;
#endif
    o_Color = color;
}
#endif
