// GUIStyle, GUIStyleState, GUIContent, GUISettings and GUISkin: thin owners
// of the native style records and the skin that groups them. Main thread; the
// finalizers run on the finalizer thread and only free what they own.
#include "Scripts/Engine/IMGUIScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Scripts/Engine/VorlaStringScripts.h"

namespace VorlaEngineScripts
{
namespace
{
struct GUIStyleStatics
{
    GUIStyleScript* s_None;
};

struct GUIContentStatics
{
    GUIContentScript* s_Text;
    GUIContentScript* s_Image;
    GUIContentScript* s_TextImage;
    GUIContentScript* none;
};

struct GUISkinStatics
{
    DravikObject* m_SkinChanged;   // GUISkin/SkinChangedDelegate
    GUISkinScript* current;
};

template<class Statics>
Statics& StaticsOf(const char* name)
{
    return *static_cast<Statics*>(dravik_class_get_static_data(IMGUIClass(name)));
}

[[noreturn]] void RaiseMarshalling(const char* field, const char* type)
{
    const std::string message = std::string("Cannot marshal field '") + field + "' of type '" + type +
                                "': Reference type field marshaling is not supported.";
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System.Runtime.InteropServices",
                                                          "MarshalDirectiveException", message.c_str()));
}

// ---- GUIStyleState ----

void GUIStyleStateCtor(GUIStyleStateScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GUIStyleState::Init()", &self->header);
}

// A state of a style is the style's to free.
void GUIStyleStateFinalize(GUIStyleStateScript* self)
{
    if (self->m_SourceStyle == nullptr && self->m_Ptr != nullptr)
        VORLA_INTERNAL_CALL(void, "VorlaEngine.GUIStyleState::Cleanup()", &self->header);
}

// ---- GUIStyle ----

void GUIStyleCtor(GUIStyleScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GUIStyle::Init()", &self->header);
}

void GUIStyleFinalize(GUIStyleScript* self)
{
    if (self->m_Ptr != nullptr)
        VORLA_INTERNAL_CALL(void, "VorlaEngine.GUIStyle::Cleanup()", &self->header);
}

DravikString* GUIStyleGetName(GUIStyleScript* self)
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.GUIStyle::get_name()", &self->header);
}

float GUIStyleGetFixedWidth(GUIStyleScript* self)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.GUIStyle::get_fixedWidth()", &self->header);
}

float GUIStyleGetFixedHeight(GUIStyleScript* self)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.GUIStyle::get_fixedHeight()", &self->header);
}

bool GUIStyleGetStretchWidth(GUIStyleScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.GUIStyle::get_stretchWidth()", &self->header);
}

void GUIStyleSetStretchWidth(GUIStyleScript* self, bool value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GUIStyle::set_stretchWidth(System.Boolean)", &self->header, value);
}

bool GUIStyleGetStretchHeight(GUIStyleScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.GUIStyle::get_stretchHeight()", &self->header);
}

// The wrapper over one of the style's offset records, made on first access
// and kept; it never frees the record, which is the style's.
RectOffsetScript* OffsetWrapper(GUIStyleScript* self, RectOffsetScript*& cached, int32_t index)
{
    if (cached != nullptr)
        return cached;
    void* record = VORLA_INTERNAL_CALL(void*, "VorlaEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(System.Int32)", &self->header, index);
    auto* offset = reinterpret_cast<RectOffsetScript*>(dravik_object_new(ScriptClassOf<RectOffsetScript>()));
    offset->m_SourceStyle = &self->header;
    offset->m_Ptr = record;
    cached = offset;
    return offset;
}

RectOffsetScript* GUIStyleGetMargin(GUIStyleScript* self) { return OffsetWrapper(self, self->m_Margin, 1); }
RectOffsetScript* GUIStyleGetPadding(GUIStyleScript* self) { return OffsetWrapper(self, self->m_Padding, 2); }

DravikString* GUIStyleToString(GUIStyleScript* self)
{
    return FormatValues("GUIStyle '{0}'", {reinterpret_cast<DravikObject*>(GUIStyleGetName(self))});
}

void GUIStyleSetDefaultFont(DravikObject* font)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GUIStyle::SetDefaultFont(VorlaEngine.Font)", font);
}

// ---- GUIContent ----

void GUIContentCtor(GUIContentScript* self)
{
    self->m_Text = dravik_string_new("");
    self->m_Tooltip = dravik_string_new("");
}

void GUIContentCtorText(GUIContentScript* self, DravikString* text)
{
    self->m_Text = text;
    self->m_Image = nullptr;
    self->m_Tooltip = dravik_string_new("");
}

void GUIContentCtorFull(GUIContentScript* self, DravikString* text, DravikObject* image, DravikString* tooltip)
{
    self->m_Text = text;
    self->m_Image = image;
    self->m_Tooltip = tooltip;
}

DravikString* GUIContentGetText(GUIContentScript* self) { return self->m_Text; }
void GUIContentSetText(GUIContentScript* self, DravikString* value) { self->m_Text = value; }
DravikObject* GUIContentGetImage(GUIContentScript* self) { return self->m_Image; }
void GUIContentSetImage(GUIContentScript* self, DravikObject* value) { self->m_Image = value; }
DravikString* GUIContentGetTooltip(GUIContentScript* self) { return self->m_Tooltip; }
void GUIContentSetTooltip(GUIContentScript* self, DravikString* value) { self->m_Tooltip = value; }

GUIContentScript* NewGUIContent()
{
    auto* content = reinterpret_cast<GUIContentScript*>(dravik_object_new(ScriptClassOf<GUIContentScript>()));
    GUIContentCtor(content);
    return content;
}

GUIContentScript* ScratchContent(GUIContentScript*& slot)
{
    if (slot == nullptr)
        slot = NewGUIContent();
    return slot;
}

GUIContentScript* GUIContentGetNone()
{
    GUIContentStatics& s = StaticsOf<GUIContentStatics>("GUIContent");
    if (s.none == nullptr)
    {
        s.none = NewGUIContent();
        s.none->m_Text = dravik_string_new("");
    }
    return s.none;
}


// ---- GUISettings ----

void GUISettingsCtor(GUISettingsScript* self)
{
    self->m_DoubleClickSelectsWord = true;
    self->m_TripleClickSelectsLine = true;
    self->m_CursorColor = ColorScript{1, 1, 1, 1};
    self->m_CursorFlashSpeed = -1;
    self->m_SelectionColor = ColorScript{0.5f, 0.5f, 1, 1};
}

// ---- GUISkin ----

// Field initialisers: the custom styles start as one null entry, the
// settings as a fresh record.
void GUISkinCtor(GUISkinScript* self)
{
    self->m_CustomStyles = dravik_array_new(ScriptClassOf<GUIStyleScript>(), 1);
    auto* settings = reinterpret_cast<GUISettingsScript*>(dravik_object_new(ScriptClassOf<GUISettingsScript>()));
    GUISettingsCtor(settings);
    self->m_Settings = settings;
}


DravikObject* GUISkinGetFont(GUISkinScript* self) { return self->m_Font; }

void GUISkinSetFont(GUISkinScript* self, DravikObject* font)
{
    self->m_Font = font;
    if (StaticsOf<GUISkinStatics>("GUISkin").current == self)
        GUIStyleSetDefaultFont(font);
}

GUIStyleScript* GUISkinGetWindow(GUISkinScript* self) { return self->m_window; }
GUIStyleScript* GUISkinGetBox(GUISkinScript* self) { return self->m_box; }
GUIStyleScript* GUISkinGetLabel(GUISkinScript* self) { return self->m_label; }
GUIStyleScript* GUISkinGetButton(GUISkinScript* self) { return self->m_button; }
GUISettingsScript* GUISkinGetSettings(GUISkinScript* self) { return self->m_Settings; }
DravikArray* GUISkinGetCustomStyles(GUISkinScript* self) { return self->m_CustomStyles; }

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kStaticAccessor = kDravikMethodPublic | kDravikMethodStatic | kDravikMethodSpecialName;
constexpr uint32_t kFinalizer = kDravikMethodFamily | kDravikMethodVirtual;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
constexpr uint32_t kInternalStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStaticField = kDravikFieldPrivate | kDravikFieldStatic;
constexpr uint32_t kNative = kDravikFieldPrivate | kDravikFieldNotSerialized;
constexpr uint32_t kCached = kDravikFieldPrivate | kDravikFieldNotSerialized;
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};

const DravikFieldDefinition kGUIStyleStateFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(GUIStyleStateScript, m_Ptr), kNative},
    {"m_SourceStyle", "VorlaEngine.GUIStyle", offsetof(GUIStyleStateScript, m_SourceStyle), kCached | kDravikFieldInitOnly},
};
const DravikMethodDefinition kGUIStyleStateMethods[] = {
    {".ctor", "System.Void", "", kAccessor, DravikInstanceThunkFor<&GUIStyleStateCtor>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&GUIStyleStateFinalize>},
};

const DravikFieldDefinition kGUIStyleFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(GUIStyleScript, m_Ptr), kNative},
    {"m_Normal", "VorlaEngine.GUIStyleState", offsetof(GUIStyleScript, m_Normal), kCached},
    {"m_Hover", "VorlaEngine.GUIStyleState", offsetof(GUIStyleScript, m_Hover), kCached},
    {"m_Active", "VorlaEngine.GUIStyleState", offsetof(GUIStyleScript, m_Active), kCached},
    {"m_Focused", "VorlaEngine.GUIStyleState", offsetof(GUIStyleScript, m_Focused), kCached},
    {"m_OnNormal", "VorlaEngine.GUIStyleState", offsetof(GUIStyleScript, m_OnNormal), kCached},
    {"m_OnHover", "VorlaEngine.GUIStyleState", offsetof(GUIStyleScript, m_OnHover), kCached},
    {"m_OnActive", "VorlaEngine.GUIStyleState", offsetof(GUIStyleScript, m_OnActive), kCached},
    {"m_OnFocused", "VorlaEngine.GUIStyleState", offsetof(GUIStyleScript, m_OnFocused), kCached},
    {"m_Border", "VorlaEngine.RectOffset", offsetof(GUIStyleScript, m_Border), kCached},
    {"m_Margin", "VorlaEngine.RectOffset", offsetof(GUIStyleScript, m_Margin), kCached},
    {"m_Padding", "VorlaEngine.RectOffset", offsetof(GUIStyleScript, m_Padding), kCached},
    {"m_Overflow", "VorlaEngine.RectOffset", offsetof(GUIStyleScript, m_Overflow), kCached},
    {"s_None", "VorlaEngine.GUIStyle", offsetof(GUIStyleStatics, s_None), kPrivateStaticField},
};
const DravikMethodDefinition kGUIStyleMethods[] = {
    {".ctor", "System.Void", "", kAccessor, DravikInstanceThunkFor<&GUIStyleCtor>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&GUIStyleFinalize>},
    {"get_none", "VorlaEngine.GUIStyle", "", kStaticAccessor, DravikThunkFor<&GUIStyleGetNone>},
    {"get_name", "System.String", "", kAccessor, DravikInstanceThunkFor<&GUIStyleGetName>},
    {"get_fixedWidth", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GUIStyleGetFixedWidth>},
    {"get_fixedHeight", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GUIStyleGetFixedHeight>},
    {"get_stretchWidth", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GUIStyleGetStretchWidth>},
    {"set_stretchWidth", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&GUIStyleSetStretchWidth>},
    {"get_stretchHeight", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GUIStyleGetStretchHeight>},
    {"get_margin", "VorlaEngine.RectOffset", "", kAccessor, DravikInstanceThunkFor<&GUIStyleGetMargin>},
    {"get_padding", "VorlaEngine.RectOffset", "", kAccessor, DravikInstanceThunkFor<&GUIStyleGetPadding>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&GUIStyleToString>},
    {"SetDefaultFont", "System.Void", "VorlaEngine.Font", kInternalStatic, DravikThunkFor<&GUIStyleSetDefaultFont>},
};

const DravikFieldDefinition kGUIContentFields[] = {
    {"m_Text", "System.String", offsetof(GUIContentScript, m_Text), kDravikFieldPrivate, kStored},
    {"m_Image", "VorlaEngine.Texture", offsetof(GUIContentScript, m_Image), kDravikFieldPrivate, kStored},
    {"m_Tooltip", "System.String", offsetof(GUIContentScript, m_Tooltip), kDravikFieldPrivate, kStored},
    {"s_Text", "VorlaEngine.GUIContent", offsetof(GUIContentStatics, s_Text), kPrivateStaticField},
    {"s_Image", "VorlaEngine.GUIContent", offsetof(GUIContentStatics, s_Image), kPrivateStaticField},
    {"s_TextImage", "VorlaEngine.GUIContent", offsetof(GUIContentStatics, s_TextImage), kPrivateStaticField},
    {"none", "VorlaEngine.GUIContent", offsetof(GUIContentStatics, none), kPrivateStaticField},
};
const DravikMethodDefinition kGUIContentMethods[] = {
    {".ctor", "System.Void", "", kAccessor, DravikInstanceThunkFor<&GUIContentCtor>},
    {".ctor", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&GUIContentCtorText>},
    {".ctor", "System.Void", "System.String,VorlaEngine.Texture,System.String", kAccessor,
     DravikInstanceThunkFor<&GUIContentCtorFull>},
    {"get_text", "System.String", "", kAccessor, DravikInstanceThunkFor<&GUIContentGetText>},
    {"set_text", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&GUIContentSetText>},
    {"get_image", "VorlaEngine.Texture", "", kAccessor, DravikInstanceThunkFor<&GUIContentGetImage>},
    {"set_image", "System.Void", "VorlaEngine.Texture", kAccessor, DravikInstanceThunkFor<&GUIContentSetImage>},
    {"get_tooltip", "System.String", "", kAccessor, DravikInstanceThunkFor<&GUIContentGetTooltip>},
    {"set_tooltip", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&GUIContentSetTooltip>},
    {"get_none", "VorlaEngine.GUIContent", "", kStaticAccessor, DravikThunkFor<&GUIContentGetNone>},
    {"ClearStaticCache", "System.Void", "", kInternalStatic, DravikThunkFor<&GUIContentClearStaticCache>},
};

const DravikFieldDefinition kGUISettingsFields[] = {
    {"m_DoubleClickSelectsWord", "System.Boolean", offsetof(GUISettingsScript, m_DoubleClickSelectsWord), kDravikFieldPrivate, kStored},
    {"m_TripleClickSelectsLine", "System.Boolean", offsetof(GUISettingsScript, m_TripleClickSelectsLine), kDravikFieldPrivate, kStored},
    {"m_CursorColor", "VorlaEngine.Color", offsetof(GUISettingsScript, m_CursorColor), kDravikFieldPrivate, kStored},
    {"m_CursorFlashSpeed", "System.Single", offsetof(GUISettingsScript, m_CursorFlashSpeed), kDravikFieldPrivate, kStored},
    {"m_SelectionColor", "VorlaEngine.Color", offsetof(GUISettingsScript, m_SelectionColor), kDravikFieldPrivate, kStored},
};
const DravikMethodDefinition kGUISettingsMethods[] = {
    {".ctor", "System.Void", "", kAccessor, DravikInstanceThunkFor<&GUISettingsCtor>},
};

#define VORLA_SKIN_STYLE(name) \
    {#name, "VorlaEngine.GUIStyle", offsetof(GUISkinScript, name), kDravikFieldPrivate, kStored}
const DravikFieldDefinition kGUISkinFields[] = {
    {"m_Font", "VorlaEngine.Font", offsetof(GUISkinScript, m_Font), kDravikFieldPrivate, kStored},
    VORLA_SKIN_STYLE(m_box),
    VORLA_SKIN_STYLE(m_button),
    VORLA_SKIN_STYLE(m_toggle),
    VORLA_SKIN_STYLE(m_label),
    VORLA_SKIN_STYLE(m_textField),
    VORLA_SKIN_STYLE(m_textArea),
    VORLA_SKIN_STYLE(m_window),
    VORLA_SKIN_STYLE(m_horizontalSlider),
    VORLA_SKIN_STYLE(m_horizontalSliderThumb),
    VORLA_SKIN_STYLE(m_verticalSlider),
    VORLA_SKIN_STYLE(m_verticalSliderThumb),
    VORLA_SKIN_STYLE(m_horizontalScrollbar),
    VORLA_SKIN_STYLE(m_horizontalScrollbarThumb),
    VORLA_SKIN_STYLE(m_horizontalScrollbarLeftButton),
    VORLA_SKIN_STYLE(m_horizontalScrollbarRightButton),
    VORLA_SKIN_STYLE(m_verticalScrollbar),
    VORLA_SKIN_STYLE(m_verticalScrollbarThumb),
    VORLA_SKIN_STYLE(m_verticalScrollbarUpButton),
    VORLA_SKIN_STYLE(m_verticalScrollbarDownButton),
    VORLA_SKIN_STYLE(m_ScrollView),
    {"m_CustomStyles", "VorlaEngine.GUIStyle[]", offsetof(GUISkinScript, m_CustomStyles), kDravikFieldPrivate, kStored},
    {"m_Settings", "VorlaEngine.GUISettings", offsetof(GUISkinScript, m_Settings), kDravikFieldPrivate, kStored},
    {"m_Styles", "System.Object", offsetof(GUISkinScript, m_Styles), kCached},
    {"m_SkinChanged", "VorlaEngine.GUISkin/SkinChangedDelegate", offsetof(GUISkinStatics, m_SkinChanged),
     kDravikFieldPrivate | kDravikFieldStatic},
    {"current", "VorlaEngine.GUISkin", offsetof(GUISkinStatics, current), kDravikFieldPrivate | kDravikFieldStatic},
};
#undef VORLA_SKIN_STYLE
const DravikMethodDefinition kGUISkinMethods[] = {
    {".ctor", "System.Void", "", kAccessor, DravikInstanceThunkFor<&GUISkinCtor>},
    {"MakeCurrent", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GUISkinMakeCurrent>},
    {"get_font", "VorlaEngine.Font", "", kAccessor, DravikInstanceThunkFor<&GUISkinGetFont>},
    {"set_font", "System.Void", "VorlaEngine.Font", kAccessor, DravikInstanceThunkFor<&GUISkinSetFont>},
    {"get_box", "VorlaEngine.GUIStyle", "", kAccessor, DravikInstanceThunkFor<&GUISkinGetBox>},
    {"get_label", "VorlaEngine.GUIStyle", "", kAccessor, DravikInstanceThunkFor<&GUISkinGetLabel>},
    {"get_button", "VorlaEngine.GUIStyle", "", kAccessor, DravikInstanceThunkFor<&GUISkinGetButton>},
    {"get_window", "VorlaEngine.GUIStyle", "", kAccessor, DravikInstanceThunkFor<&GUISkinGetWindow>},
    {"get_settings", "VorlaEngine.GUISettings", "", kAccessor, DravikInstanceThunkFor<&GUISkinGetSettings>},
    {"get_customStyles", "VorlaEngine.GUIStyle[]", "", kAccessor, DravikInstanceThunkFor<&GUISkinGetCustomStyles>},
};

constexpr uint32_t kSerializableClass = kDravikClassPublic | kDravikClassSerializable;
constexpr uint32_t kSealedDelegate = kDravikClassNestedPublic | kDravikClassSealed;

const DravikClassDefinition kClasses[] = {
    {"VorlaEngine", "GUIStyleState", nullptr, kSerializableClass | kDravikClassSequentialLayout, sizeof(GUIStyleStateScript),
     kGUIStyleStateFields, kGUIStyleStateMethods},
    {"VorlaEngine", "GUIStyle", nullptr, kSerializableClass | kDravikClassSealed | kDravikClassSequentialLayout,
     sizeof(GUIStyleScript), kGUIStyleFields, kGUIStyleMethods, {}, {}, nullptr, sizeof(GUIStyleStatics)},
    {"VorlaEngine", "GUIContent", nullptr, kSerializableClass | kDravikClassSequentialLayout, sizeof(GUIContentScript),
     kGUIContentFields, kGUIContentMethods, {}, {}, nullptr, sizeof(GUIContentStatics)},
    {"VorlaEngine", "GUISettings", nullptr, kSerializableClass | kDravikClassSealed, sizeof(GUISettingsScript),
     kGUISettingsFields, kGUISettingsMethods},
    {"VorlaEngine", "GUISkin", "VorlaEngine.ScriptableObject", kSerializableClass | kDravikClassSealed, sizeof(GUISkinScript),
     kGUISkinFields, kGUISkinMethods, {}, {}, nullptr, sizeof(GUISkinStatics)},
    {"VorlaEngine", "SkinChangedDelegate", "System.MulticastDelegate", kSealedDelegate, sizeof(CorlibDelegate), {}, {}, {}, {},
     "VorlaEngine.GUISkin"},
};
} // namespace

GUIStyleScript* GUIStyleGetNone()
{
    GUIStyleStatics& s = StaticsOf<GUIStyleStatics>("GUIStyle");
    if (s.s_None == nullptr)
    {
        auto* style = reinterpret_cast<GUIStyleScript*>(dravik_object_new(ScriptClassOf<GUIStyleScript>()));
        GUIStyleCtor(style);
        s.s_None = style;
    }
    return s.s_None;
}

void GUISkinMakeCurrent(GUISkinScript* self)
{
    GUISkinStatics& s = StaticsOf<GUISkinStatics>("GUISkin");
    s.current = self;
    GUIStyleSetDefaultFont(self->m_Font);
    if (s.m_SkinChanged != nullptr)
        dravik_delegate_invoke(s.m_SkinChanged, nullptr, nullptr);
}

void GUIContentClearStaticCache()
{
    GUIContentStatics& s = StaticsOf<GUIContentStatics>("GUIContent");
    GUIContentScript* text = ScratchContent(s.s_Text);
    text->m_Text = nullptr;
    text->m_Tooltip = dravik_string_new("");
    GUIContentScript* image = ScratchContent(s.s_Image);
    image->m_Image = nullptr;
    image->m_Tooltip = dravik_string_new("");
    GUIContentScript* both = ScratchContent(s.s_TextImage);
    both->m_Text = nullptr;
    both->m_Image = nullptr;
}

GUISkinScript* GUISkinCurrent()
{
    return StaticsOf<GUISkinStatics>("GUISkin").current;
}

void MarshalToNative(const GUIContentScript&, GUIContentNative&)
{
    RaiseMarshalling("m_Image", "GUIContent");
}

void MarshalToNative(const GUIStyleScript&, GUIStyleNative&)
{
    RaiseMarshalling("m_Normal", "GUIStyle");
}

void MarshalToNative(const GUIStyleStateScript&, GUIStyleStateNative&)
{
    RaiseMarshalling("m_SourceStyle", "GUIStyleState");
}

std::span<const DravikClassDefinition> GetGUIStyleScriptClasses()
{
    return kClasses;
}
} // namespace VorlaEngineScripts
