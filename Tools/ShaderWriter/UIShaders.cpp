/*
 * Turns a fixed table of shader definitions into variant source texts and into serialized
 * properties with one pass. Two paths start from the same definition: UIShaderProgramVariants
 * makes the texts to be packed as blob entries, and MakeUIShader makes the pass whose programs
 * point at such entries by number. Both take their order from UIShaderVariants, and that shared
 * order is what ties a program to its text. The pass is built in layers: GlslPass gives an opaque
 * base, Blended overrides part of it, and the shader's kind sets or binds the rest.
 */
#include "Tools/ShaderWriter/UIShaders.h"

#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/UI/UIShaderNames.h"

#include <limits>

namespace shaderwriter
{
namespace
{
// Several rows share UI-Default.glsl. They differ in names and in the define, which also decides
// in MakeUIShader whether the shader gets a separate alpha texture.
const UIShaderDefinition kDefinitions[] = {
    {10770, "UI-Default.shader", UI::kDefaultShader, "UI-Default.glsl", nullptr, UIShaderKind::kUI},
    {10771, "UI-DefaultETC1.shader", UI::kDefaultETC1Shader, "UI-Default.glsl", "VORLA_ETC1_ALPHA", UIShaderKind::kUI},
    {UI::kFontShaderResourceID, UI::kFontShaderResource, UI::kFontShader, "Internal-Font.glsl", nullptr,
     UIShaderKind::kFont},
    {10772, "Text-DistanceField.shader", UI::kDistanceFieldShader, "Text-DistanceField.glsl", nullptr,
     UIShaderKind::kDistanceField},
    // The sprites of rich text draw with the UI program under a name of their own.
    {10773, "Text-Sprite.shader", UI::kTextSpriteShader, "UI-Default.glsl", nullptr, UIShaderKind::kUI},
};

// Engine enum values the pass state uses.
constexpr float kBlendSrcAlpha = 5;
constexpr float kBlendOneMinusSrcAlpha = 10;
constexpr float kCompareLessEqual = 4;
constexpr float kCompareAlways = 8;

// Appends, as the other property helpers do, so the order of calls is the order of the stored
// properties, and a repeated name would be stored twice.
void Float(Lumaq::SerializedShader& parsed, const char* name, float value)
{
    Lumaq::SerializedProperty p;
    p.m_Name = name;
    p.m_Description = name;
    p.m_Type = 2;
    p.m_DefValue[0] = value;
    parsed.m_PropInfo.m_Props.push_back(p);
}

// Colours are stored in gamma space and converted where drawing is linear.
void Color(Lumaq::SerializedShader& parsed, const char* name, float r, float g, float b, float a)
{
    Lumaq::SerializedProperty p;
    p.m_Name = name;
    p.m_Description = name;
    p.m_Type = 0;
    p.m_DefValue[0] = r;
    p.m_DefValue[1] = g;
    p.m_DefValue[2] = b;
    p.m_DefValue[3] = a;
    parsed.m_PropInfo.m_Props.push_back(p);
}

void Vector(Lumaq::SerializedShader& parsed, const char* name, float x, float y, float z, float w)
{
    // Color appends the property with its four values, and the next line changes the type of that
    // last element, so nothing may be appended in between.
    Color(parsed, name, x, y, z, w);
    parsed.m_PropInfo.m_Props.back().m_Type = 1;
}

void Texture(Lumaq::SerializedShader& parsed, const char* name, const char* defaultName)
{
    Lumaq::SerializedProperty p;
    p.m_Name = name;
    p.m_Description = name;
    p.m_Type = 4;
    // A texture's default is a name, not numbers; m_DefValue is not set here.
    p.m_DefTexture.m_DefaultName = defaultName;
    p.m_DefTexture.m_TexDim = kTexDim2D;
    parsed.m_PropInfo.m_Props.push_back(p);
}

void Bind(Lumaq::SerializedShaderFloatValue& value, const char* name)
{
    // Sets the name only; the literal val set earlier by GlslPass or Blended stays in place beside
    // it.
    value.name.Init(name);
}

// The six stencil and colour-mask properties and the alpha-clip switch,
// bound to the pass; defaults keep the stencil untouched and write colour.
void Stencil(Lumaq::SerializedShader& parsed, Lumaq::SerializedPass& pass)
{
    // The properties must carry the same names as the bindings below. Their defaults for
    // comparison and masks, 8 and 255, repeat the literal values that GlslPass put into the state.
    Float(parsed, UI::kStencilComp, kCompareAlways);
    Float(parsed, UI::kStencilRef, 0);
    Float(parsed, UI::kStencilOp, 0);
    Float(parsed, UI::kStencilWriteMask, 255);
    Float(parsed, UI::kStencilReadMask, 255);
    Float(parsed, UI::kColorMask, 15);
    // Has no binding below, because it is not part of the pass state.
    Float(parsed, UI::kUseAlphaClip, 0);
    Lumaq::SerializedShaderState& state = pass.m_State;
    Bind(state.stencilRef, UI::kStencilRef);
    Bind(state.stencilOp.comp, UI::kStencilComp);
    Bind(state.stencilOp.pass, UI::kStencilOp);
    Bind(state.stencilReadMask, UI::kStencilReadMask);
    Bind(state.stencilWriteMask, UI::kStencilWriteMask);
    // Only the first render target's mask is bound.
    Bind(state.rtBlend[0].colMask, UI::kColorMask);
}

// Alpha blending without depth writes, drawn from both sides.
void Blended(Lumaq::SerializedPass& pass)
{
    // Must run after GlslPass, whose depth write of 1 is replaced here. With a source alpha of
    // 0.25 the source colour is weighted 0.25 and the colour behind it 0.75.
    Lumaq::SerializedShaderState& state = pass.m_State;
    state.rtBlend[0].srcBlend.val = kBlendSrcAlpha;
    state.rtBlend[0].destBlend.val = kBlendOneMinusSrcAlpha;
    state.rtBlend[0].srcBlendAlpha.val = kBlendSrcAlpha;
    state.rtBlend[0].destBlendAlpha.val = kBlendOneMinusSrcAlpha;
    state.zWrite.val = 0;
    state.culling.val = 0;
}

// Builds each combination that takes one keyword from every choice, where an empty string means
// none. The last choice varies fastest: {"", A} and {"", B} give {}, {B}, {A}, {A, B}.
std::vector<std::vector<std::string>> Product(const std::vector<std::vector<std::string>>& choices)
{
    // Starts with one empty set, not with none, as there would otherwise be nothing to extend. An
    // empty list of choices therefore yields that single set.
    std::vector<std::vector<std::string>> sets = {{}};
    for (const std::vector<std::string>& choice : choices)
    {
        std::vector<std::vector<std::string>> next;
        for (const std::vector<std::string>& set : sets)
            for (const std::string& keyword : choice)
            {
                std::vector<std::string> extended = set;
                // The empty string is left out of the set, so no define without a name is written
                // for it later.
                if (!keyword.empty())
                    extended.push_back(keyword);
                next.push_back(extended);
            }
        sets = next;
    }
    return sets;
}
} // namespace

std::span<const UIShaderDefinition> UIShaderDefinitions()
{
    // The span refers to the static table, so it stays valid while the program runs.
    return kDefinitions;
}

// A set's position becomes its blob index, so reordering the choices or adding one renumbers
// variants. Texts and passes made before and after such a change do not fit together.
std::vector<std::vector<std::string>> UIShaderVariants(const UIShaderDefinition& shader)
{
    switch (shader.kind)
    {
        case UIShaderKind::kUI:
            return Product({{"", UI::kClipRectKeyword}, {"", UI::kAlphaClipKeyword}});
        case UIShaderKind::kFont:
            return {{}};
        case UIShaderKind::kDistanceField:
            // Gives 2 * 2 * 3 * 2 * 2 = 48 sets. Counting from the last choice, the steps are 1,
            // 2, 4, 12 and 24, so glow with the hard mask alone is number 12 + 2 * 4 = 20.
            return Product({{"", UI::kUnderlayKeyword},
                            {"", UI::kGlowKeyword},
                            {"", UI::kMaskSoftKeyword, UI::kMaskHardKeyword},
                            {"", UI::kClipRectKeyword},
                            {"", UI::kAlphaClipKeyword}});
    }
    // Reached only by a kind outside the enumerators; it still gets one variant without keywords.
    return {{}};
}

std::string UIShaderVariantText(const UIShaderDefinition& shader, const std::string& code,
                                const std::vector<std::string>& keywords)
{
    std::string defines;
    if (shader.define != nullptr)
        defines += std::string("#define ") + shader.define + " 1\n";
    for (const std::string& keyword : keywords)
        defines += "#define " + keyword + " 1\n";
    std::string text = code;
    // GLSL wants the version line before anything else, so the defines go in after the first
    // newline. GlslES100FromES300 also looks for that version on the first line. In a text without
    // a newline, npos + 1 wraps to 0 and the defines land at the front.
    text.insert(text.find('\n') + 1, defines);
    return text;
}

std::vector<ProgramVariant> UIShaderProgramVariants(const UIShaderDefinition& shader, const std::string& code)
{
    std::vector<ProgramVariant> variants;
    // metalCode keeps its empty default, so CompressForGLES given these variants as they are adds
    // no Metal section.
    for (const std::vector<std::string>& keywords : UIShaderVariants(shader))
        variants.push_back({keywords, UIShaderVariantText(shader, code, keywords)});
    return variants;
}

// Appends to both `parsed` and `sub`, so each should be fresh for a shader; a second call would
// store the properties and the pass again.
void MakeUIShader(const UIShaderDefinition& shader, Lumaq::SerializedShader& parsed, Lumaq::SerializedSubShader& sub)
{
    std::vector<uint32_t> indices;
    // Numbers 0 to n - 1 match the entries only if the blob was packed in the order of
    // UIShaderProgramVariants.
    for (uint32_t i = 0; i < UIShaderVariants(shader).size(); ++i)
        indices.push_back(i);
    Lumaq::SerializedPass pass = GlslPass("", indices, kGLESProgramTypes);
    Blended(pass);
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    switch (shader.kind)
    {
        case UIShaderKind::kUI:
            Texture(parsed, UI::kMainTex, "white");
            // Follows the define, so among the table's rows only the ETC1 one gets this property.
            if (shader.define != nullptr)
                Texture(parsed, UI::kAlphaTex, "white");
            Color(parsed, UI::kColor, 1, 1, 1, 1);
            Vector(parsed, UI::kTextureSampleAdd, 0, 0, 0, 0);
            // An infinite rectangle contains every finite point, so nothing is clipped until a
            // real one is set.
            Vector(parsed, UI::kClipRect, -kInfinity, -kInfinity, kInfinity, kInfinity);
            Stencil(parsed, pass);
            // Overlays and cameras set the depth test they draw with.
            Bind(pass.m_State.zTest, UI::kGUIZTestMode);
            break;
        case UIShaderKind::kFont:
            Texture(parsed, UI::kMainTex, "white");
            Color(parsed, UI::kColor, 1, 1, 1, 1);
            // A fixed value replacing the "always" of GlslPass; this kind binds no state to
            // properties.
            pass.m_State.zTest.val = kCompareLessEqual;
            break;
        // One property list serves all 48 variants, so the underlay, glow and mask values are
        // stored whichever keywords a variant has.
        case UIShaderKind::kDistanceField:
            Texture(parsed, UI::kMainTex, "white");
            Color(parsed, UI::kFaceColor, 1, 1, 1, 1);
            Float(parsed, UI::kFaceDilate, 0);
            Color(parsed, UI::kOutlineColor, 0, 0, 0, 1);
            Float(parsed, UI::kOutlineWidth, 0);
            Float(parsed, UI::kOutlineSoftness, 0);
            Color(parsed, UI::kUnderlayColor, 0, 0, 0, 0.5f);
            Float(parsed, UI::kUnderlayOffsetX, 0);
            Float(parsed, UI::kUnderlayOffsetY, 0);
            Float(parsed, UI::kUnderlayDilate, 0);
            Float(parsed, UI::kUnderlaySoftness, 0);
            Color(parsed, UI::kGlowColor, 0, 1, 0, 0.5f);
            Float(parsed, UI::kGlowOffset, 0);
            Float(parsed, UI::kGlowInner, 0.05f);
            Float(parsed, UI::kGlowOuter, 0.05f);
            Float(parsed, UI::kGlowPower, 0.75f);
            Float(parsed, UI::kWeightNormal, 0);
            Float(parsed, UI::kWeightBold, 0.5f);
            Float(parsed, UI::kGradientScale, 5);
            Float(parsed, UI::kPerspectiveCorrection, 0.875f);
            Float(parsed, UI::kTextureWidth, 512);
            Float(parsed, UI::kTextureHeight, 512);
            Texture(parsed, UI::kEnvironmentMap, "black");
            Vector(parsed, UI::kEnvironmentRotation, 0, 0, 0, 0);
            Float(parsed, UI::kScaleRatioA, 1);
            Float(parsed, UI::kScaleRatioB, 1);
            Float(parsed, UI::kScaleRatioC, 1);
            Vector(parsed, UI::kMaskRect, -32767, -32767, 32767, 32767);
            Float(parsed, UI::kMaskSoftnessX, 0);
            Float(parsed, UI::kMaskSoftnessY, 0);
            Vector(parsed, UI::kClipRect, -kInfinity, -kInfinity, kInfinity, kInfinity);
            Stencil(parsed, pass);
            // Text over overlays is not hidden by depth unless asked.
            Float(parsed, UI::kZTestMode, kCompareAlways);
            // The defaults of this property and the one above equal the literals already in the
            // pass, 0 for culling and 8 for the depth test, so binding them does not change the
            // default look.
            Float(parsed, UI::kCullMode, 0);
            Bind(pass.m_State.zTest, UI::kZTestMode);
            Bind(pass.m_State.culling, UI::kCullMode);
            break;
    }
    // Stores a copy, so all changes to the pass have to come before this line.
    sub.m_Passes.push_back(pass);
}
} // namespace shaderwriter
