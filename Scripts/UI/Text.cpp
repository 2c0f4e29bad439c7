/*
 * Implements a text graphic: property setters compare, store and mark the graphic dirty, and a
 * later rebuild reaches TextPopulateMesh, which runs the text generator and writes scaled quads
 * into the vertex helper. Two generators are created on demand, one for drawing and one for
 * measuring preferred sizes. The text is tracked for font atlas changes between OnEnable and
 * OnDisable, and m_SuppressFontRebuild mutes those notices while a mesh is being generated. The
 * tables near the end bind these functions to managed names, several of which are also looked up
 * here by string.
 */
#include "Scripts/UI/Text.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/FontUpdateTracker.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/SetPropertyUtility.h"

#include <algorithm>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

constexpr const char* kBuiltinFontName = "Arial.ttf";
constexpr int32_t kDefaultGeneratorCapacity = 50;

// Looked up on the first call and kept, so later calls cost no search by name.
DravikClass* TextClass()
{
    static DravikClass* const klass = UIClass("Text");
    return klass;
}

// Valid because TextScript begins with its base, so both pointers have the same address.
GraphicScript* AsGraphic(TextScript* self)
{
    return reinterpret_cast<GraphicScript*>(self);
}

// Finds the method by name and parameter count alone. Callers keep the result in a static, so the
// search runs once per call site.
DravikMethod* GeneratorMethod(const char* name, int parameters)
{
    return dravik_class_get_method_from_name(ScriptClassOf<TextGeneratorScript>(), name, parameters);
}

bool FontDynamic(FontScript* font)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Font::get_dynamic()", font);
}

int32_t FontSize(FontScript* font)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Font::get_fontSize()", font);
}

ObjectScript* FontMaterial(FontScript* font)
{
    return VORLA_INTERNAL_CALL(ObjectScript*, "VorlaEngine.Font::get_material()", font);
}

// Allocation alone runs no constructor, so the generator is constructed explicitly before it is
// handed out.
TextGeneratorScript* NewGenerator(int32_t capacity)
{
    auto* generator = reinterpret_cast<TextGeneratorScript*>(dravik_object_new(ScriptClassOf<TextGeneratorScript>()));
    TextGeneratorConstruct(generator, capacity);
    return generator;
}

// Measuring has its own generator, so a preferred-size query leaves the vertices held by the
// drawing generator untouched.
TextGeneratorScript* LayoutGenerator(TextScript* self)
{
    if (self->m_CachedLayoutGenerator == nullptr)
        self->m_CachedLayoutGenerator = NewGenerator(kDefaultGeneratorCapacity);
    return self->m_CachedLayoutGenerator;
}

// Invoked virtually, so a subclass that overrides the text property decides what is drawn.
// GetText, the body registered here, just returns m_Text.
DravikString* TextProperty(TextScript* self)
{
    static DravikMethod* const getter = dravik_class_get_method_from_name(TextClass(), "get_text", 0);
    return reinterpret_cast<DravikString*>(dravik_runtime_invoke_virtual(getter, reinterpret_cast<DravikObject*>(self), nullptr, nullptr));
}

// Null and the zero-length string count as the same empty text.
bool IsEmpty(const DravikString* s)
{
    return s == nullptr || dravik_string_length(s) == 0;
}

// ---- managed bodies ----

void Construct(TextScript* self)
{
    // The settings record, the string and the scratch quad are in place before the base
    // constructor runs, the order C# gives field initializers. Code reached from that constructor
    // can therefore read them.
    self->m_FontData = FontDataDefault();
    self->m_Text = dravik_string_empty();
    self->m_QuadVerts = dravik_array_new(ScriptClassOf<UIVertexScript>(), 4);
    CallBase(TextClass(), ".ctor", self);
    // Written after the base constructor, so it replaces whatever value that left.
    AsGraphic(self)->useLegacyMeshGeneration = false;
}

DravikString* GetText(TextScript* self) { return self->m_Text; }

// Null is stored as the empty string, and replacing one empty text with another does nothing.
// Clearing a text marks vertices only; a change to other, non-empty text marks vertices and
// layout. Equal content counts as unchanged even when it is a different string object.
void SetTextBody(TextScript* self, DravikString* value)
{
    if (IsEmpty(value))
    {
        if (IsEmpty(self->m_Text))
            return;
        self->m_Text = dravik_string_empty();
        GraphicSetVerticesDirty(AsGraphic(self));
        return;
    }
    // m_Text can be null here, and null differs from the non-empty value, so the comparison is
    // skipped and the store goes ahead.
    if (self->m_Text != nullptr && dravik_string_equal(self->m_Text, value))
        return;
    self->m_Text = value;
    GraphicSetVerticesDirty(AsGraphic(self));
    GraphicSetLayoutDirty(AsGraphic(self));
}

// Reads through m_FontData, so the record must exist; Construct creates it.
template<auto Field>
auto GetSetting(TextScript* self)
{
    return self->m_FontData->*Field;
}

// Vertices, then layout unless the setting only moves glyphs.
template<auto Field, class T, bool Layout = true>
void SetSetting(TextScript* self, T value)
{
    // SetStruct stores the value and reports whether it differed. Assigning the current value
    // therefore triggers no rebuild.
    if (!SetStruct(self->m_FontData->*Field, value))
        return;
    GraphicSetVerticesDirty(AsGraphic(self));
    if (Layout)
        GraphicSetLayoutDirty(AsGraphic(self));
}

// Picks the texture in three steps: the font material's atlas, then the main texture of the
// graphic's own material, then the plain white texture. A font whose material has no texture falls
// through to the second step.
ObjectScript* GetMainTexture(TextScript* self)
{
    FontScript* font = TextFont(self);
    if (!IsNullObject(font))
    {
        ObjectScript* atlas = MaterialMainTextureOf(FontMaterial(font));
        if (!IsNullObject(atlas))
            return atlas;
    }
    ObjectScript* own = AsGraphic(self)->m_Material;
    if (!IsNullObject(own))
        return MaterialMainTextureOf(own);
    return GraphicWhiteTexture(AsGraphic(self));
}

void UpdateGeometry(TextScript* self)
{
    // Found once: every rebuild of a text comes through here.
    static DravikMethod* const base = BaseMethod(TextClass(), "UpdateGeometry", 0);
    // Without a font the base never runs, so the current mesh is left as it is. The base is
    // invoked non-virtually, since a virtual call would come straight back to this override.
    if (!IsNullObject(TextFont(self)) && base != nullptr)
        dravik_runtime_invoke(base, self, nullptr, nullptr);
}

// While disabled the text is untracked and hears nothing of atlas rebuilds, so its cached glyph
// data may be stale. Invalidating the generator makes the next populate lay the text out afresh.
void OnEnable(TextScript* self)
{
    CallBase(TextClass(), "OnEnable", self);
    TextGeneratorInvalidate(TextCachedGenerator(self));
    FontUpdateTrackerTrackText(self);
}

// Undoes OnEnable in reverse: tracking stops first, then the base shuts down.
void OnDisable(TextScript* self)
{
    FontUpdateTrackerUntrackText(self);
    CallBase(TextClass(), "OnDisable", self);
}

// Fixed answers for the layout interface: no input to calculate, minimum size 0, flexible size -1
// and priority 0. Only the preferred sizes are measured.
void Nothing(TextScript*) {}
float Zero(TextScript*) { return 0.0f; }
float MinusOne(TextScript*) { return -1.0f; }
int32_t ZeroPriority(TextScript*) { return 0; }
TextGeneratorScript* LayoutGeneratorManaged(TextScript* self) { return LayoutGenerator(self); }

using FD = FontDataScript;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// A new virtual slot for the text accessors: subclasses may override them, and TextProperty and
// TextSetText reach the override.
constexpr uint32_t kVirtualAccessor = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodSpecialName;
constexpr uint32_t kOverrideAccessor = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig | kDravikMethodSpecialName;
constexpr uint32_t kProtectedOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kInterfaceGetter = kInterfaceMember | kDravikMethodSpecialName;
constexpr uint32_t kNotStored = kDravikFieldPrivate | kDravikFieldNotSerialized;

// Expands to two table rows, a getter and a setter for one FontData member. The layout flag
// becomes SetSetting's last template argument; alignByGeometry is the one row that passes false.
#define VORLA_TEXT_SETTING(name, type, Type, field, layout)                                                        \
    {"get_" name, type, "", kAccessor, DravikInstanceThunkFor<&GetSetting<&FD::field>>},                           \
    {                                                                                                              \
        "set_" name, "System.Void", type, kAccessor, DravikInstanceThunkFor<&SetSetting<&FD::field, Type, layout>> \
    }

const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// The offsets tie managed fields to the native struct, so a member added to TextScript for managed
// use needs a row here too. The generators, the flag and the scratch quad are marked not
// serialized, being working state.
const DravikFieldDefinition kFields[] = {
    {"m_FontData", "VorlaEngine.UI.FontData", offsetof(TextScript, m_FontData), kDravikFieldPrivate, kStored},
    {"m_Text", "System.String", offsetof(TextScript, m_Text), kDravikFieldFamily, kStored},
    {"m_CachedGenerator", "VorlaEngine.TextGenerator", offsetof(TextScript, m_CachedGenerator), kNotStored},
    {"m_CachedLayoutGenerator", "VorlaEngine.TextGenerator", offsetof(TextScript, m_CachedLayoutGenerator), kNotStored},
    {"m_SuppressFontRebuild", "System.Boolean", offsetof(TextScript, m_SuppressFontRebuild),
     kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_QuadVerts", "VorlaEngine.UIVertex[]", offsetof(TextScript, m_QuadVerts), kNotStored | kDravikFieldInitOnly},
};

// Names and parameter counts matter beyond managed callers: get_text and set_text are looked up by
// string in this code, and UpdateGeometry is reached by a virtual call that starts from Graphic.
// Renaming a row means changing those lookups as well.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_cachedTextGenerator", "VorlaEngine.TextGenerator", "", kAccessor, DravikInstanceThunkFor<&TextCachedGenerator>},
    {"get_cachedTextGeneratorForLayout", "VorlaEngine.TextGenerator", "", kAccessor, DravikInstanceThunkFor<&LayoutGeneratorManaged>},
    {"get_mainTexture", "VorlaEngine.Texture", "", kOverrideAccessor, DravikInstanceThunkFor<&GetMainTexture>},
    {"FontTextureChanged", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&TextFontTextureChanged>},
    {"get_font", "VorlaEngine.Font", "", kAccessor, DravikInstanceThunkFor<&TextFont>},
    {"set_font", "System.Void", "VorlaEngine.Font", kAccessor, DravikInstanceThunkFor<&TextSetFont>},
    {"get_text", "System.String", "", kVirtualAccessor, DravikInstanceThunkFor<&GetText>},
    {"set_text", "System.Void", "System.String", kVirtualAccessor, DravikInstanceThunkFor<&SetTextBody>},
    VORLA_TEXT_SETTING("supportRichText", "System.Boolean", bool, m_RichText, true),
    VORLA_TEXT_SETTING("resizeTextForBestFit", "System.Boolean", bool, m_BestFit, true),
    VORLA_TEXT_SETTING("resizeTextMinSize", "System.Int32", int32_t, m_MinSize, true),
    VORLA_TEXT_SETTING("resizeTextMaxSize", "System.Int32", int32_t, m_MaxSize, true),
    VORLA_TEXT_SETTING("alignment", "VorlaEngine.TextAnchor", int32_t, m_Alignment, true),
    VORLA_TEXT_SETTING("alignByGeometry", "System.Boolean", bool, m_AlignByGeometry, false),
    VORLA_TEXT_SETTING("fontSize", "System.Int32", int32_t, m_FontSize, true),
    VORLA_TEXT_SETTING("horizontalOverflow", "VorlaEngine.HorizontalWrapMode", int32_t, m_HorizontalOverflow, true),
    VORLA_TEXT_SETTING("verticalOverflow", "VorlaEngine.VerticalWrapMode", int32_t, m_VerticalOverflow, true),
    VORLA_TEXT_SETTING("lineSpacing", "System.Single", float, m_LineSpacing, true),
    VORLA_TEXT_SETTING("fontStyle", "VorlaEngine.FontStyle", int32_t, m_FontStyle, true),
    {"get_pixelsPerUnit", "System.Single", "", kAccessor, DravikInstanceThunkFor<&TextPixelsPerUnit>},
    {"GetGenerationSettings", "VorlaEngine.TextGenerationSettings", "VorlaEngine.Vector2", kDravikMethodPublic,
     DravikInstanceThunkFor<&TextGetGenerationSettings>},
    {"GetTextAnchorPivot", "VorlaEngine.Vector2", "VorlaEngine.TextAnchor", kDravikMethodPublic | kDravikMethodStatic,
     DravikThunkFor<&TextGetTextAnchorPivot>},
    {"AssignDefaultFont", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&TextAssignDefaultFont>},
    {"OnPopulateMesh", "System.Void", "VorlaEngine.UI.VertexHelper", kProtectedOverride, DravikInstanceThunkFor<&TextPopulateMesh>},
    {"UpdateGeometry", "System.Void", "", kProtectedOverride, DravikInstanceThunkFor<&UpdateGeometry>},
    {"OnEnable", "System.Void", "", kProtectedOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kProtectedOverride, DravikInstanceThunkFor<&OnDisable>},
    {"CalculateLayoutInputHorizontal", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"CalculateLayoutInputVertical", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"get_minWidth", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&Zero>},
    {"get_preferredWidth", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&TextPreferredWidth>},
    {"get_flexibleWidth", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&MinusOne>},
    {"get_minHeight", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&Zero>},
    {"get_preferredHeight", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&TextPreferredHeight>},
    {"get_flexibleHeight", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&MinusOne>},
    {"get_layoutPriority", "System.Int32", "", kInterfaceGetter, DravikInstanceThunkFor<&ZeroPriority>},
};
#undef VORLA_TEXT_SETTING

constexpr char kMenu[] = "UI/Text";
const DravikAttributeDefinition kClassAttributes[] = {{"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kMenu, 10>}};
const char* const kInterfaces[] = {"VorlaEngine.UI.ILayoutElement"};
// sizeof(TextScript) gives the instance size, so managed objects have room for the base and for
// the fields listed above.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "Text", kImageBaseClassName, kDravikClassPublic, sizeof(TextScript), kFields, kMethods, kClassAttributes, kInterfaces},
};
} // namespace

// m_FontData is dereferenced unchecked; only the font inside it may be null.
FontScript* TextFont(TextScript* text)
{
    return text->m_FontData->m_Font;
}

// The tracker receives the text alone, so the old font must still be in the record when untracking
// and the new one must be there before tracking. Swapped steps would leave the text listed under
// the wrong font. The early return uses engine equality, so null set over a destroyed font changes
// nothing.
void TextSetFont(TextScript* text, FontScript* font)
{
    if (CompareBaseObjects(reinterpret_cast<ObjectScript*>(text->m_FontData->m_Font), reinterpret_cast<ObjectScript*>(font)))
        return;
    FontUpdateTrackerUntrackText(text);
    text->m_FontData->m_Font = font;
    FontUpdateTrackerTrackText(text);
    GraphicSetAllDirty(AsGraphic(text));
}

// A string is a reference, so the parameter slot holds the pointer itself; value-type arguments
// elsewhere pass the address of the value.
void TextSetText(TextScript* text, DravikString* value)
{
    static DravikMethod* const setter = dravik_class_get_method_from_name(TextClass(), "set_text", 1);
    void* params[] = {value};
    dravik_runtime_invoke_virtual(setter, reinterpret_cast<DravikObject*>(text), params, nullptr);
}

void TextSetFontSize(TextScript* text, int32_t size)
{
    SetSetting<&FD::m_FontSize, int32_t>(text, size);
}

void TextSetAlignment(TextScript* text, int32_t anchor)
{
    SetSetting<&FD::m_Alignment, int32_t>(text, anchor);
}

// Generator pixels per canvas unit. A dynamic font, or no font, uses the canvas scale; a
// fixed-size font is stretched to the requested size instead. With a native size of 16 and a
// requested size of 32 the result is 0.5, so a glyph 10 pixels wide covers 10 / 0.5 = 20 units.
// Without a canvas the result is 1.
float TextPixelsPerUnit(TextScript* text)
{
    BehaviourScript* canvas = GraphicCanvas(AsGraphic(text));
    if (IsNullObject(canvas))
        return 1.0f;
    FontScript* font = TextFont(text);
    if (IsNullObject(font) || FontDynamic(font))
        return CanvasScaleFactorOf(canvas);
    const int32_t own = text->m_FontData->m_FontSize;
    const int32_t native = FontSize(font);
    // Keeps the division below from a zero divisor and the result above zero, since callers divide
    // by it in turn.
    if (own <= 0 || native <= 0)
        return 1.0f;
    return float(native) / float(own);
}

// Gathers everything the generator needs into one value. Drawing passes the rect's size as
// extents, while the preferred-size queries pass 0 for the dimension they leave open.
TextGenerationSettingsScript TextGetGenerationSettings(TextScript* text, Vector2Script extents)
{
    const FontDataScript& data = *text->m_FontData;
    TextGenerationSettingsScript s{};
    s.font = data.m_Font;
    s.color = AsGraphic(text)->m_Color;
    // Sizes are sent for dynamic fonts only. For a fixed-size font they stay 0 from the
    // initializer above, and the requested size takes effect through scaleFactor.
    if (!IsNullObject(data.m_Font) && FontDynamic(data.m_Font))
    {
        s.fontSize = data.m_FontSize;
        s.resizeTextMinSize = data.m_MinSize;
        s.resizeTextMaxSize = data.m_MaxSize;
    }
    s.lineSpacing = data.m_LineSpacing;
    s.richText = data.m_RichText;
    s.scaleFactor = TextPixelsPerUnit(text);
    s.fontStyle = data.m_FontStyle;
    s.anchor = data.m_Alignment;
    s.alignByGeometry = data.m_AlignByGeometry;
    s.resizeTextForBestFit = data.m_BestFit;
    s.updateBounds = false;
    s.verticalOverflow = data.m_VerticalOverflow;
    s.horizontalOverflow = data.m_HorizontalOverflow;
    s.extents = extents;
    s.pivot = RectTransformPivot(GraphicRectTransform(AsGraphic(text)));
    s.generateOutOfBounds = false;
    return s;
}

// Anchors run 0 to 8 in rows of three from the top left. Anchor 5 gives column 5 % 3 = 2 and row 5
// / 3 = 1, so the pivot is (1, 0.5), the middle of the right edge. Values outside the range give
// (0, 0), the same as anchor 6.
Vector2Script TextGetTextAnchorPivot(int32_t anchor)
{
    if (anchor < 0 || anchor > 8)
        return {0.0f, 0.0f};
    const float column[3] = {0.0f, 0.5f, 1.0f};
    const float row[3] = {1.0f, 0.5f, 0.0f};
    return {column[anchor % 3], row[anchor / 3]};
}

// Created on first use, with the current text length as capacity, or 50 for empty text. A later,
// longer text keeps the same generator.
TextGeneratorScript* TextCachedGenerator(TextScript* text)
{
    if (text->m_CachedGenerator == nullptr)
        text->m_CachedGenerator = NewGenerator(IsEmpty(text->m_Text) ? kDefaultGeneratorCapacity : dravik_string_length(text->m_Text));
    return text->m_CachedGenerator;
}

// Generates glyph vertices in pixels, scales them to units, shifts the block onto the pixel grid
// and fills the helper. Without a font it returns before touching the helper or the flag.
void TextPopulateMesh(TextScript* text, VertexHelperScript* vh)
{
    if (IsNullObject(TextFont(text)))
        return;
    // Until the reset at the end, TextFontTextureChanged ignores its calls. A notice raised by the
    // generation itself would otherwise invalidate the generator whose vertices are read below.
    text->m_SuppressFontRebuild = true;
    const RectScript rect = RectTransformRect(GraphicRectTransform(AsGraphic(text)));
    TextGenerationSettingsScript settings = TextGetGenerationSettings(text, {rect.m_Width, rect.m_Height});
    TextGeneratorScript* generator = TextCachedGenerator(text);
    static DravikMethod* const populate = GeneratorMethod("PopulateWithErrors", 3);
    void* params[] = {TextProperty(text), &settings, GetGameObject(reinterpret_cast<ComponentScript*>(text))};
    // The results come back unboxed: a rebuild allocates no box for them.
    bool populated = false;
    dravik_runtime_invoke_value(populate, generator, params, &populated, sizeof populated, nullptr);

    int32_t count = 0;
    const UIVertexScript* records = TextGeneratorVertexRecords(generator, &count);
    // Converts generator pixels to canvas units: at 2 pixels per unit the factor is 0.5, and a
    // vertex at x = 30 lands at 15.
    const float unitsPerPixel = 1.0f / TextPixelsPerUnit(text);
    // Leaves out the last four vertices: a count of 12 gives n = 8, two quads. A count of 0 gives
    // -4, and the loops below then run no step.
    const int32_t n = count - 4;
    Vector2Script offset{0.0f, 0.0f};
    // Guards records[0], which exists only when something was generated.
    if (count > 0)
    {
        // The first vertex stands for the whole block. If it lies at x = 10.3 and is adjusted to
        // 10, the offset is -0.3 and the same shift goes to the other vertices, so glyph spacing
        // is kept.
        const Vector2Script p{records[0].position.x * unitsPerPixel, records[0].position.y * unitsPerPixel};
        static DravikMethod* const adjust = dravik_class_get_method_from_name(UIClass("Graphic"), "PixelAdjustPoint", 1);
        void* point[] = {const_cast<Vector2Script*>(&p)};
        Vector2Script adjusted = p;
        // When the call yields no value the unadjusted point is used, which makes the offset zero.
        if (!dravik_runtime_invoke_value(adjust, text, point, &adjusted, sizeof adjusted, nullptr))
            adjusted = p;
        offset = {adjusted.x - p.x, adjusted.y - p.y};
    }
    // Compares the squared length, so 1e-10 stands for a shift of 0.00001 units; anything shorter
    // counts as no move.
    const bool moves = offset.x * offset.x + offset.y * offset.y >= 1e-10f;
    UIVertexScript* quad = dravik_array_data<UIVertexScript>(text->m_QuadVerts);
    // Copies vertex i into scratch slot i & 3, then replaces its position with the scaled and
    // shifted one. The slot is returned so the caller can tell when it reaches 3 and the quad is
    // complete.
    auto place = [&](int32_t i) {
        const int32_t k = i & 3;
        UIVertexScript& v = quad[k];
        v = records[i];
        v.position = ScaledPosition(records[i].position, unitsPerPixel, offset, moves);
        return k;
    };
    // All quads at once where the helper has room, the scratch quad then
    // filled as the one-quad-at-a-time loop leaves it.
    if (VertexHelperSetScaledQuads(vh, records, n, unitsPerPixel, offset, moves))
    {
        // Starts at the last complete quad. For n = 8 it copies vertices 4 to 7; for n = 10 it
        // copies 4 to 9, so 8 and 9 overwrite slots 0 and 1.
        for (int32_t i = std::max(0, (n & ~3) - 4); i < n; ++i)
            place(i);
    }
    else
    {
        // The slow path appends quads one by one, so earlier content has to go first. A quad is
        // added when its fourth vertex is placed; one or two leftover vertices never reach the
        // helper.
        VertexHelperClear(vh);
        for (int32_t i = 0; i < n; ++i)
            if (place(i) == 3)
                VertexHelperAddUIVertexQuad(vh, text->m_QuadVerts);
    }
    text->m_SuppressFontRebuild = false;
}

// Called when the font's atlas changed, which makes previously generated texture coordinates
// outdated.
void TextFontTextureChanged(TextScript* text)
{
    if (IsNullObject(text))
        return;
    if (text->m_SuppressFontRebuild)
        return;
    // Comes before the activity check, so an inactive text also drops its old glyph data.
    TextGeneratorInvalidate(TextCachedGenerator(text));
    if (!IsActive(&AsGraphic(text)->base))
        return;
    // During a graphics or layout rebuild the mesh is redone on the spot; at other times the text
    // is marked dirty for a later one. The method is looked up on Graphic but invoked virtually,
    // so it arrives at the UpdateGeometry override of this class.
    if (IsRebuildingGraphics() || IsRebuildingLayout())
    {
        static DravikMethod* const update = dravik_class_get_method_from_name(UIClass("Graphic"), "UpdateGeometry", 0);
        dravik_runtime_invoke_virtual(update, reinterpret_cast<DravikObject*>(text), nullptr, nullptr);
    }
    else
    {
        GraphicSetAllDirty(AsGraphic(text));
    }
}

// Goes through TextSetFont, so font tracking and dirty marking follow as for any other font.
void TextAssignDefaultFont(TextScript* text)
{
    TextSetFont(text, GetBuiltinResource<FontScript>(dravik_string_new(kBuiltinFontName)));
}

// Measures with zero extents and converts pixels to units: 240 pixels at 2 pixels per unit give
// 120.
float TextPreferredWidth(TextScript* text)
{
    TextGenerationSettingsScript settings = TextGetGenerationSettings(text, {0.0f, 0.0f});
    static DravikMethod* const measure = GeneratorMethod("GetPreferredWidth", 2);
    void* params[] = {text->m_Text, &settings};
    DravikObject* boxed = dravik_runtime_invoke(measure, LayoutGenerator(text), params, nullptr);
    // The float comes back boxed; a missing box counts as width 0.
    const float width = boxed != nullptr ? *static_cast<float*>(dravik_object_unbox(boxed)) : 0.0f;
    return width / TextPixelsPerUnit(text);
}

// Takes the current pixel-adjusted width as the extent, because wrapping at that width can change
// the number of lines. The width should therefore be settled before the height is asked for.
float TextPreferredHeight(TextScript* text)
{
    const RectScript rect = GraphicGetPixelAdjustedRect(AsGraphic(text));
    TextGenerationSettingsScript settings = TextGetGenerationSettings(text, {rect.m_Width, 0.0f});
    static DravikMethod* const measure = GeneratorMethod("GetPreferredHeight", 2);
    void* params[] = {text->m_Text, &settings};
    DravikObject* boxed = dravik_runtime_invoke(measure, LayoutGenerator(text), params, nullptr);
    const float height = boxed != nullptr ? *static_cast<float*>(dravik_object_unbox(boxed)) : 0.0f;
    return height / TextPixelsPerUnit(text);
}

// The span views a table with static storage, so it stays valid after the call.
std::span<const DravikClassDefinition> GetTextScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
