/*
 * Implements, in native code, the managed base class of the rich text components, along with the
 * colour gradient and sprite animator classes, and the tables that describe them to the runtime. A
 * typical setter stores its value, raises pending flags on the component and marks the graphic's
 * vertices, layout or material dirty. Work that belongs to a concrete text, such as building the
 * mesh, is reached through virtual slots whose base bodies mostly do nothing. Native working data
 * lives in a state object made by the constructor and freed on destruction; helpers look it up and
 * cope with its absence. TextPrepareState copies the component's settings into that state before
 * text is converted or parsed.
 */
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/RichText/Text/TextInfoScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibText.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Scripts/RichText/Core/ShaderUtilities.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/RichText/Core/ExtensionMethods.h"
#include "Scripts/RichText/Layout/TextSizeQueries.h"
#include "Scripts/RichText/Layout/VertexFilling.h"
#include "Scripts/RichText/Layout/WordWrapState.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/SetPropertyUtility.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <initializer_list>
#include <type_traits>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using UIScripts::GraphicScript;

constexpr ColorScript kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color32Script kWhite32{255, 255, 255, 255};
// Initial number of entries in the state's material reference table; MakeState creates them all at
// once and TextPrepareState hands the table to the markup code as a span.
constexpr int32_t kMaterialReferenceCount = 32;
constexpr int32_t kTagStackLength = 16;
// Must equal the number of stackArray calls in MakeState: three for ints, three for floats and
// four for colours make ten. The index there grows without a bounds check, so a further stack
// needs a larger count here first.
constexpr int32_t kTagStackCount = 10;
// Equals 256 + 1, the same value that TextLoadDefaultSettings computes for an old alignment of 0:
// (1 << 8) | (1 << 0). It also replaces old values outside the convertible range.
constexpr int32_t kDefaultAlignment = 257;

// Each script struct holds its parent class in a member called base, so every step of .base climbs
// one class. Two steps reach the graphic, six reach the component; a change in the class chain has
// to be followed in both helpers.
GraphicScript* AsGraphic(TextScript* self)
{
    return &self->base.base;
}

ComponentScript* AsComponent(TextScript* self)
{
    return &self->base.base.base.base.base.base;
}

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

// Asks the engine's object comparison instead of testing the pointer, so the engine decides what
// counts as null. Use it for engine objects; plain managed values such as strings and arrays, and
// native pointers, are tested with nullptr in this code.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

// The slot's declaration, found by name once per name literal: a search by
// name compares the texts of every method of the class.
DravikMethod* SlotMethod(const char* name, int count)
{
    // One remembered lookup. The parameter count is part of the key because some slots are
    // overloaded, for example ForceMeshUpdate with no argument and with one.
    struct Slot
    {
        // Compared by address, not by text, and kept for the life of the list, so callers must
        // pass string literals. The same text at another address merely gets an entry of its own.
        const char* name;
        int count;
        DravikMethod* method;
    };
    // Shared by all text components and filled on demand. It has no lock, so lookups have to stay
    // on one thread.
    static dynamic_array<Slot> s_Slots(kMemRichText);
    for (const Slot& slot : s_Slots)
        if (slot.name == name && slot.count == count)
            return slot.method;
    DravikMethod* method = dravik_class_get_method_from_name(TextClass(), name, count);
    // A failed lookup is not remembered, so it is searched again at the next call.
    if (method != nullptr)
        s_Slots.push_back({name, count, method});
    return method;
}

// The component's own override of a slot.
DravikObject* CallSlot(const char* name, TextScript* self, std::initializer_list<void*> arguments = {})
{
    // Room for eight arguments, and the loop does not check it. The longest list passed in this
    // code has four, for InternalCrossFadeColor. Values such as floats, colours and flags go in by
    // address, managed objects as the pointer itself.
    void* params[8] = {};
    int n = 0;
    for (void* a : arguments)
        params[n++] = a;
    // SlotMethod gives the declaration on the text class, and the virtual call picks the body
    // belonging to the object's real class. That is how native code here reaches the overrides of
    // a concrete text.
    return UIScripts::CallVirtual(SlotMethod(name, n), AsObject(self), n > 0 ? params : nullptr);
}

// Copies the value out of a boxed result, or gives the fallback when the call returned null. The
// type is not checked, so T must match the return type registered for the slot.
template<class T>
T Unbox(DravikObject* boxed, T fallback = T{})
{
    return boxed != nullptr ? *static_cast<T*>(dravik_object_unbox(boxed)) : fallback;
}

enum Flag : int
{
    P = 1,   // m_havePropertiesChanged
    S = 2,   // m_isCalculateSizeRequired
    I = 4,   // m_isInputParsingRequired
};
// Bits for Dirty. V | L is 1 + 2 = 3 and marks vertices and layout but not the material. The two
// enums share number values, so a bit from one passed to the other function would compile and do
// something else.
enum Call : int
{
    V = 1,
    L = 2,
    M = 4,
};

// Sets flags and leaves the others untouched, so requests from several setters add up until some
// other step clears them. TextParseInputText, for instance, clears the parsing flag.
void Raise(TextScript* self, int flags)
{
    if (flags & P)
        self->m_havePropertiesChanged = true;
    if (flags & S)
        self->m_isCalculateSizeRequired = true;
    if (flags & I)
        self->m_isInputParsingRequired = true;
}

// Passes the change on to the graphic, in the fixed order vertices, layout, material. Setters call
// it after storing their value, so code run by these calls finds the new one.
void Dirty(TextScript* self, int calls)
{
    if (calls & V)
        UIScripts::GraphicSetVerticesDirty(AsGraphic(self));
    if (calls & L)
        UIScripts::GraphicSetLayoutDirty(AsGraphic(self));
    if (calls & M)
        UIScripts::GraphicSetMaterialDirty(AsGraphic(self));
}

// The overloads of Same let Set and the handwritten setters share one way of asking whether a
// value changed; the type of the field selects the rule.
bool Same(float a, float b) { return FloatEquals(a, b); }
bool Same(int32_t a, int32_t b) { return a == b; }
bool Same(bool a, bool b) { return a == b; }
// Colours and vectors compare as the math library's equality does: within
// its small epsilon of squared distance.
bool Same(Vector4Script a, Vector4Script b) { return Vector4Equality(a, b); }
// Rearranged into a four-component vector, so the squared distance covers all four channels
// together. A very small step in a colour can therefore count as no change, and the setter then
// drops it.
bool Same(ColorScript a, ColorScript b) { return Vector4Equality({a.r, a.g, a.b, a.a}, {b.r, b.g, b.b, b.a}); }
bool Same(Color32Script a, Color32Script b) { return ExtensionMethods::Compare(a, b); }
template<class T>
    requires std::is_pointer_v<T>
bool Same(T a, T b)
{
    // Pointers use the engine's comparison too, so Same and IsNull agree on what null is. The
    // casts require T to point to an engine object's script struct.
    return CompareBaseObjects(reinterpret_cast<ObjectScript*>(a), reinterpret_cast<ObjectScript*>(b));
}

// Declared without a body because it is used inside decltype alone; it takes the member type out
// of a pointer to member.
template<class C, class T>
T MemberTypeOf(T C::*);
// The type of the field a pointer to member names: for &TextScript::m_fontSize it is float. Set
// and Put use it so that their parameter has exactly the field's type, which the thunk is then
// built from.
template<auto Field>
using FieldType = decltype(MemberTypeOf(Field));

// Generic getter body. Each field used as the template argument yields a separate function whose
// address goes into the method table.
template<auto Field>
FieldType<Field> Get(TextScript* self)
{
    return self->*Field;
}

// equal: return; store; flags; calls.
template<auto Field, int Flags, int Calls>
void Set(TextScript* self, FieldType<Field> value)
{
    // An equal value leaves everything alone: no flag is raised and no dirty call is made. Writing
    // the same property each frame therefore costs one comparison.
    if (Same(self->*Field, value))
        return;
    // Stored before the flags and calls, so whatever they trigger reads the new value. Rows with
    // Flags 0, such as the auto-sizing ones, raise nothing and rely on the dirty calls.
    self->*Field = value;
    Raise(self, Flags);
    Dirty(self, Calls);
}

// store; flags; calls, without comparing.
template<auto Field, int Flags, int Calls>
void Put(TextScript* self, FieldType<Field> value)
{
    // Meant for fields where a repeated write should count as a change, or whose type has no Same
    // overload above, such as the four-colour gradient. Assigning an equal value still raises the
    // flags and marks the graphic dirty.
    self->*Field = value;
    Raise(self, Flags);
    Dirty(self, Calls);
}

// ---- the native state ----

DravikClass* Corlib(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

// Builds the native state and wires its parts together. Construct runs it once per component; the
// state then belongs to the component until FreeState.
void MakeState(TextScript* self)
{
    SCV_TextState* state = VORLA_NEW(SCV_TextState, kMemRichText)();
    // Published before it is filled in, so TextStateOf already finds it during the rest of this
    // function.
    self->native = state;
    SCV_MarkupState& m = state->markup;
    DravikClass* const intClass = Corlib("Int32");
    DravikClass* const floatClass = Corlib("Single");
    // The tag stacks live in native memory but store their items in managed arrays. This managed
    // field of the component holds those arrays, so they stay reachable for as long as the
    // component does.
    self->m_tagStackArrays = dravik_array_new(Corlib("Object"), kTagStackCount);
    int32_t next = 0;
    // Makes one backing array and puts it in the next free place of the holder. The order of the
    // calls below thus decides which index each stack's array gets.
    auto stackArray = [&](DravikClass* klass) {
        DravikArray* array = dravik_array_new(klass, kTagStackLength);
        dravik_array_data<DravikArray*>(self->m_tagStackArrays)[next++] = array;
        return array;
    };
    // The stacks receive the address of the field, not the holder array, so self must stay where
    // it is while the state lives.
    DravikArray** const keep = &self->m_tagStackArrays;
    m.MarkTagStacksChanged();
    m.m_fontWeightStack = SCV_XmlTagStack<int32_t>(stackArray(intClass), keep);
    m.m_lineAlignmentStack = SCV_XmlTagStack<int32_t>(stackArray(intClass), keep);
    m.m_actionStack = SCV_XmlTagStack<int32_t>(stackArray(intClass), keep);
    m.m_sizeStack = SCV_XmlTagStack<float>(stackArray(floatClass), keep);
    m.m_indentStack = SCV_XmlTagStack<float>(stackArray(floatClass), keep);
    m.m_baselineOffsetStack = SCV_XmlTagStack<float>(stackArray(floatClass), keep);
    // Colour32 is four bytes: an int array holds it.
    m.m_colorStack = SCV_XmlTagStack<Color32Script>(stackArray(intClass), keep);
    m.m_underlineColorStack = SCV_XmlTagStack<Color32Script>(stackArray(intClass), keep);
    m.m_strikethroughColorStack = SCV_XmlTagStack<Color32Script>(stackArray(intClass), keep);
    m.m_highlightColorStack = SCV_XmlTagStack<Color32Script>(stackArray(intClass), keep);
    // These two stacks take no managed array. Their defaults are an empty material reference and
    // no gradient.
    m.m_materialReferenceStack.SetDefault(MaterialReference());
    m.m_colorGradientStack.SetDefault(nullptr);
    // The entries exist from the start, so the span made in TextPrepareState covers 32 usable
    // references before any text has been parsed.
    state->materialReferences.resize_initialized(kMaterialReferenceCount);
    // From here on the markup state points at its own siblings inside the same state object. The
    // state must therefore not be copied or moved; it is handled by pointer until it is deleted.
    m.m_materialReferenceIndexLookup = &state->materialReferenceIndexLookup;
    state->textInfo.textComponent = self;
    m.m_textInfo = &state->textInfo;
    m.m_spriteAnimator = &state->spriteAnimator;
    // A plain back pointer without ownership. It stays valid because the component deletes the
    // state, not the other way round.
    m.m_textComponent = self;
    m.m_currentFontWeight = 0;
    m.m_currentFontSize = 0.0f;
    m.m_fontScale = 0.0f;
    m.m_fontScaleMultiplier = 0.0f;
    m.m_lineAlignment = 0;
    m.m_spriteIndex = 0;
    m.m_spriteColor = {0, 0, 0, 0};
}

// Does nothing when the state is already gone, so a second call is harmless.
void FreeState(TextScript* self)
{
    SCV_TextState* state = self->native;
    if (state == nullptr)
        return;
    // Cleared before the deletion, so code that asks for the state while it is being torn down
    // gets null and not a half-destroyed object.
    self->native = nullptr;
    VORLA_DELETE(state, kMemRichText);
}

// The pipeline writes its kind; the stored field follows it.
template<class F>
void WithInput(TextScript* self, F&& convert)
{
    // Without a state there is nothing to convert into, so the callback does not run and the
    // stored input source keeps its value.
    SCV_TextState* state = TextStateOf(self);
    if (state == nullptr)
        return;
    // Comes before the conversion because it copies in the rich text and control character
    // settings. Without it the input would be converted under whatever settings the previous run
    // left behind.
    TextPrepareState(self);
    convert(state->input);
    // TextPrepareState copied the field into the state; this is the way back, so the next
    // preparation starts from the kind the conversion chose.
    self->m_inputSource = state->input.m_inputSource;
}

// Every setter of the input ends as the text setter does.
template<class F>
void ConvertInput(TextScript* self, F&& convert)
{
    // Text given this way goes straight into the state's input and m_text is not written. The
    // flags are raised and the graphic marked dirty even when there is no state, and equal text is
    // not filtered out as it is in SetTextBody.
    WithInput(self, convert);
    Raise(self, P | S | I);
    Dirty(self, V | L);
}

// ---- managed bodies ----

void Construct(TextScript* self)
{
    // Sets the fields whose starting value is not zero; a newly allocated managed object has
    // zeros, false and null in the rest. Values loaded from storage later replace the stored ones
    // among them.
    self->m_fontColor32 = kWhite32;
    self->m_fontColor = kWhite;
    self->m_underlineColor = kWhite32;
    self->m_strikethroughColor = kWhite32;
    self->m_highlightColor = kWhite32;
    self->m_fontColorGradient = {kWhite, kWhite, kWhite, kWhite};
    self->m_faceColor = kWhite32;
    self->m_outlineColor = {0, 0, 0, 255};
    self->m_fontSize = 36.0f;
    // Starts equal to m_fontSize. The two part when a size is set while auto-sizing is on; see
    // SetFontSize.
    self->m_fontSizeBase = 36.0f;
    self->m_fontWeight = 400;
    self->m_textAlignment = kDefaultAlignment;
    self->m_wordWrappingRatios = 0.4f;
    // -1 stands for no overflow; GetIsTextOverflowing compares with exactly this value, so index 0
    // counts as overflowing.
    self->m_firstOverflowCharacterIndex = -1;
    self->m_isRichText = true;
    self->m_parseCtrlCharacters = true;
    self->m_ignoreCulling = true;
    self->m_renderMode = kTextRenderAll;
    self->m_maxVisibleCharacters = 99999;
    self->m_maxVisibleWords = 99999;
    self->m_maxVisibleLines = 99999;
    self->m_useMaxVisibleDescender = true;
    self->m_pageToDisplay = 1;
    self->m_flexibleHeight = -1.0f;
    self->m_flexibleWidth = -1.0f;
    // Four vectors, one for each corner of the container.
    self->m_textContainerLocalCorners = dravik_array_new(ScriptClassOf<Vector3Script>(), 4);
    // Defaults and state are in place before the base constructor runs, so anything that one calls
    // on the object already finds them.
    MakeState(self);
    UIScripts::CallBase(TextClass(), ".ctor", self);
}

void OnDestroy(TextScript* self)
{
    // The base goes first because its teardown may still reach code that uses the native state.
    // After FreeState the native helpers see no state, and those that need one return early or
    // give a default.
    UIScripts::CallBase(TextClass(), "OnDestroy", self);
    FreeState(self);
}

DravikString* GetText(TextScript* self) { return self->m_text; }

void SetTextBody(TextScript* self, DravikString* value)
{
    // True for the same string object, which includes null against null, and for two strings with
    // equal text. Null and an empty string are different, so going from one to the other counts as
    // a change.
    const bool same = self->m_text == value ||
                      (self->m_text != nullptr && value != nullptr && dravik_string_equal(self->m_text, value));
    if (same)
        return;
    self->m_previousText = value;
    self->m_text = value;
    // Marks m_text as the source. Nothing is converted yet: TextParseInputText reads the string
    // later, once the parsing flag is looked at. This is the difference from the SetText methods,
    // which convert at once.
    self->m_inputSource = kTextInputString;
    Raise(self, P | S | I);
    Dirty(self, V | L);
}

void SetFont(TextScript* self, FontAssetScript* value)
{
    if (Same(self->m_fontAsset, value))
        return;
    self->m_fontAsset = value;
    // The slot runs after the store, so the override loads the new font. The base body is empty,
    // and a concrete text has to supply the work.
    TextLoadFontAsset(self);
    Raise(self, P | S | I);
    Dirty(self, V | L);
}

void SetFontSharedMaterial(TextScript* self, ObjectScript* value)
{
    if (Same(self->m_sharedMaterial, value))
        return;
    // The field is not written here; storing the material is left to the override, since the base
    // body ignores its argument. The flags come afterwards, so they are still set if the override
    // clears any.
    CallSlot("SetSharedMaterial", self, {value});
    Raise(self, P | I);
    Dirty(self, V | M);
}

DravikArray* GetFontSharedMaterials(TextScript* self)
{
    return reinterpret_cast<DravikArray*>(CallSlot("GetSharedMaterials", self));
}

// Serves as the setter of both fontSharedMaterials and fontMaterials, so the two properties behave
// alike on writing. There is no comparison: each assignment runs the slot and marks vertices and
// material dirty.
void SetFontMaterials(TextScript* self, DravikArray* value)
{
    CallSlot("SetSharedMaterials", self, {value});
    Raise(self, P | I);
    Dirty(self, V | M);
}

ObjectScript* GetFontMaterial(TextScript* self)
{
    // Reading this property calls the GetMaterial slot with the shared material, so what the
    // caller gets, and any side effect, is up to the override. The base body returns null.
    return reinterpret_cast<ObjectScript*>(CallSlot("GetMaterial", self, {self->m_sharedMaterial}));
}

// A null value while a material is set is stored: the comparison by instance
// ID needs a material.
void SetFontMaterial(TextScript* self, ObjectScript* value)
{
    // The early exit needs a material on both sides with equal IDs. If either side is null the
    // code goes on, so assigning null over null still raises the flags and marks the graphic
    // dirty.
    if (!IsNull(self->m_sharedMaterial) && !IsNull(value) && GetInstanceID(self->m_sharedMaterial) == GetInstanceID(value))
        return;
    self->m_sharedMaterial = value;
    // Computed after the store, because the padding slot takes no argument and has to work from
    // the component's current material. Without a state the value has no place to go and the slot
    // is not called.
    if (SCV_TextState* state = TextStateOf(self))
        state->m_padding = TextGetPaddingForMaterial(self);
    Raise(self, P | I);
    Dirty(self, V | M);
}

DravikArray* GetFontMaterials(TextScript* self)
{
    return reinterpret_cast<DravikArray*>(CallSlot("GetMaterials", self, {self->m_fontSharedMaterials}));
}

ColorScript GetColor(TextScript* self) { return self->m_fontColor; }
float GetAlpha(TextScript* self) { return self->m_fontColor.a; }

void SetAlpha(TextScript* self, float value)
{
    // Compares and writes the alpha channel alone, so red, green and blue keep their exact values.
    // The work it requests is the same as for the colour property: the changed flag and new
    // vertices.
    if (FloatEquals(self->m_fontColor.a, value))
        return;
    self->m_fontColor.a = value;
    Raise(self, P);
    Dirty(self, V);
}

// Goes from the script wrapper to the engine's material. The result is null when there is no
// wrapper, and also when the wrapper's native object is gone or is not a material, so callers need
// to test it.
Material* SharedMaterialOf(TextScript* self)
{
    return IsNull(self->m_sharedMaterial) ? nullptr : dynamic_pptr_cast<Material>(self->m_sharedMaterial->m_CachedPtr);
}

uint8_t ToByte(float channel)
{
    // Clamped first, because a shader colour may lie outside 0 to 1 and the cast needs a value
    // that fits a byte. The product is cut off, not rounded: 0.5 gives 127.5 and so 127, while 1
    // gives 255.
    const float clamped = channel < 0.0f ? 0.0f : channel > 1.0f ? 1.0f : channel;
    return static_cast<uint8_t>(clamped * 255.0f);
}

// The shader's colour while there is a material, kept in the field.
Color32Script MaterialColor(TextScript* self, Lumaq::FastPropertyName id, Color32Script& field)
{
    // The field is passed by reference and overwritten, so reading the property has a side effect:
    // the setters below later compare against the colour last read from the shader. Without a
    // material the field's last value is returned.
    if (Material* material = SharedMaterialOf(self))
    {
        const ColorRGBAf c = material->GetColor(id);
        field = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    }
    return field;
}

Color32Script GetFaceColor(TextScript* self)
{
    return MaterialColor(self, ShaderUtilities::GetShaderPropertyIDs().faceColor, self->m_faceColor);
}

Color32Script GetOutlineColor(TextScript* self)
{
    return MaterialColor(self, ShaderUtilities::GetShaderPropertyIDs().outlineColor, self->m_outlineColor);
}

float GetOutlineWidth(TextScript* self)
{
    // Follows MaterialColor's pattern for a single float: the material's value replaces the field
    // when there is one, and otherwise the field answers.
    if (Material* material = SharedMaterialOf(self))
        self->m_outlineWidth = material->GetFloat(ShaderUtilities::GetShaderPropertyIDs().outlineWidth);
    return self->m_outlineWidth;
}

void SetFaceColor(TextScript* self, Color32Script value)
{
    if (Same(self->m_faceColor, value))
        return;
    // The override gets the new colour while m_faceColor still holds the old one, and the
    // assignment below has the last word on the field. Because the argument is a value type, its
    // address is passed.
    CallSlot("SetFaceColor", self, {&value});
    Raise(self, P);
    self->m_faceColor = value;
    Dirty(self, V | M);
}

void SetOutlineColor(TextScript* self, Color32Script value)
{
    if (Same(self->m_outlineColor, value))
        return;
    // Same order as for the face colour, but this setter marks vertices only, not the material.
    CallSlot("SetOutlineColor", self, {&value});
    Raise(self, P);
    self->m_outlineColor = value;
    Dirty(self, V);
}

void SetOutlineWidth(TextScript* self, float value)
{
    if (FloatEquals(self->m_outlineWidth, value))
        return;
    // The slot is called SetOutlineThickness although the property is outlineWidth; the name must
    // match the method table, or the lookup finds nothing.
    CallSlot("SetOutlineThickness", self, {&value});
    Raise(self, P);
    self->m_outlineWidth = value;
    Dirty(self, V);
}

void SetFontSize(TextScript* self, float value)
{
    if (FloatEquals(self->m_fontSize, value))
        return;
    Raise(self, P | S);
    self->m_fontSize = value;
    // While auto-sizing is on, the base size is left alone, so it remembers the last size set
    // without it. Example: with auto-sizing off, setting 20 makes both fields 20; then with it on,
    // setting 50 gives size 50 and base 20.
    if (!self->m_enableAutoSizing)
        self->m_fontSizeBase = value;
    Dirty(self, V | L);
}

float GetFontScale(TextScript* self)
{
    // The scale is part of the markup state and so reflects the latest run over the text. It is 0
    // before the first one, as MakeState sets it, and 0 again once the state is freed.
    SCV_TextState* state = TextStateOf(self);
    return state != nullptr ? state->markup.m_fontScale : 0.0f;
}

bool GetIsUsingBold(TextScript* self)
{
    SCV_TextState* state = TextStateOf(self);
    return state != nullptr && state->m_isUsingBold;
}

bool GetIsTextOverflowing(TextScript* self) { return self->m_firstOverflowCharacterIndex != -1; }

void SetIsLinkedTextComponent(TextScript* self, bool value)
{
    self->m_isLinkedTextComponent = value;
    // A text that is no longer a continuation starts at its first character again. The setter does
    // not compare, so assigning false twice repeats the reset and the requests.
    if (!value)
        self->m_firstVisibleCharacter = 0;
    Raise(self, P | S);
    Dirty(self, V | L);
}

void SetExtraPadding(TextScript* self, bool value)
{
    if (self->m_enableExtraPadding == value)
        return;
    Raise(self, P);
    self->m_enableExtraPadding = value;
    // Runs after the store, so the override computes the padding with the new setting.
    TextUpdateMeshPadding(self);
    Dirty(self, V);
}

void SetIsOverlay(TextScript* self, bool value)
{
    if (self->m_isOverlay == value)
        return;
    self->m_isOverlay = value;
    // The slot has no parameter, so the override can learn the new depth mode from the field
    // alone; hence the store comes first.
    TextSetShaderDepth(self);
    Raise(self, P);
    Dirty(self, V);
}

void SetEnableCulling(TextScript* self, bool value)
{
    if (self->m_isCullingEnabled == value)
        return;
    self->m_isCullingEnabled = value;
    TextSetCulling(self);
    // Only the changed flag is raised; no dirty call follows, so redrawing depends on what the
    // SetCulling override does or on a later change.
    Raise(self, P);
}

void SetMargin(TextScript* self, Vector4Script value)
{
    if (Same(self->m_margin, value))
        return;
    self->m_margin = value;
    // The margin sizes have to follow the new margin before the vertices are rebuilt, so the slot
    // is called between the store and the dirty call.
    TextComputeMarginSize(self);
    Raise(self, P);
    Dirty(self, V);
}

void SetHavePropertiesChanged(TextScript* self, bool value)
{
    if (self->m_havePropertiesChanged == value)
        return;
    self->m_havePropertiesChanged = value;
    // Any real change of the flag, in either direction, also asks for new parsing and marks the
    // whole graphic dirty. Native code in this class writes the field directly and so avoids that.
    Raise(self, I);
    UIScripts::GraphicSetAllDirty(AsGraphic(self));
}

void SetIsVolumetricText(TextScript* self, bool value)
{
    if (self->m_isVolumetricText == value)
        return;
    self->m_isVolumetricText = value;
    Raise(self, P);
    // The vertex arrays of the layout record depend on this mode, so they are laid out anew before
    // the next build is requested. Without a state the flags are still raised.
    if (SCV_TextState* state = TextStateOf(self))
        state->textInfo.ResetVertexLayout(value);
    Raise(self, I);
    Dirty(self, V | L);
}

BoundsScript GetBounds(TextScript* self)
{
    // Before a mesh exists the bounds are all zero and the slot is not called.
    if (IsNull(self->m_mesh))
        return BoundsScript{};
    return TextGetCompoundBounds(self);
}

ComponentScript* GetLayoutElement(TextScript* self)
{
    // Looked up on first use and then kept. If the object has no such component the field stays
    // null, so each read searches again and a component added later is still found.
    if (IsNull(self->m_layoutElement))
        self->m_layoutElement = GetComponentFastPath(AsComponent(self), dravik_class_get_type_object(UIScripts::UIClass("LayoutElement")));
    return self->m_layoutElement;
}

TransformScript* GetTransformCached(TextScript* self)
{
    if (IsNull(self->m_transform))
        self->m_transform = GetTransform(AsComponent(self));
    return self->m_transform;
}

TextScript* GetLinked(TextScript* self) { return self->m_linkedTextComponent; }

void ParseInputTextManaged(TextScript* self)
{
    // The native function reports whether it parsed anything; the managed signature is void, so
    // that answer is dropped here.
    TextParseInputText(self);
}

DravikString* GetParsedTextManaged(TextScript* self)
{
    const std::u16string parsed = TextGetParsedText(self);
    return dravik_string_new_utf16(parsed.data(), parsed.size());
}

void SetTextManaged(TextScript* self, DravikString* value)
{
    // A null string is passed on as a null pointer with length 0, so it still goes through the
    // conversion and raises the flags. The array and format variants instead return on null
    // without changing anything.
    TextSetTextString(self, value != nullptr ? dravik_string_chars(value) : nullptr, value != nullptr ? dravik_string_length(value) : 0);
}

// A null builder converts as an empty text.
void SetTextBuilderManaged(TextScript* self, CorlibStringBuilder* builder)
{
    const bool any = builder != nullptr && builder->chunkChars != nullptr && builder->chunkLength > 0;
    TextSetTextBuilder(self, any ? std::u16string_view(dravik_array_data<char16_t>(builder->chunkChars), static_cast<size_t>(builder->chunkLength))
                                 : std::u16string_view());
}

// The base body of the GetTextInfo slot. The concrete text overrides it; the textInfo property
// does not use it and goes through TextGetTextInfo.
TextInfoScript* NullTextInfo(TextScript*, DravikString*)
{
    return nullptr;
}

void SetCharArrayManaged(TextScript* self, DravikArray* chars)
{
    // A null array leaves the current text and all flags as they were; an empty array does not,
    // since it goes through the conversion with length 0.
    if (chars == nullptr)
        return;
    TextSetCharArray(self, dravik_array_data<char16_t>(chars), static_cast<int32_t>(dravik_array_length(chars)));
}

void SetTextFormatOne(TextScript* self, DravikString* format, float a)
{
    if (format == nullptr)
        return;
    TextSetTextFormat(self, std::u16string_view(dravik_string_chars(format), static_cast<size_t>(dravik_string_length(format))), a);
}

void SetTextFormatTwo(TextScript* self, DravikString* format, float a, float b)
{
    if (format == nullptr)
        return;
    TextSetTextFormat(self, std::u16string_view(dravik_string_chars(format), static_cast<size_t>(dravik_string_length(format))), a, b);
}

// The further argument changes nothing.
void SetTextManagedWithFlag(TextScript* self, DravikString* value, bool)
{
    SetTextManaged(self, value);
}

void SetCharArrayRangeManaged(TextScript* self, DravikArray* chars, int32_t start, int32_t length)
{
    if (chars == nullptr)
        return;
    // The full array length travels with the requested range, so the conversion can check start
    // and length against it. No check is made at this point.
    TextSetCharArray(self, dravik_array_data<char16_t>(chars), static_cast<int32_t>(dravik_array_length(chars)), start, length);
}

void SetCodePointArrayRangeManaged(TextScript* self, DravikArray* codes, int32_t start, int32_t length)
{
    if (codes == nullptr)
        return;
    // Same route for an array of 32-bit values; the overload with the int32_t pointer takes them
    // as they are, without narrowing to 16 bits.
    TextSetCharArray(self, dravik_array_data<int32_t>(codes), static_cast<int32_t>(dravik_array_length(codes)), start, length);
}

void SetTextFormatThree(TextScript* self, DravikString* format, float a, float b, float c)
{
    if (format == nullptr)
        return;
    TextSetTextFormat(self, std::u16string_view(dravik_string_chars(format), static_cast<size_t>(dravik_string_length(format))), a, b, c);
}

// ---- slots: the base bodies ----

void Nothing(TextScript*) {}
// An empty body for any parameter list. The thunk is built from the function's type, so each slot
// names its own arguments, as in Ignore<ObjectScript*, int32_t>, and these must agree with the
// parameter string in its row.
template<class... A>
void Ignore(TextScript*, A...)
{
}
ObjectScript* NullMaterial(TextScript*, ObjectScript*) { return nullptr; }
DravikArray* NullArray(TextScript*) { return nullptr; }
DravikArray* NullArrayOf(TextScript*, DravikArray*) { return nullptr; }
// These zero results are what native callers get from a text class that does not override the
// slot, and Unbox then reads them like any other value.
float ZeroPadding(TextScript*) { return 0.0f; }
float ZeroPaddingFor(TextScript*, ObjectScript*) { return 0.0f; }
int32_t ZeroSizes(TextScript*) { return 0; }
BoundsScript ZeroBounds(TextScript*) { return BoundsScript{}; }
ObjectScript* GetMesh(TextScript* self) { return self->m_mesh; }
bool GetAutoSize(TextScript* self) { return self->m_autoSizeTextContainer; }
void SetAutoSize(TextScript* self, bool value) { self->m_autoSizeTextContainer = value; }

// The measuring pass is the concrete text's: the base measures nothing.
Vector2Script PreferredValuesBody(TextScript* text, float defaultFontSize, Vector2Script marginSize, bool ignoreTextAutoSizing)
{
    return CalculatePreferredValuesBase(text, defaultFontSize, marginSize, ignoreTextAutoSizing);
}

// Reference arguments arrive as pointers; a null one draws nothing.
void DrawUnderlineBody(TextScript* text, Vector3Script start, Vector3Script end, int32_t* index, float startScale, float endScale,
                       float maxScale, float sdfScale, Color32Script color)
{
    if (index != nullptr)
        TextDrawUnderlineMesh(text, start, end, *index, startScale, endScale, maxScale, sdfScale, color);
}

void DrawHighlightBody(TextScript* text, Vector3Script start, Vector3Script end, int32_t* index, Color32Script color)
{
    if (index != nullptr)
        TextDrawTextHighlight(text, start, end, *index, color);
}

// The functions called here are overloaded or have further parameters, and a thunk needs the
// address of one exact signature. Each of these one-line bodies fixes one managed overload; the
// first takes the text alone, the later ones add a size or a string.
Vector2Script PreferredValuesOwn(TextScript* text) { return TextGetPreferredValues(text); }
Vector2Script PreferredValuesAt(TextScript* text, float width, float height) { return TextGetPreferredValues(text, width, height); }
Vector2Script PreferredValuesOf(TextScript* text, DravikString* value) { return TextGetPreferredValues(text, value); }
Vector2Script PreferredValuesOfAt(TextScript* text, DravikString* value, float width, float height)
{
    return TextGetPreferredValues(text, value, width, height);
}
float PreferredWidthOwn(TextScript* text) { return TextGetPreferredWidth(text); }
float PreferredHeightOwn(TextScript* text) { return TextGetPreferredHeight(text); }
float PreferredWidthAt(TextScript* text, Vector2Script margin) { return TextGetPreferredWidth(text, margin); }
float PreferredHeightAt(TextScript* text, Vector2Script margin) { return TextGetPreferredHeight(text, margin); }
Vector2Script RenderedValues(TextScript* text) { return TextGetRenderedValues(text); }
Vector2Script RenderedValuesOf(TextScript* text, bool onlyVisible) { return TextGetRenderedValues(text, onlyVisible); }
// Width and height each run the full query and keep one half, so code that needs both should ask
// for the pair once.
float RenderedWidth(TextScript* text) { return TextGetRenderedValues(text).x; }
float RenderedHeight(TextScript* text) { return TextGetRenderedValues(text).y; }
float RenderedWidthOf(TextScript* text, bool onlyVisible) { return TextGetRenderedValues(text, onlyVisible).x; }
float RenderedHeightOf(TextScript* text, bool onlyVisible) { return TextGetRenderedValues(text, onlyVisible).y; }
BoundsScript TextBounds(TextScript* text) { return TextGetTextBounds(text); }
BoundsScript TextBoundsOf(TextScript* text, bool onlyVisible) { return TextGetTextBounds(text, onlyVisible); }


// A copy of the source carrying its keywords, named after it.
ObjectScript* CreateMaterialInstanceBody(TextScript*, ObjectScript* source)
{
    // Null in gives null out, so callers may pass a material that is not set.
    if (IsNull(source))
        return nullptr;
    ObjectScript* copy = InstantiateObject(source);
    Material* from = dynamic_pptr_cast<Material>(source->m_CachedPtr);
    Material* to = IsNull(copy) ? nullptr : dynamic_pptr_cast<Material>(copy->m_CachedPtr);
    // Gives the copy the source's name with a suffix: a source called Body becomes Body
    // (Instance), and a copy of that copy gets the suffix twice. If either native material cannot
    // be reached, the copy is returned with the name it already has.
    if (from != nullptr && to != nullptr)
        to->SetName((std::string(from->GetName()) + " (Instance)").c_str());
    return copy;
}

// The graphic's cross-fade, then the text's own.
void CrossFadeColorBody(TextScript* self, ColorScript target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    // Calls the parent class's body directly. A virtual call would land in this function again, as
    // it is the override of that very slot. The internal slot takes four arguments, without
    // useRGB.
    UIScripts::CallBase(TextClass(), "CrossFadeColor", self, {&target, &duration, &ignoreTimeScale, &useAlpha, &useRGB});
    CallSlot("InternalCrossFadeColor", self, {&target, &duration, &ignoreTimeScale, &useAlpha});
}

// The graphic's alpha fade goes through the virtual colour fade, so the
// text's colour fade runs too, as it does when called through the graphic.
void CrossFadeAlphaBody(TextScript* self, float alpha, float duration, bool ignoreTimeScale)
{
    // Both steps use the same three values by address. The order matters when an override reads
    // the state the graphic's fade has just started.
    UIScripts::CallBase(TextClass(), "CrossFadeAlpha", self, {&alpha, &duration, &ignoreTimeScale});
    CallSlot("InternalCrossFadeAlpha", self, {&alpha, &duration, &ignoreTimeScale});
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// New-slot methods open a slot of their own, which subclasses then override. The order of such
// rows in the method table is the order of the slots.
constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kVirtualAccessor = kVirtual | kDravikMethodSpecialName;
constexpr uint32_t kProtectedVirtual = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
// Has no new-slot flag, so the colour accessors take over the slots of the graphic's colour
// property. With the flag, code that sets the colour through the graphic would miss these bodies.
constexpr uint32_t kOverrideAccessor = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig | kDravikMethodSpecialName;
// Also an override without a new slot; OnDestroy uses it and therefore has to call the base body
// itself, as it does.
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
// For protected fields that exist at run time alone: they are rebuilt by the constructor or on use
// and are not written to storage.
constexpr uint32_t kNotStored = kDravikFieldFamily | kDravikFieldNotSerialized;
constexpr uint32_t kStoredFlags = kDravikFieldFamily;

// Protected fields are not serialized by default, so each stored field carries this attribute. The
// list is shared by the rows made with VORLA_STORED.
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// A named array because a string literal cannot be a template argument; its address selects the
// matching InitFormerName instance.
constexpr char kFormerAlignment[] = "m_lineJustification";
// Lets data saved under the former name load into m_textAlignment. Such data may hold the older
// numbering, which TextLoadDefaultSettings converts.
const DravikAttributeDefinition kStoredAlignment[] = {
    {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &UIScripts::InitFormerName<kFormerAlignment>},
    {"VorlaEngine.SerializeField"}};

// Name and offset come from the same token, so the managed field and the struct member cannot
// drift apart. The type string is written by hand and has to match the member's size and kind.
#define VORLA_STORED(name, type) {#name, type, offsetof(TextScript, name), kStoredFlags, kStored}
#define VORLA_RUNTIME(name, type) {#name, type, offsetof(TextScript, name), kNotStored}

// Maps managed fields onto the members of TextScript. Names of stored rows are also the keys of
// saved data, so renaming one loses old values unless a former name is declared. The native state
// pointer is not listed, so managed code does not see it.
const DravikFieldDefinition kTextFields[] = {
    VORLA_STORED(m_text, "System.String"),
    VORLA_STORED(m_isRightToLeft, "System.Boolean"),
    VORLA_STORED(m_fontAsset, "Scrivo.SCV_FontAsset"),
    VORLA_STORED(m_sharedMaterial, "VorlaEngine.Material"),
    VORLA_STORED(m_fontSharedMaterials, "VorlaEngine.Material[]"),
    VORLA_STORED(m_fontMaterial, "VorlaEngine.Material"),
    VORLA_STORED(m_fontMaterials, "VorlaEngine.Material[]"),
    VORLA_STORED(m_fontColor32, "VorlaEngine.Color32"),
    VORLA_STORED(m_fontColor, "VorlaEngine.Color"),
    VORLA_STORED(m_enableVertexGradient, "System.Boolean"),
    VORLA_STORED(m_fontColorGradient, "Scrivo.VertexGradient"),
    VORLA_STORED(m_fontColorGradientPreset, "Scrivo.SCV_ColorGradient"),
    VORLA_STORED(m_spriteAsset, "Scrivo.SCV_SpriteAsset"),
    VORLA_STORED(m_tintAllSprites, "System.Boolean"),
    VORLA_STORED(m_overrideHtmlColors, "System.Boolean"),
    VORLA_STORED(m_faceColor, "VorlaEngine.Color32"),
    VORLA_STORED(m_outlineColor, "VorlaEngine.Color32"),
    VORLA_STORED(m_fontSize, "System.Single"),
    VORLA_STORED(m_fontSizeBase, "System.Single"),
    VORLA_STORED(m_fontWeight, "System.Int32"),
    VORLA_STORED(m_enableAutoSizing, "System.Boolean"),
    VORLA_STORED(m_fontSizeMin, "System.Single"),
    VORLA_STORED(m_fontSizeMax, "System.Single"),
    VORLA_STORED(m_fontStyle, "System.Int32"),
    {"m_textAlignment", "System.Int32", offsetof(TextScript, m_textAlignment), kStoredFlags, kStoredAlignment},
    VORLA_STORED(m_isAlignmentEnumConverted, "System.Boolean"),
    VORLA_STORED(m_characterSpacing, "System.Single"),
    VORLA_STORED(m_wordSpacing, "System.Single"),
    VORLA_STORED(m_lineSpacing, "System.Single"),
    VORLA_STORED(m_lineSpacingMax, "System.Single"),
    VORLA_STORED(m_paragraphSpacing, "System.Single"),
    VORLA_STORED(m_charWidthMaxAdj, "System.Single"),
    VORLA_STORED(m_enableWordWrapping, "System.Boolean"),
    VORLA_STORED(m_wordWrappingRatios, "System.Single"),
    VORLA_STORED(m_overflowMode, "System.Int32"),
    VORLA_STORED(m_firstOverflowCharacterIndex, "System.Int32"),
    VORLA_STORED(m_linkedTextComponent, "Scrivo.SCV_Text"),
    VORLA_STORED(m_isLinkedTextComponent, "System.Boolean"),
    VORLA_STORED(m_isTextTruncated, "System.Boolean"),
    VORLA_STORED(m_enableKerning, "System.Boolean"),
    VORLA_STORED(m_enableExtraPadding, "System.Boolean"),
    VORLA_STORED(checkPaddingRequired, "System.Boolean"),
    VORLA_STORED(m_isRichText, "System.Boolean"),
    VORLA_STORED(m_parseCtrlCharacters, "System.Boolean"),
    VORLA_STORED(m_isOrthographic, "System.Boolean"),
    VORLA_STORED(m_isCullingEnabled, "System.Boolean"),
    VORLA_STORED(m_ignoreRectMaskCulling, "System.Boolean"),
    VORLA_STORED(m_ignoreCulling, "System.Boolean"),
    VORLA_STORED(m_horizontalMapping, "System.Int32"),
    VORLA_STORED(m_verticalMapping, "System.Int32"),
    VORLA_STORED(m_uvLineOffset, "System.Single"),
    VORLA_STORED(m_geometrySortingOrder, "System.Int32"),
    VORLA_STORED(m_firstVisibleCharacter, "System.Int32"),
    VORLA_STORED(m_useMaxVisibleDescender, "System.Boolean"),
    VORLA_STORED(m_pageToDisplay, "System.Int32"),
    VORLA_STORED(m_margin, "VorlaEngine.Vector4"),
    VORLA_STORED(m_textInfo, "Scrivo.SCV_TextInfo"),
    VORLA_STORED(m_havePropertiesChanged, "System.Boolean"),
    VORLA_STORED(m_isUsingLegacyAnimationComponent, "System.Boolean"),
    VORLA_STORED(m_isVolumetricText, "System.Boolean"),
    VORLA_STORED(m_spriteAnimator, "Scrivo.SCV_SpriteAnimator"),
    VORLA_STORED(m_isInputParsingRequired, "System.Boolean"),
    VORLA_STORED(m_inputSource, "System.Int32"),
    VORLA_RUNTIME(m_underlineColor, "VorlaEngine.Color32"),
    VORLA_RUNTIME(m_strikethroughColor, "VorlaEngine.Color32"),
    VORLA_RUNTIME(m_highlightColor, "VorlaEngine.Color32"),
    VORLA_RUNTIME(m_isMaterialDirty, "System.Boolean"),
    VORLA_RUNTIME(m_currentMaterial, "VorlaEngine.Material"),
    VORLA_RUNTIME(m_outlineWidth, "System.Single"),
    VORLA_RUNTIME(m_maxVisibleCharacters, "System.Int32"),
    VORLA_RUNTIME(m_maxVisibleWords, "System.Int32"),
    VORLA_RUNTIME(m_maxVisibleLines, "System.Int32"),
    VORLA_RUNTIME(m_isOverlay, "System.Boolean"),
    VORLA_RUNTIME(m_renderMode, "System.Int32"),
    VORLA_RUNTIME(m_marginWidth, "System.Single"),
    VORLA_RUNTIME(m_marginHeight, "System.Single"),
    VORLA_RUNTIME(m_textContainerLocalCorners, "VorlaEngine.Vector3[]"),
    VORLA_RUNTIME(m_transform, "VorlaEngine.Transform"),
    VORLA_RUNTIME(m_rectTransform, "VorlaEngine.RectTransform"),
    VORLA_RUNTIME(m_autoSizeTextContainer, "System.Boolean"),
    VORLA_RUNTIME(m_mesh, "VorlaEngine.Mesh"),
    VORLA_RUNTIME(m_flexibleHeight, "System.Single"),
    VORLA_RUNTIME(m_flexibleWidth, "System.Single"),
    VORLA_RUNTIME(m_minWidth, "System.Single"),
    VORLA_RUNTIME(m_minHeight, "System.Single"),
    VORLA_RUNTIME(m_maxWidth, "System.Single"),
    VORLA_RUNTIME(m_maxHeight, "System.Single"),
    VORLA_RUNTIME(m_layoutElement, "VorlaEngine.UI.LayoutElement"),
    VORLA_RUNTIME(m_preferredWidth, "System.Single"),
    VORLA_RUNTIME(m_isPreferredWidthDirty, "System.Boolean"),
    VORLA_RUNTIME(m_preferredHeight, "System.Single"),
    VORLA_RUNTIME(m_isPreferredHeightDirty, "System.Boolean"),
    VORLA_RUNTIME(m_isCalculatingPreferredValues, "System.Boolean"),
    VORLA_RUNTIME(m_recursiveCount, "System.Int32"),
    VORLA_RUNTIME(m_layoutPriority, "System.Int32"),
    VORLA_RUNTIME(m_isCalculateSizeRequired, "System.Boolean"),
    VORLA_RUNTIME(m_isLayoutDirty, "System.Boolean"),
    VORLA_RUNTIME(m_verticesAlreadyDirty, "System.Boolean"),
    VORLA_RUNTIME(m_layoutAlreadyDirty, "System.Boolean"),
    VORLA_RUNTIME(m_isAwake, "System.Boolean"),
    VORLA_RUNTIME(m_ignoreActiveState, "System.Boolean"),
    VORLA_RUNTIME(m_previousText, "System.String"),
    VORLA_RUNTIME(m_tagStackArrays, "System.Object[]"),
};
#undef VORLA_STORED
#undef VORLA_RUNTIME

using T = TextScript;

// Expands to two rows, a plain getter of the field and the given setter. A setter with template
// arguments needs its own parentheses, as in (&Set<&T::m_fontSizeMin, 0, V | L>), because the
// preprocessor would otherwise split it at the commas.
#define VORLA_PROPERTY(name, type, field, setter)                                                         \
    {"get_" name, type, "", kAccessor, DravikInstanceThunkFor<&Get<&T::field>>},                           \
    {                                                                                                      \
        "set_" name, "System.Void", type, kAccessor, DravikInstanceThunkFor<setter>                        \
    }
#define VORLA_READ(name, type, getter) {"get_" name, type, "", kAccessor, DravikInstanceThunkFor<getter>}

// Binds each managed signature to a native body. The strings have to agree with the C++ parameter
// types, since the thunks unpack arguments by the latter. The flags given to Set and Put decide
// how much is redone: a colour asks for vertices, while rich text or font style also asks for
// sizing, parsing and layout. SlotMethod finds rows by name and parameter count, so an overload
// called from native code must differ in its count.
const DravikMethodDefinition kTextMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"OnDestroy", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDestroy>},
    {"get_text", "System.String", "", kVirtualAccessor, DravikInstanceThunkFor<&GetText>},
    {"set_text", "System.Void", "System.String", kVirtualAccessor, DravikInstanceThunkFor<&SetTextBody>},
    VORLA_PROPERTY("isRightToLeftText", "System.Boolean", m_isRightToLeft, (&Set<&T::m_isRightToLeft, P | S | I, V | L>)),
    {"get_font", "Scrivo.SCV_FontAsset", "", kAccessor, DravikInstanceThunkFor<&Get<&T::m_fontAsset>>},
    {"set_font", "System.Void", "Scrivo.SCV_FontAsset", kAccessor, DravikInstanceThunkFor<&SetFont>},
    {"get_fontSharedMaterial", "VorlaEngine.Material", "", kAccessor, DravikInstanceThunkFor<&Get<&T::m_sharedMaterial>>},
    {"set_fontSharedMaterial", "System.Void", "VorlaEngine.Material", kAccessor, DravikInstanceThunkFor<&SetFontSharedMaterial>},
    {"get_fontSharedMaterials", "VorlaEngine.Material[]", "", kAccessor, DravikInstanceThunkFor<&GetFontSharedMaterials>},
    {"set_fontSharedMaterials", "System.Void", "VorlaEngine.Material[]", kAccessor, DravikInstanceThunkFor<&SetFontMaterials>},
    {"get_fontMaterial", "VorlaEngine.Material", "", kAccessor, DravikInstanceThunkFor<&GetFontMaterial>},
    {"set_fontMaterial", "System.Void", "VorlaEngine.Material", kAccessor, DravikInstanceThunkFor<&SetFontMaterial>},
    {"get_fontMaterials", "VorlaEngine.Material[]", "", kAccessor, DravikInstanceThunkFor<&GetFontMaterials>},
    {"set_fontMaterials", "System.Void", "VorlaEngine.Material[]", kAccessor, DravikInstanceThunkFor<&SetFontMaterials>},
    {"get_color", "VorlaEngine.Color", "", kOverrideAccessor, DravikInstanceThunkFor<&GetColor>},
    {"set_color", "System.Void", "VorlaEngine.Color", kOverrideAccessor, DravikInstanceThunkFor<&Set<&T::m_fontColor, P, V>>},
    {"get_alpha", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetAlpha>},
    {"set_alpha", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetAlpha>},
    VORLA_PROPERTY("enableVertexGradient", "System.Boolean", m_enableVertexGradient, (&Set<&T::m_enableVertexGradient, P, V>)),
    VORLA_PROPERTY("colorGradient", "Scrivo.VertexGradient", m_fontColorGradient, (&Put<&T::m_fontColorGradient, P, V>)),
    VORLA_PROPERTY("colorGradientPreset", "Scrivo.SCV_ColorGradient", m_fontColorGradientPreset,
                   (&Put<&T::m_fontColorGradientPreset, P, V>)),
    VORLA_PROPERTY("spriteAsset", "Scrivo.SCV_SpriteAsset", m_spriteAsset, (&Put<&T::m_spriteAsset, P | I | S, V | L>)),
    VORLA_PROPERTY("tintAllSprites", "System.Boolean", m_tintAllSprites, (&Set<&T::m_tintAllSprites, P, V>)),
    VORLA_PROPERTY("overrideColorTags", "System.Boolean", m_overrideHtmlColors, (&Set<&T::m_overrideHtmlColors, P, V>)),
    {"get_faceColor", "VorlaEngine.Color32", "", kAccessor, DravikInstanceThunkFor<&GetFaceColor>},
    {"set_faceColor", "System.Void", "VorlaEngine.Color32", kAccessor, DravikInstanceThunkFor<&SetFaceColor>},
    {"get_outlineColor", "VorlaEngine.Color32", "", kAccessor, DravikInstanceThunkFor<&GetOutlineColor>},
    {"set_outlineColor", "System.Void", "VorlaEngine.Color32", kAccessor, DravikInstanceThunkFor<&SetOutlineColor>},
    {"get_outlineWidth", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetOutlineWidth>},
    {"set_outlineWidth", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetOutlineWidth>},
    VORLA_PROPERTY("fontSize", "System.Single", m_fontSize, &SetFontSize),
    VORLA_READ("fontScale", "System.Single", &GetFontScale),
    VORLA_PROPERTY("fontWeight", "System.Int32", m_fontWeight, (&Set<&T::m_fontWeight, P | S | I, V | L>)),
    VORLA_READ("pixelsPerUnit", "System.Single", &TextPixelsPerUnit),
    VORLA_PROPERTY("enableAutoSizing", "System.Boolean", m_enableAutoSizing, (&Set<&T::m_enableAutoSizing, 0, V | L>)),
    VORLA_PROPERTY("fontSizeMin", "System.Single", m_fontSizeMin, (&Set<&T::m_fontSizeMin, 0, V | L>)),
    VORLA_PROPERTY("fontSizeMax", "System.Single", m_fontSizeMax, (&Set<&T::m_fontSizeMax, 0, V | L>)),
    VORLA_PROPERTY("fontStyle", "System.Int32", m_fontStyle, (&Set<&T::m_fontStyle, P | S | I, V | L>)),
    VORLA_READ("isUsingBold", "System.Boolean", &GetIsUsingBold),
    VORLA_PROPERTY("alignment", "System.Int32", m_textAlignment, (&Set<&T::m_textAlignment, P, V>)),
    VORLA_PROPERTY("characterSpacing", "System.Single", m_characterSpacing, (&Set<&T::m_characterSpacing, P | S, V | L>)),
    VORLA_PROPERTY("wordSpacing", "System.Single", m_wordSpacing, (&Set<&T::m_wordSpacing, P | S, V | L>)),
    VORLA_PROPERTY("lineSpacing", "System.Single", m_lineSpacing, (&Set<&T::m_lineSpacing, P | S, V | L>)),
    VORLA_PROPERTY("lineSpacingAdjustment", "System.Single", m_lineSpacingMax, (&Set<&T::m_lineSpacingMax, P | S, V | L>)),
    VORLA_PROPERTY("paragraphSpacing", "System.Single", m_paragraphSpacing, (&Set<&T::m_paragraphSpacing, P | S, V | L>)),
    VORLA_PROPERTY("characterWidthAdjustment", "System.Single", m_charWidthMaxAdj, (&Set<&T::m_charWidthMaxAdj, P | S, V | L>)),
    VORLA_PROPERTY("wordWrappingRatios", "System.Single", m_wordWrappingRatios, (&Set<&T::m_wordWrappingRatios, P | S, V | L>)),
    VORLA_PROPERTY("enableWordWrapping", "System.Boolean", m_enableWordWrapping, (&Set<&T::m_enableWordWrapping, P | I | S, V | L>)),
    VORLA_PROPERTY("overflowMode", "System.Int32", m_overflowMode, (&Set<&T::m_overflowMode, P | S, V | L>)),
    VORLA_READ("isTextOverflowing", "System.Boolean", &GetIsTextOverflowing),
    VORLA_READ("firstOverflowCharacterIndex", "System.Int32", &Get<&T::m_firstOverflowCharacterIndex>),
    {"get_linkedTextComponent", "Scrivo.SCV_Text", "", kAccessor, DravikInstanceThunkFor<&GetLinked>},
    {"set_linkedTextComponent", "System.Void", "Scrivo.SCV_Text", kAccessor, DravikInstanceThunkFor<&TextSetLinkedTextComponent>},
    VORLA_PROPERTY("isLinkedTextComponent", "System.Boolean", m_isLinkedTextComponent, &SetIsLinkedTextComponent),
    VORLA_READ("isTextTruncated", "System.Boolean", &Get<&T::m_isTextTruncated>),
    VORLA_PROPERTY("enableKerning", "System.Boolean", m_enableKerning, (&Set<&T::m_enableKerning, P | S, V | L>)),
    VORLA_PROPERTY("extraPadding", "System.Boolean", m_enableExtraPadding, &SetExtraPadding),
    VORLA_PROPERTY("richText", "System.Boolean", m_isRichText, (&Set<&T::m_isRichText, P | S | I, V | L>)),
    VORLA_PROPERTY("parseCtrlCharacters", "System.Boolean", m_parseCtrlCharacters, (&Set<&T::m_parseCtrlCharacters, P | S | I, V | L>)),
    VORLA_PROPERTY("isOverlay", "System.Boolean", m_isOverlay, &SetIsOverlay),
    VORLA_PROPERTY("isOrthographic", "System.Boolean", m_isOrthographic, (&Set<&T::m_isOrthographic, P, V>)),
    VORLA_PROPERTY("enableCulling", "System.Boolean", m_isCullingEnabled, &SetEnableCulling),
    VORLA_PROPERTY("ignoreRectMaskCulling", "System.Boolean", m_ignoreRectMaskCulling, (&Set<&T::m_ignoreRectMaskCulling, P, 0>)),
    VORLA_PROPERTY("ignoreVisibility", "System.Boolean", m_ignoreCulling, (&Set<&T::m_ignoreCulling, P, 0>)),
    VORLA_PROPERTY("horizontalMapping", "System.Int32", m_horizontalMapping, (&Set<&T::m_horizontalMapping, P, V>)),
    VORLA_PROPERTY("verticalMapping", "System.Int32", m_verticalMapping, (&Set<&T::m_verticalMapping, P, V>)),
    VORLA_PROPERTY("mappingUvLineOffset", "System.Single", m_uvLineOffset, (&Set<&T::m_uvLineOffset, P, V>)),
    VORLA_PROPERTY("renderMode", "System.Int32", m_renderMode, (&Set<&T::m_renderMode, P, 0>)),
    VORLA_PROPERTY("geometrySortingOrder", "System.Int32", m_geometrySortingOrder, (&Put<&T::m_geometrySortingOrder, P, V>)),
    VORLA_PROPERTY("firstVisibleCharacter", "System.Int32", m_firstVisibleCharacter, (&Set<&T::m_firstVisibleCharacter, P, V>)),
    VORLA_PROPERTY("maxVisibleCharacters", "System.Int32", m_maxVisibleCharacters, (&Set<&T::m_maxVisibleCharacters, P, V>)),
    VORLA_PROPERTY("maxVisibleWords", "System.Int32", m_maxVisibleWords, (&Set<&T::m_maxVisibleWords, P, V>)),
    VORLA_PROPERTY("maxVisibleLines", "System.Int32", m_maxVisibleLines, (&Set<&T::m_maxVisibleLines, P | I, V>)),
    VORLA_PROPERTY("useMaxVisibleDescender", "System.Boolean", m_useMaxVisibleDescender, (&Set<&T::m_useMaxVisibleDescender, P | I, V>)),
    VORLA_PROPERTY("pageToDisplay", "System.Int32", m_pageToDisplay, (&Set<&T::m_pageToDisplay, P, V>)),
    VORLA_PROPERTY("margin", "VorlaEngine.Vector4", m_margin, &SetMargin),
    VORLA_PROPERTY("havePropertiesChanged", "System.Boolean", m_havePropertiesChanged, &SetHavePropertiesChanged),
    VORLA_PROPERTY("isUsingLegacyAnimationComponent", "System.Boolean", m_isUsingLegacyAnimationComponent,
                   (&Put<&T::m_isUsingLegacyAnimationComponent, 0, 0>)),
    VORLA_PROPERTY("isVolumetricText", "System.Boolean", m_isVolumetricText, &SetIsVolumetricText),
    VORLA_READ("bounds", "VorlaEngine.Bounds", &GetBounds),
    VORLA_READ("spriteAnimator", "Scrivo.SCV_SpriteAnimator", &TextSpriteAnimator),
    VORLA_READ("transform", "VorlaEngine.Transform", &GetTransformCached),
    VORLA_READ("rectTransform", "VorlaEngine.RectTransform", &TextRectTransform),
    VORLA_READ("layoutElement", "VorlaEngine.UI.LayoutElement", &GetLayoutElement),

    // Slots, in order.
    {"get_autoSizeTextContainer", "System.Boolean", "", kVirtualAccessor, DravikInstanceThunkFor<&GetAutoSize>},
    {"set_autoSizeTextContainer", "System.Void", "System.Boolean", kVirtualAccessor, DravikInstanceThunkFor<&SetAutoSize>},
    {"get_mesh", "VorlaEngine.Mesh", "", kVirtualAccessor, DravikInstanceThunkFor<&GetMesh>},
    {"get_flexibleHeight", "System.Single", "", kVirtualAccessor, DravikInstanceThunkFor<&Get<&T::m_flexibleHeight>>},
    {"get_flexibleWidth", "System.Single", "", kVirtualAccessor, DravikInstanceThunkFor<&Get<&T::m_flexibleWidth>>},
    {"get_minWidth", "System.Single", "", kVirtualAccessor, DravikInstanceThunkFor<&Get<&T::m_minWidth>>},
    {"get_minHeight", "System.Single", "", kVirtualAccessor, DravikInstanceThunkFor<&Get<&T::m_minHeight>>},
    {"get_maxWidth", "System.Single", "", kVirtualAccessor, DravikInstanceThunkFor<&Get<&T::m_maxWidth>>},
    {"get_maxHeight", "System.Single", "", kVirtualAccessor, DravikInstanceThunkFor<&Get<&T::m_maxHeight>>},
    {"get_preferredWidth", "System.Single", "", kVirtualAccessor, DravikInstanceThunkFor<&TextPreferredWidth>},
    {"get_preferredHeight", "System.Single", "", kVirtualAccessor, DravikInstanceThunkFor<&TextPreferredHeight>},
    {"get_layoutPriority", "System.Int32", "", kVirtualAccessor, DravikInstanceThunkFor<&Get<&T::m_layoutPriority>>},
    {"LoadFontAsset", "System.Void", "", kProtectedVirtual, DravikInstanceThunkFor<&Nothing>},
    {"ResizeInternalArray", "System.Void", "!!0[]&", kDravikMethodFamily, DravikGenericInstanceThunkFor<&TextResizeInternalArray>, {}, 1},
    {"SetSharedMaterial", "System.Void", "VorlaEngine.Material", kProtectedVirtual, DravikInstanceThunkFor<&Ignore<ObjectScript*>>},
    {"GetMaterial", "VorlaEngine.Material", "VorlaEngine.Material", kProtectedVirtual, DravikInstanceThunkFor<&NullMaterial>},
    {"SetFontBaseMaterial", "System.Void", "VorlaEngine.Material", kProtectedVirtual, DravikInstanceThunkFor<&Ignore<ObjectScript*>>},
    {"GetSharedMaterials", "VorlaEngine.Material[]", "", kProtectedVirtual, DravikInstanceThunkFor<&NullArray>},
    {"SetSharedMaterials", "System.Void", "VorlaEngine.Material[]", kProtectedVirtual, DravikInstanceThunkFor<&Ignore<DravikArray*>>},
    {"GetMaterials", "VorlaEngine.Material[]", "VorlaEngine.Material[]", kProtectedVirtual, DravikInstanceThunkFor<&NullArrayOf>},
    {"CreateMaterialInstance", "VorlaEngine.Material", "VorlaEngine.Material", kProtectedVirtual,
     DravikInstanceThunkFor<&CreateMaterialInstanceBody>},
    {"SetFaceColor", "System.Void", "VorlaEngine.Color32", kProtectedVirtual, DravikInstanceThunkFor<&Ignore<Color32Script>>},
    {"SetOutlineColor", "System.Void", "VorlaEngine.Color32", kProtectedVirtual, DravikInstanceThunkFor<&Ignore<Color32Script>>},
    {"SetOutlineThickness", "System.Void", "System.Single", kProtectedVirtual, DravikInstanceThunkFor<&Ignore<float>>},
    {"SetShaderDepth", "System.Void", "", kProtectedVirtual, DravikInstanceThunkFor<&Nothing>},
    {"SetCulling", "System.Void", "", kProtectedVirtual, DravikInstanceThunkFor<&Nothing>},
    {"GetPaddingForMaterial", "System.Single", "", kProtectedVirtual, DravikInstanceThunkFor<&ZeroPadding>},
    {"GetPaddingForMaterial", "System.Single", "VorlaEngine.Material", kProtectedVirtual, DravikInstanceThunkFor<&ZeroPaddingFor>},
    {"GetTextContainerLocalCorners", "VorlaEngine.Vector3[]", "", kProtectedVirtual, DravikInstanceThunkFor<&NullArray>},
    {"ForceMeshUpdate", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Nothing>},
    {"ForceMeshUpdate", "System.Void", "System.Boolean", kVirtual, DravikInstanceThunkFor<&Ignore<bool>>},
    {"UpdateGeometry", "System.Void", "VorlaEngine.Mesh,System.Int32", kVirtual, DravikInstanceThunkFor<&Ignore<ObjectScript*, int32_t>>},
    {"UpdateVertexData", "System.Void", "System.Int32", kVirtual, DravikInstanceThunkFor<&Ignore<int32_t>>},
    {"UpdateVertexData", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Nothing>},
    {"SetVertices", "System.Void", "VorlaEngine.Vector3[]", kVirtual, DravikInstanceThunkFor<&Ignore<DravikArray*>>},
    {"UpdateMeshPadding", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Nothing>},
    {"CrossFadeColor", "System.Void", "VorlaEngine.Color,System.Single,System.Boolean,System.Boolean,System.Boolean",
     kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig, DravikInstanceThunkFor<&CrossFadeColorBody>},
    {"CrossFadeAlpha", "System.Void", "System.Single,System.Single,System.Boolean", kDravikMethodPublic | kDravikMethodHideBySig,
     DravikInstanceThunkFor<&CrossFadeAlphaBody>},
    {"InternalCrossFadeColor", "System.Void", "VorlaEngine.Color,System.Single,System.Boolean,System.Boolean", kProtectedVirtual,
     DravikInstanceThunkFor<&Ignore<ColorScript, float, bool, bool>>},
    {"InternalCrossFadeAlpha", "System.Void", "System.Single,System.Single,System.Boolean", kProtectedVirtual,
     DravikInstanceThunkFor<&Ignore<float, float, bool>>},
    {"SetArraySizes", "System.Int32", "", kProtectedVirtual, DravikInstanceThunkFor<&ZeroSizes>},
    {"GenerateTextMesh", "System.Void", "", kProtectedVirtual, DravikInstanceThunkFor<&Nothing>},
    {"CalculatePreferredValues", "VorlaEngine.Vector2", "System.Single,VorlaEngine.Vector2,System.Boolean", kProtectedVirtual,
     DravikInstanceThunkFor<&PreferredValuesBody>},
    {"GetCompoundBounds", "VorlaEngine.Bounds", "", kProtectedVirtual, DravikInstanceThunkFor<&ZeroBounds>},
    {"AdjustLineOffset", "System.Void", "System.Int32,System.Int32,System.Single", kProtectedVirtual,
     DravikInstanceThunkFor<&Ignore<int32_t, int32_t, float>>},
    {"GetTextInfo", "Scrivo.SCV_TextInfo", "System.String", kVirtual, DravikInstanceThunkFor<&NullTextInfo>},
    {"ComputeMarginSize", "System.Void", "", kProtectedVirtual, DravikInstanceThunkFor<&Nothing>},
    {"SaveGlyphVertexInfo", "System.Void", "System.Single,System.Single,VorlaEngine.Color32", kProtectedVirtual,
     DravikInstanceThunkFor<&TextSaveGlyphVertexInfo>},
    {"SaveSpriteVertexInfo", "System.Void", "VorlaEngine.Color32", kProtectedVirtual, DravikInstanceThunkFor<&TextSaveSpriteVertexInfo>},
    {"FillCharacterVertexBuffers", "System.Void", "System.Int32,System.Int32", kProtectedVirtual,
     DravikInstanceThunkFor<static_cast<void (*)(TextScript*, int32_t, int32_t)>(&TextFillCharacterVertexBuffers)>},
    {"FillCharacterVertexBuffers", "System.Void", "System.Int32,System.Int32,System.Boolean", kProtectedVirtual,
     DravikInstanceThunkFor<static_cast<void (*)(TextScript*, int32_t, int32_t, bool)>(&TextFillCharacterVertexBuffers)>},
    {"FillSpriteVertexBuffers", "System.Void", "System.Int32,System.Int32", kProtectedVirtual,
     DravikInstanceThunkFor<&TextFillSpriteVertexBuffers>},
    {"DrawUnderlineMesh", "System.Void",
     "VorlaEngine.Vector3,VorlaEngine.Vector3,System.Int32&,System.Single,System.Single,System.Single,System.Single,VorlaEngine.Color32",
     kProtectedVirtual, DravikInstanceThunkFor<&DrawUnderlineBody>},
    {"DrawTextHighlight", "System.Void", "VorlaEngine.Vector3,VorlaEngine.Vector3,System.Int32&,VorlaEngine.Color32", kProtectedVirtual,
     DravikInstanceThunkFor<&DrawHighlightBody>},
    {"SetActiveSubMeshes", "System.Void", "System.Boolean", kProtectedVirtual, DravikInstanceThunkFor<&Ignore<bool>>},
    {"ClearSubMeshObjects", "System.Void", "", kProtectedVirtual, DravikInstanceThunkFor<&Nothing>},
    {"ClearMesh", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Nothing>},
    {"ClearMesh", "System.Void", "System.Boolean", kVirtual, DravikInstanceThunkFor<&Ignore<bool>>},

    // Other operations.
    {"LoadDefaultSettings", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&TextLoadDefaultSettings>},
    {"SetTextInternal", "System.Void", "System.String", kDravikMethodFamily, DravikInstanceThunkFor<&TextSetTextInternal>},
    {"SetVertexColorGradient", "System.Void", "Scrivo.SCV_ColorGradient", kDravikMethodFamily,
     DravikInstanceThunkFor<&TextSetVertexColorGradient>},
    {"PackUV", "System.Single", "System.Single,System.Single", kDravikMethodFamily | kDravikMethodStatic, DravikThunkFor<static_cast<float (*)(float, float)>(&PackUV)>},
    {"PackUV", "VorlaEngine.Vector2", "System.Single,System.Single,System.Single", kDravikMethodFamily | kDravikMethodStatic,
     DravikThunkFor<static_cast<VorlaEngineScripts::Vector2Script (*)(float, float, float)>(&PackUV)>},
    {"ParseInputText", "System.Void", "", kDravikMethodFamily, DravikInstanceThunkFor<&ParseInputTextManaged>},
    {"GetParsedText", "System.String", "", kDravikMethodPublic, DravikInstanceThunkFor<&GetParsedTextManaged>},
    {"GetPreferredValues", "VorlaEngine.Vector2", "", kDravikMethodPublic, DravikInstanceThunkFor<&PreferredValuesOwn>},
    {"GetPreferredValues", "VorlaEngine.Vector2", "System.Single,System.Single", kDravikMethodPublic,
     DravikInstanceThunkFor<&PreferredValuesAt>},
    {"GetPreferredValues", "VorlaEngine.Vector2", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&PreferredValuesOf>},
    {"GetPreferredValues", "VorlaEngine.Vector2", "System.String,System.Single,System.Single", kDravikMethodPublic,
     DravikInstanceThunkFor<&PreferredValuesOfAt>},
    {"GetPreferredWidth", "System.Single", "", kDravikMethodFamily, DravikInstanceThunkFor<&PreferredWidthOwn>},
    {"GetPreferredHeight", "System.Single", "", kDravikMethodFamily, DravikInstanceThunkFor<&PreferredHeightOwn>},
    {"GetPreferredWidth", "System.Single", "VorlaEngine.Vector2", kDravikMethodFamily, DravikInstanceThunkFor<&PreferredWidthAt>},
    {"GetPreferredHeight", "System.Single", "VorlaEngine.Vector2", kDravikMethodFamily, DravikInstanceThunkFor<&PreferredHeightAt>},
    {"GetRenderedValues", "VorlaEngine.Vector2", "", kDravikMethodPublic, DravikInstanceThunkFor<&RenderedValues>},
    {"GetRenderedValues", "VorlaEngine.Vector2", "System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&RenderedValuesOf>},
    {"GetRenderedWidth", "System.Single", "", kDravikMethodFamily, DravikInstanceThunkFor<&RenderedWidth>},
    {"GetRenderedHeight", "System.Single", "", kDravikMethodFamily, DravikInstanceThunkFor<&RenderedHeight>},
    {"GetRenderedWidth", "System.Single", "System.Boolean", kDravikMethodFamily, DravikInstanceThunkFor<&RenderedWidthOf>},
    {"GetRenderedHeight", "System.Single", "System.Boolean", kDravikMethodFamily, DravikInstanceThunkFor<&RenderedHeightOf>},
    {"get_renderedWidth", "System.Single", "", kAccessor, DravikInstanceThunkFor<&RenderedWidth>},
    {"get_renderedHeight", "System.Single", "", kAccessor, DravikInstanceThunkFor<&RenderedHeight>},
    {"GetTextBounds", "VorlaEngine.Bounds", "", kDravikMethodFamily, DravikInstanceThunkFor<&TextBounds>},
    {"GetTextBounds", "VorlaEngine.Bounds", "System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&TextBoundsOf>},
    {"get_textBounds", "VorlaEngine.Bounds", "", kAccessor, DravikInstanceThunkFor<&TextBounds>},
    {"get_textInfo", "Scrivo.SCV_TextInfo", "", kAccessor, DravikInstanceThunkFor<&TextGetTextInfo>},
    {"SetText", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&SetTextManaged>},
    {"SetText", "System.Void", "System.String,System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&SetTextManagedWithFlag>},
    {"SetText", "System.Void", "System.String,System.Single", kDravikMethodPublic, DravikInstanceThunkFor<&SetTextFormatOne>},
    {"SetText", "System.Void", "System.String,System.Single,System.Single", kDravikMethodPublic, DravikInstanceThunkFor<&SetTextFormatTwo>},
    {"SetText", "System.Void", "System.String,System.Single,System.Single,System.Single", kDravikMethodPublic,
     DravikInstanceThunkFor<&SetTextFormatThree>},
    {"SetText", "System.Void", "System.Text.StringBuilder", kDravikMethodPublic, DravikInstanceThunkFor<&SetTextBuilderManaged>},
    {"SetCharArray", "System.Void", "System.Char[]", kDravikMethodPublic, DravikInstanceThunkFor<&SetCharArrayManaged>},
    {"SetCharArray", "System.Void", "System.Char[],System.Int32,System.Int32", kDravikMethodPublic,
     DravikInstanceThunkFor<&SetCharArrayRangeManaged>},
    {"SetCharArray", "System.Void", "System.Int32[],System.Int32,System.Int32", kDravikMethodPublic,
     DravikInstanceThunkFor<&SetCodePointArrayRangeManaged>},
};
#undef VORLA_PROPERTY
#undef VORLA_READ

// The struct stored inside the text component. TextSetVertexColorGradient fills it in the order
// top left, top right, bottom left, bottom right.
const DravikFieldDefinition kVertexGradientFields[] = {
    {"topLeft", "VorlaEngine.Color", offsetof(VertexGradientScript, topLeft)},
    {"topRight", "VorlaEngine.Color", offsetof(VertexGradientScript, topRight)},
    {"bottomLeft", "VorlaEngine.Color", offsetof(VertexGradientScript, bottomLeft)},
    {"bottomRight", "VorlaEngine.Color", offsetof(VertexGradientScript, bottomRight)},
};

// The asset counterpart with the same four corners. Its cached native gradient is not listed, as
// it is created on demand by ColorGradientOf.
const DravikFieldDefinition kColorGradientFields[] = {
    {"topLeft", "VorlaEngine.Color", offsetof(ColorGradientScript, topLeft)},
    {"topRight", "VorlaEngine.Color", offsetof(ColorGradientScript, topRight)},
    {"bottomLeft", "VorlaEngine.Color", offsetof(ColorGradientScript, bottomLeft)},
    {"bottomRight", "VorlaEngine.Color", offsetof(ColorGradientScript, bottomRight)},
};

void AnimatorConstruct(SpriteAnimatorScript* self)
{
    UIScripts::CallBase(RichTextClass("SCV_SpriteAnimator"), ".ctor", self);
}

// The shared end of all three constructors: the corners are set first, then the base constructor
// runs. The one-colour form repeats its colour four times and the empty form uses white.
void ConstructGradientOf(ColorGradientScript* self, ColorScript topLeft, ColorScript topRight, ColorScript bottomLeft, ColorScript bottomRight)
{
    self->topLeft = topLeft;
    self->topRight = topRight;
    self->bottomLeft = bottomLeft;
    self->bottomRight = bottomRight;
    UIScripts::CallBase(RichTextClass("SCV_ColorGradient"), ".ctor", self);
}

void ConstructGradient(ColorGradientScript* self)
{
    ConstructGradientOf(self, kWhite, kWhite, kWhite, kWhite);
}

void ConstructGradientOne(ColorGradientScript* self, ColorScript color)
{
    ConstructGradientOf(self, color, color, color, color);
}

void GradientOnDestroy(ColorGradientScript* self)
{
    // The native gradient exists only if ColorGradientOf was asked for it, so an asset that was
    // not drawn has nothing to release.
    if (self->native == nullptr)
        return;
    SCV_ColorGradient* gone = self->native;
    // Detached from the script object first, then taken out of the manager, then deleted. Deleting
    // before the removal could leave the manager with a pointer to freed memory.
    self->native = nullptr;
    MaterialReferenceManager::RemoveColorGradientPreset(gone);
    VORLA_DELETE(gone, kMemRichText);
}

// ---- the sprite animator component ----

void AnimatorAwake(SpriteAnimatorScript* self)
{
    // Looks for the text on the same object by the abstract base class, so any concrete text
    // matches. The field is not stored, so it has to be found again each time the component wakes.
    self->m_TextComponent = reinterpret_cast<TextScript*>(
        GetComponentFastPath(&self->base.base.base, dravik_class_get_type_object(TextClass())));
}

void AnimatorUpdate(SpriteAnimatorScript* self)
{
    // Covers an object without a text and a text that has been destroyed while the animator lives
    // on.
    if (IsNull(self->m_TextComponent))
        return;
    TextStepSpriteAnimations(self->m_TextComponent, VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_deltaTime()"));
}

void AnimatorStopAll(SpriteAnimatorScript* self)
{
    // Two cases end in nothing to stop: no text found, which includes calls made before Awake, and
    // a text whose native state has been freed.
    if (SCV_TextState* state = IsNull(self->m_TextComponent) ? nullptr : TextStateOf(self->m_TextComponent))
        state->spriteAnimator.StopAllAnimations();
}

void AnimatorNothing(SpriteAnimatorScript*) {}

const DravikFieldDefinition kAnimatorFields[] = {
    {"m_TextComponent", "Scrivo.SCV_Text", offsetof(SpriteAnimatorScript, m_TextComponent), kDravikFieldPrivate | kDravikFieldNotSerialized},
};

// Private is enough for the messages, since the engine finds them by name. StopAllAnimations is
// public because scripts call it.
constexpr uint32_t kAnimatorMessage = kDravikMethodPrivate | kDravikMethodHideBySig;
const DravikMethodDefinition kAnimatorMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&AnimatorConstruct>},
    {"Awake", "System.Void", "", kAnimatorMessage, DravikInstanceThunkFor<&AnimatorAwake>},
    {"OnEnable", "System.Void", "", kAnimatorMessage, DravikInstanceThunkFor<&AnimatorNothing>},
    {"OnDisable", "System.Void", "", kAnimatorMessage, DravikInstanceThunkFor<&AnimatorNothing>},
    {"Update", "System.Void", "", kAnimatorMessage, DravikInstanceThunkFor<&AnimatorUpdate>},
    {"StopAllAnimations", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AnimatorStopAll>},
};

// Three constructors share one name and are told apart by their parameter lists. Each gets its own
// body, and all end in ConstructGradientOf.
const DravikMethodDefinition kColorGradientMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructGradient>},
    {".ctor", "System.Void", "VorlaEngine.Color", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructGradientOne>},
    {".ctor", "System.Void", "VorlaEngine.Color,VorlaEngine.Color,VorlaEngine.Color,VorlaEngine.Color", kDravikMethodPublic | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&ConstructGradientOf>},
    {"OnDestroy", "System.Void", "", kDravikMethodPrivate | kDravikMethodHideBySig, DravikInstanceThunkFor<&GradientOnDestroy>},
};

// Sequential layout keeps the managed struct's fields in declaration order, so it can be copied to
// and from the native struct byte for byte.
constexpr uint32_t kSerializableStruct =
    kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout | kDravikClassSerializable | kDravikClassBeforeFieldInit;

// Instance sizes come from sizeof, so the runtime also allocates room for native members that no
// field row describes, such as the state pointer. The text class is abstract: scripts can hold a
// reference to one, but an instance needs a concrete subclass.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "VertexGradient", "System.ValueType", kSerializableStruct, sizeof(VertexGradientScript), kVertexGradientFields},
    {kRichTextNamespace, "SCV_ColorGradient", "VorlaEngine.ScriptableObject", kDravikClassPublic, sizeof(ColorGradientScript),
     kColorGradientFields, kColorGradientMethods},
    {kRichTextNamespace, "SCV_SpriteAnimator", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(SpriteAnimatorScript), kAnimatorFields,
     kAnimatorMethods},
    {kRichTextNamespace, "SCV_Text", UIScripts::kImageBaseClassName, kDravikClassPublic | kDravikClassAbstract, sizeof(TextScript),
     kTextFields, kTextMethods},
};
} // namespace

std::span<const DravikClassDefinition> GetTextScriptClasses()
{
    // The span refers to static data and stays valid for the whole run.
    return kClasses;
}

DravikClass* TextClass()
{
    // Looked up at the first call, and that result is kept for good, so the first call has to come
    // after the classes are registered.
    static DravikClass* const klass = RichTextClass("SCV_Text");
    return klass;
}

SCV_TextState* TextStateOf(TextScript* text)
{
    // The text is tested as a plain pointer, not with the engine's comparison, so the state can
    // still be reached while the engine object is being destroyed. The result is null once
    // FreeState has run.
    return text != nullptr ? text->native : nullptr;
}

SCV_FontAsset* TextFontAsset(TextScript* text)
{
    return IsNull(text->m_fontAsset) ? nullptr : FontAssetOf(text->m_fontAsset);
}

// Copies the component's settings into the native state, which works from these copies alone. A
// setting changed afterwards is not seen until the next call, so both WithInput and
// TextParseInputText begin with it.
void TextPrepareState(TextScript* text)
{
    SCV_TextState* state = TextStateOf(text);
    if (state == nullptr)
        return;
    SCV_MarkupState& m = state->markup;
    // Script assets are resolved to their native records here; a missing font or sprite asset
    // becomes null and does not keep the previous one.
    m.m_fontAsset = TextFontAsset(text);
    m.m_fontStyle = text->m_fontStyle;
    m.m_fontSize = text->m_fontSize;
    m.m_marginWidth = text->m_marginWidth;
    m.m_overflowMode = text->m_overflowMode;
    m.m_isOrthographic = text->m_isOrthographic;
    m.m_isCalculatingPreferredValues = text->m_isCalculatingPreferredValues;
    m.m_spriteAsset = IsNull(text->m_spriteAsset) ? nullptr : SpriteAssetOf(text->m_spriteAsset);
    // Taken anew each time, because a span made earlier would point to old memory if the table had
    // been reallocated in between.
    m.m_materialReferences = std::span<MaterialReference>(state->materialReferences.data(), state->materialReferences.size());
    state->input.m_isRichText = text->m_isRichText;
    state->input.m_parseCtrlCharacters = text->m_parseCtrlCharacters;
    // Tells the input which kind of source is current. WithInput and TextParseInputText copy the
    // value back after the input code has run, since it may change there.
    state->input.m_inputSource = text->m_inputSource;
}

void TextSetText(TextScript* text, DravikString* value)
{
    // Goes through the virtual property, so a subclass that overrides the setter is respected; a
    // direct write to m_text would skip it and the flags.
    TextSetProperty(text, "set_text", value);
}

// Sets a one-parameter property through its slot. The value is the object itself for reference
// types, null included, and the address of the value for others. The name must be a string
// literal, because SlotMethod remembers the pointer.
void TextSetProperty(TextScript* text, const char* name, void* value)
{
    void* params[] = {value};
    UIScripts::CallVirtual(SlotMethod(name, 1), AsObject(text), params);
}

float TextPixelsPerUnit(TextScript* text)
{
    BehaviourScript* canvas = UIScripts::GraphicCanvas(AsGraphic(text));
    // The cases are tried in turn: no canvas gives 1, no font asset gives the canvas's scale
    // factor, and a font leads to the ratio below.
    if (IsNull(canvas))
        return 1.0f;
    if (IsNull(text->m_fontAsset))
        return UIScripts::CanvasScaleFactorOf(canvas);
    SCV_TextState* state = TextStateOf(text);
    SCV_FontAsset* current = state != nullptr ? state->markup.m_currentFontAsset : nullptr;
    // Guards the division and refuses sizes that make no sense. The current font is the one the
    // markup state used last, so before the first run it can be missing and the answer is 1.
    if (current == nullptr || current->fontInfo() == nullptr || current->fontInfo()->pointSize <= 0.0f || text->m_fontSize <= 0.0f)
        return 1.0f;
    // Text size over the size the font was made at: 36 over a point size of 90 gives 0.4.
    return text->m_fontSize / current->fontInfo()->pointSize;
}

void TextSetLinkedTextComponent(TextScript* text, TextScript* value)
{
    // Assigning the same link skips the hand-over but still marks this text dirty at the end.
    if (!Same(text->m_linkedTextComponent, value))
    {
        // Kept in a local because the old text has to be released before the field gets its new
        // value.
        TextScript* old = text->m_linkedTextComponent;
        if (!IsNull(old))
        {
            int32_t overflow = 0;
            TextSetProperty(old, "set_overflowMode", &overflow);
            // Runs this same function for the old text, which in turn releases the text it was
            // linked to. Example: with A linked to B and B to C, linking A to D resets B and C, so
            // the rest of the old chain comes apart as well.
            TextSetProperty(old, "set_linkedTextComponent", nullptr);
            // Both fields are written directly, so the property's own flags are not raised; the
            // dirty call below is what makes the old text lay itself out again from its first
            // character.
            old->m_isLinkedTextComponent = false;
            old->m_firstVisibleCharacter = 0;
            Dirty(old, V | L);
        }
        text->m_linkedTextComponent = value;
        if (!IsNull(value))
        {
            // The new text is told that it continues another one. Its first visible character is
            // not touched here.
            value->m_isLinkedTextComponent = true;
            Dirty(value, V | L);
        }
    }
    // Reached in all cases, so this text is laid out again whether it gained, lost or kept its
    // link.
    Dirty(text, V | L);
}

SpriteAnimatorScript* TextSpriteAnimator(TextScript* text)
{
    // Three steps: the stored reference, then a component already on the object, then a new one.
    // Reading the property can therefore add a component to the object; the result is kept so this
    // happens once.
    if (!IsNull(text->m_spriteAnimator))
        return text->m_spriteAnimator;
    DravikObject* type = dravik_class_get_type_object(RichTextClass("SCV_SpriteAnimator"));
    auto* found = reinterpret_cast<SpriteAnimatorScript*>(GetComponentFastPath(AsComponent(text), type));
    if (IsNull(found))
        found = reinterpret_cast<SpriteAnimatorScript*>(AddComponent(GetGameObject(AsComponent(text)), type));
    text->m_spriteAnimator = found;
    return found;
}

void TextStepSpriteAnimations(TextScript* text, float deltaTime)
{
    SCV_TextState* state = TextStateOf(text);
    if (state == nullptr)
        return;
    // The animator changes sprite vertices in the layout record and calls back with the index of a
    // mesh that changed. The upload comes first, as the geometry update hands that mesh on to be
    // drawn. A mesh record without a mesh passes null to the slot.
    state->spriteAnimator.Step(deltaTime, state->textInfo, [&](int32_t index) {
        SCV_MeshInfo& mesh = state->textInfo.meshInfo[index];
        mesh.UploadVertexData();
        TextUpdateGeometry(text, mesh.mesh != nullptr ? reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(mesh.mesh)) : nullptr,
                           index);
    });
}

SCV_ColorGradient* ColorGradientOf(ColorGradientScript* gradient)
{
    if (IsNull(gradient))
        return nullptr;
    // Made from the four corners as they are at the first request and then reused, so corners
    // edited later do not reach an existing native gradient through this call. The asset owns it
    // and GradientOnDestroy releases it.
    if (gradient->native == nullptr)
        gradient->native = VORLA_NEW(SCV_ColorGradient, kMemRichText)(gradient->topLeft, gradient->topRight, gradient->bottomLeft,
                                                                       gradient->bottomRight);
    return gradient->native;
}

RectTransformScript* TextRectTransform(TextScript* text)
{
    if (IsNull(text->m_rectTransform))
        text->m_rectTransform = UIScripts::GraphicRectTransform(AsGraphic(text));
    return text->m_rectTransform;
}

void TextLoadDefaultSettings(TextScript* text)
{
    // An existing string, even an empty one, means the component already has its own settings. The
    // defaults must not overwrite them, so the alignment conversion is all that happens.
    if (text->m_text != nullptr)
    {
        // The flag is stored with the component, so the conversion runs once. A second pass would
        // read the new value as an old one and replace it with the default.
        if (!text->m_isAlignmentEnumConverted)
        {
            text->m_isAlignmentEnumConverted = true;
            const int32_t v = text->m_textAlignment;
            // The old value counts through rows of four. The row picks a bit from 8 upward and the
            // column a bit from 0: 5 is row 1, column 1, so 512 | 2 = 514, and 23 is row 5, column
            // 3, so 8192 | 8 = 8200. Anything outside 0 to 23 becomes 257.
            text->m_textAlignment = v >= 0 && v <= 23 ? ((1 << (8 + v / 4)) | (1 << (v % 4))) : kDefaultAlignment;
        }
        return;
    }
    SCV_Settings* settings = SettingsOf(SettingsInstance());
    // Without a settings asset the constructor's values stay in force and the alignment is not
    // marked as converted.
    if (settings == nullptr)
        return;
    if (settings->autoSizeTextContainer)
    {
        bool on = true;
        // Set through the property, not the field, so a concrete text can react by sizing its
        // container.
        TextSetProperty(text, "set_autoSizeTextContainer", &on);
    }
    else
    {
        // Compares the name of the object's own class, so a class with any other name takes the UI
        // size.
        const bool world = std::strcmp(dravik_class_get_name(dravik_object_get_class(AsObject(text))), "Scrivane") == 0;
        const float* size = world ? settings->defaultTextContainerSize : settings->defaultUITextContainerSize;
        UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(text), {size[0], size[1]});
    }
    // The fields are written directly, with no flags and no dirty calls, so this belongs to the
    // component's start-up, before its first layout.
    text->m_enableWordWrapping = settings->enableWordWrapping;
    text->m_enableKerning = settings->enableKerning;
    text->m_enableExtraPadding = settings->enableExtraPadding;
    text->m_tintAllSprites = settings->enableTintAllSprites;
    text->m_parseCtrlCharacters = settings->enableParseEscapeCharacters;
    text->m_fontSize = text->m_fontSizeBase = settings->defaultFontSize;
    // Auto-sizing limits are ratios of the default size: with size 36 and ratios 0.5 and 2 the
    // range is 18 to 72. They must be computed after the line above, which sets the size.
    text->m_fontSizeMin = text->m_fontSize * settings->defaultAutoSizeMinRatio;
    text->m_fontSizeMax = text->m_fontSize * settings->defaultAutoSizeMaxRatio;
    // A new text already uses the new numbering from the constructor, so it must not be converted
    // later.
    text->m_isAlignmentEnumConverted = true;
}

void TextSetTextInternal(TextScript* text, DravikString* value)
{
    // Bypasses the property: no comparison and no dirty calls. The layout-only mode is in force
    // just for the forced update, which has to find the parsing flag set to pick up the new
    // string.
    text->m_text = value;
    text->m_renderMode = kTextRenderLayoutOnly;
    text->m_isInputParsingRequired = true;
    TextForceMeshUpdate(text, false);
    text->m_renderMode = kTextRenderAll;
}

void TextSetVertexColorGradient(TextScript* text, ColorGradientScript* gradient)
{
    if (IsNull(gradient))
        return;
    // Copies the four colours, so the text does not follow later edits of the gradient asset. A
    // null asset leaves the present colours alone.
    text->m_fontColorGradient = {gradient->topLeft, gradient->topRight, gradient->bottomLeft, gradient->bottomRight};
    Dirty(text, V);
}

void TextGetSpecialCharacters(TextScript* text, SCV_FontAsset* fontAsset)
{
    SCV_TextState* state = TextStateOf(text);
    if (state == nullptr || fontAsset == nullptr)
        return;
    fontAsset->characterDictionary();
    // The codes are those of the underscore, 95, and the ellipsis, 8230. Both glyphs are kept with
    // the state for this font, so the function has to run again when the font changes.
    state->m_cachedUnderlineGlyph = fontAsset->FindGlyph(95);
    state->m_cachedEllipsisGlyph = fontAsset->FindGlyph(8230);
}

SCV_FontAsset* TextGetFontAssetForWeight(TextScript* text, int32_t weight)
{
    SCV_TextState* state = TextStateOf(text);
    SCV_FontAsset* current = state != nullptr ? state->markup.m_currentFontAsset : nullptr;
    // Whole hundreds select the entry: 400 and 450 both give 4, and 999 gives 9. The weight itself
    // is tested for being negative because -50 / 100 is 0 and would pass as a valid entry.
    const int32_t entry = weight / 100;
    if (current == nullptr || weight < 0 || entry >= 10)
        return nullptr;
    // Italic counts when either the style now set by markup or the component's own style has the
    // bit, so a closing tag cannot undo a component that is italic as a whole.
    const bool italic = ((state->markup.m_currentFontStyle | text->m_fontStyle) & kFontStyleItalic) != 0;
    return italic ? current->fontWeights[entry].italicTypeface : current->fontWeights[entry].regularTypeface;
}


// Turns the current input into parsed form and sizes the arrays for it. The result is false when
// there is no state or the input yields nothing to lay out; the parsing flag then stays as it was.
bool TextParseInputText(TextScript* text)
{
    SCV_TextState* state = TextStateOf(text);
    if (state == nullptr)
        return false;
    TextPrepareState(text);
    // A missing string is passed as a null pointer with length 0, so the string functions are not
    // called on null.
    const char16_t* chars = text->m_text != nullptr ? dravik_string_chars(text->m_text) : nullptr;
    const int32_t length = text->m_text != nullptr ? dravik_string_length(text->m_text) : 0;
    if (!state->input.ParseInputText(chars, length))
        return false;
    text->m_inputSource = state->input.m_inputSource;
    // Cleared before sizing: sizing for a preferred-size query flags parsing again.
    text->m_isInputParsingRequired = false;
    TextSetArraySizes(text);
    return true;
}

void TextSetCharArray(TextScript* text, const char16_t* source, int32_t length)
{
    // The lambda runs before ConvertInput returns, so capturing the pointer and lengths by
    // reference is fine, and the caller's buffer is needed just for this call. The other setters
    // below work the same way.
    ConvertInput(text, [&](SCV_TextInput& input) { input.SetCharArray(source, length); });
}

void TextSetCharArray(TextScript* text, const char16_t* source, int32_t sourceLength, int32_t start, int32_t length)
{
    ConvertInput(text, [&](SCV_TextInput& input) { input.SetCharArray(source, sourceLength, start, length); });
}

void TextSetCharArray(TextScript* text, const int32_t* source, int32_t sourceLength, int32_t start, int32_t length)
{
    ConvertInput(text, [&](SCV_TextInput& input) { input.SetCharArray(source, sourceLength, start, length); });
}

void TextSetTextString(TextScript* text, const char16_t* source, int32_t length)
{
    ConvertInput(text, [&](SCV_TextInput& input) { input.SetText(source, length); });
}

void TextSetTextBuilder(TextScript* text, std::u16string_view source)
{
    ConvertInput(text, [&](SCV_TextInput& input) { input.SetTextBuilder(source); });
}

TextInfoScript* TextGetTextInfo(TextScript* text)
{
    const SCV_TextState* state = TextStateOf(text);
    // Without a state the record made earlier, or null, is returned unchanged.
    if (state == nullptr)
        return text->m_textInfo;
    // The managed record is made on first use and kept in the component, so callers see the same
    // object each time. A full copy is done while it has no character array; afterwards a read
    // refreshes only the counts.
    if (text->m_textInfo == nullptr)
        text->m_textInfo = reinterpret_cast<TextInfoScript*>(dravik_object_new(RichTextClass("SCV_TextInfo")));
    // The arrays follow each layout; a new or stored record has none yet.
    if (text->m_textInfo != nullptr && text->m_textInfo->characterInfo == nullptr)
        CopyTextInfoScript(*text->m_textInfo, text, state->textInfo);
    else if (text->m_textInfo != nullptr)
        CopyTextInfoCounts(*text->m_textInfo, text, state->textInfo);
    return text->m_textInfo;
}

std::u16string TextGetParsedText(TextScript* text)
{
    std::u16string parsed;
    const SCV_TextState* state = TextStateOf(text);
    if (state == nullptr)
        return parsed;
    const SCV_TextInfo& info = state->textInfo;
    // The count is held between 0 and the real array size, so a negative count gives an empty
    // string and a count larger than the array cannot read past its end.
    const size_t count = std::min(static_cast<size_t>(std::max(info.characterCount, 0)), info.characterInfo.size());
    parsed.reserve(count);
    for (size_t i = 0; i < count; ++i)
        parsed.push_back(info.characterInfo[i].character);
    return parsed;
}

void TextSetTextFormat(TextScript* text, std::u16string_view format, float a, float b, float c)
{
    ConvertInput(text, [&](SCV_TextInput& input) { input.SetTextFormat(format, a, b, c); });
}

// These wrappers give native code a typed way into the slots. On a class without an override they
// do nothing or return zero, and a missing result is also read as zero.
void TextLoadFontAsset(TextScript* text) { CallSlot("LoadFontAsset", text); }
int32_t TextSetArraySizes(TextScript* text) { return Unbox<int32_t>(CallSlot("SetArraySizes", text)); }
void TextGenerateTextMesh(TextScript* text) { CallSlot("GenerateTextMesh", text); }
// One argument selects the overload with the boolean; the overload without arguments is a separate
// slot.
void TextForceMeshUpdate(TextScript* text, bool ignoreActiveState) { CallSlot("ForceMeshUpdate", text, {&ignoreActiveState}); }
void TextComputeMarginSize(TextScript* text) { CallSlot("ComputeMarginSize", text); }
float TextGetPaddingForMaterial(TextScript* text) { return Unbox<float>(CallSlot("GetPaddingForMaterial", text)); }
void TextUpdateMeshPadding(TextScript* text) { CallSlot("UpdateMeshPadding", text); }
void TextSetShaderDepth(TextScript* text) { CallSlot("SetShaderDepth", text); }
void TextSetCulling(TextScript* text) { CallSlot("SetCulling", text); }
// The mesh goes in as the object, and may be null, while the index goes in by address, following
// the rule for CallSlot.
void TextUpdateGeometry(TextScript* text, ObjectScript* mesh, int32_t index) { CallSlot("UpdateGeometry", text, {mesh, &index}); }
BoundsScript TextGetCompoundBounds(TextScript* text) { return Unbox<BoundsScript>(CallSlot("GetCompoundBounds", text)); }

Vector2Script TextCalculatePreferredValues(TextScript* text, float defaultFontSize, Vector2Script marginSize, bool ignoreTextAutoSizing)
{
    // Goes to the concrete text's measuring pass. The base body calls CalculatePreferredValuesBase
    // instead of this wrapper, so the two do not call each other in a circle.
    return Unbox<Vector2Script>(CallSlot("CalculatePreferredValues", text, {&defaultFontSize, &marginSize, &ignoreTextAutoSizing}));
}
} // namespace Scrivo
