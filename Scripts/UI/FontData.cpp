/*
 * Describes the text settings record to the managed runtime: a field table with offsets, a method
 * table of thunks, and the class definition that GetFontDataScriptClasses hands out. Property
 * calls read and write the record's memory directly through two templates, so a size set from
 * script stays as given until the record is next loaded. A record with defaults comes from
 * FontDataDefault; a loaded one passes through FontDataOnAfterDeserialize, which brings its three
 * sizes into order.
 */
#include "Scripts/UI/FontData.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;
using F = FontDataScript;

// Bound for the sizes of a loaded record; the property setters do not consult it.
constexpr int32_t kMaxFontSize = 300;

// Writes nothing: the defaults of a new text are set in FontDataDefault, not by the managed
// constructor.
void Construct(FontDataScript*) {}
void Nothing(FontDataScript*) {}

// The member pointer is a template argument, so each field gets a function of its own whose
// address a thunk can wrap.
template<auto Field>
auto Get(FontDataScript* self)
{
    return self->*Field;
}
template<auto Field, class T>
void Set(FontDataScript* self, T value)
{
    self->*Field = value;
}

// Expands to two table entries, getter then setter, and leaves off the last comma so that a use
// reads like one entry. The type is given twice, as the managed name and as the C++ type; the two
// must describe the same value, since the thunk converts by the C++ one.
#define VORLA_FONT_PROPERTY(name, type, Type, field)                                                              \
    {"get_" name, type, "", kAccessor, DravikInstanceThunkFor<&Get<&F::field>>},                                  \
    {                                                                                                             \
        "set_" name, "System.Void", type, kAccessor, DravikInstanceThunkFor<&Set<&F::field, Type>>                \
    }

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kStoredField = kDravikFieldPrivate;

// The old name goes into a named array because a string literal cannot be a template argument of
// InitFormerName. For kFormerFont the array is kFormerFontText.
#define VORLA_FORMER(id, text)                                                                                                   \
    constexpr char id##Text[] = text;                                                                                            \
    const DravikAttributeDefinition id[] = {{"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &InitFormerName<id##Text>}, \
                                            {"VorlaEngine.SerializeField"}};
VORLA_FORMER(kFormerFont, "font")
VORLA_FORMER(kFormerFontSize, "fontSize")
VORLA_FORMER(kFormerFontStyle, "fontStyle")
VORLA_FORMER(kFormerAlignment, "alignment")
VORLA_FORMER(kFormerRichText, "richText")
#undef VORLA_FORMER
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};

// The offsets follow the struct when its members move, but a member whose type changes needs its
// managed type name changed here too.
const DravikFieldDefinition kFields[] = {
    {"m_Font", "VorlaEngine.Font", offsetof(F, m_Font), kStoredField, kFormerFont},
    {"m_FontSize", "System.Int32", offsetof(F, m_FontSize), kStoredField, kFormerFontSize},
    {"m_FontStyle", "VorlaEngine.FontStyle", offsetof(F, m_FontStyle), kStoredField, kFormerFontStyle},
    {"m_BestFit", "System.Boolean", offsetof(F, m_BestFit), kStoredField, kStored},
    {"m_MinSize", "System.Int32", offsetof(F, m_MinSize), kStoredField, kStored},
    {"m_MaxSize", "System.Int32", offsetof(F, m_MaxSize), kStoredField, kStored},
    {"m_Alignment", "VorlaEngine.TextAnchor", offsetof(F, m_Alignment), kStoredField, kFormerAlignment},
    {"m_AlignByGeometry", "System.Boolean", offsetof(F, m_AlignByGeometry), kStoredField, kStored},
    {"m_RichText", "System.Boolean", offsetof(F, m_RichText), kStoredField, kFormerRichText},
    {"m_HorizontalOverflow", "VorlaEngine.HorizontalWrapMode", offsetof(F, m_HorizontalOverflow), kStoredField, kStored},
    {"m_VerticalOverflow", "VorlaEngine.VerticalWrapMode", offsetof(F, m_VerticalOverflow), kStoredField, kStored},
    {"m_LineSpacing", "System.Single", offsetof(F, m_LineSpacing), kStoredField, kStored},
};

const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_defaultFontData", "VorlaEngine.UI.FontData", "", kDravikMethodPublic | kDravikMethodStatic | kDravikMethodSpecialName,
     DravikThunkFor<&FontDataDefault>},
    VORLA_FONT_PROPERTY("font", "VorlaEngine.Font", FontScript*, m_Font),
    VORLA_FONT_PROPERTY("fontSize", "System.Int32", int32_t, m_FontSize),
    VORLA_FONT_PROPERTY("fontStyle", "VorlaEngine.FontStyle", int32_t, m_FontStyle),
    VORLA_FONT_PROPERTY("bestFit", "System.Boolean", bool, m_BestFit),
    VORLA_FONT_PROPERTY("minSize", "System.Int32", int32_t, m_MinSize),
    VORLA_FONT_PROPERTY("maxSize", "System.Int32", int32_t, m_MaxSize),
    VORLA_FONT_PROPERTY("alignment", "VorlaEngine.TextAnchor", int32_t, m_Alignment),
    VORLA_FONT_PROPERTY("alignByGeometry", "System.Boolean", bool, m_AlignByGeometry),
    VORLA_FONT_PROPERTY("richText", "System.Boolean", bool, m_RichText),
    VORLA_FONT_PROPERTY("horizontalOverflow", "VorlaEngine.HorizontalWrapMode", int32_t, m_HorizontalOverflow),
    VORLA_FONT_PROPERTY("verticalOverflow", "VorlaEngine.VerticalWrapMode", int32_t, m_VerticalOverflow),
    VORLA_FONT_PROPERTY("lineSpacing", "System.Single", float, m_LineSpacing),
    {"OnBeforeSerialize", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"OnAfterDeserialize", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&FontDataOnAfterDeserialize>},
};
#undef VORLA_FONT_PROPERTY

const char* const kInterfaces[] = {"VorlaEngine.ISerializationCallbackReceiver"};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "FontData", nullptr, kDravikClassPublic | kDravikClassSerializable, sizeof(FontDataScript), kFields, kMethods, {},
     kInterfaces},
};
} // namespace

// Does not run the managed constructor. Fields not assigned here keep what the allocation gave
// them. Each call makes a new record, so a caller may change the result without touching another
// text's settings.
FontDataScript* FontDataDefault()
{
    static DravikClass* const klass = UIClass("FontData");
    auto* data = reinterpret_cast<FontDataScript*>(dravik_object_new(klass));
    data->m_FontSize = 14;
    data->m_MinSize = 10;
    data->m_MaxSize = 40;
    data->m_RichText = true;
    data->m_LineSpacing = 1.0f;
    return data;
}

void FontDataOnAfterDeserialize(FontDataScript* data)
{
    // The size goes first because it bounds the other two. Once it lies in 0..300, the lower bound
    // of both later clamps cannot exceed the upper one, which std::clamp requires. Size 500 with
    // best fit 10..40 becomes 300 with 10..300; size -5 becomes 0 with 0..40.
    data->m_FontSize = std::clamp(data->m_FontSize, 0, kMaxFontSize);
    data->m_MinSize = std::clamp(data->m_MinSize, 0, data->m_FontSize);
    data->m_MaxSize = std::clamp(data->m_MaxSize, data->m_FontSize, kMaxFontSize);
}

std::span<const DravikClassDefinition> GetFontDataScriptClasses()
{
    // The span points at a table of static storage, so it stays valid after the return.
    return kClasses;
}
} // namespace UIScripts
