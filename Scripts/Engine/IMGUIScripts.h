#pragma once
// The script side of the immediate-mode GUI ("VorlaEngine.IMGUIModule.dll"):
// thin owners of the native style records, the skin that groups the styles,
// and the GUI and GUIUtility statics that bracket every OnGUI call. Main
// thread only.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/ObjectScripts.h"

#include <cstddef>
#include <cstdint>
#include <span>

class GUIStyle;
struct GUIStyleState;

namespace VorlaEngineScripts
{
// Owns its native style (m_Ptr) until finalized. The margin and padding
// wrappers are made on first access and kept, so every access answers the
// same object; the other wrapper slots stay empty, no accessor makes them.
struct GUIStyleStateScript;
struct GUIStyleScript
{
    DravikObject header;
    GUIStyle* m_Ptr;
    GUIStyleStateScript* m_Normal;
    GUIStyleStateScript* m_Hover;
    GUIStyleStateScript* m_Active;
    GUIStyleStateScript* m_Focused;
    GUIStyleStateScript* m_OnNormal;
    GUIStyleStateScript* m_OnHover;
    GUIStyleStateScript* m_OnActive;
    GUIStyleStateScript* m_OnFocused;
    RectOffsetScript* m_Border;
    RectOffsetScript* m_Margin;
    RectOffsetScript* m_Padding;
    RectOffsetScript* m_Overflow;
    static constexpr const char* kScriptClassName = "VorlaEngine.GUIStyle";
};
static_assert(offsetof(GUIStyleScript, m_Ptr) == 16);
static_assert(offsetof(GUIStyleScript, m_Normal) == 24);
static_assert(offsetof(GUIStyleScript, m_Overflow) == 112);

// m_SourceStyle: the style the state belongs to (which frees it), null for a
// free-standing state that frees its own.
struct GUIStyleStateScript
{
    DravikObject header;
    GUIStyleState* m_Ptr;
    GUIStyleScript* m_SourceStyle;
    static constexpr const char* kScriptClassName = "VorlaEngine.GUIStyleState";
};
static_assert(offsetof(GUIStyleStateScript, m_Ptr) == 16);
static_assert(offsetof(GUIStyleStateScript, m_SourceStyle) == 24);

struct GUIContentScript
{
    DravikObject header;
    DravikString* m_Text;
    DravikObject* m_Image;   // VorlaEngine.Texture
    DravikString* m_Tooltip;
    static constexpr const char* kScriptClassName = "VorlaEngine.GUIContent";
};
static_assert(offsetof(GUIContentScript, m_Text) == 16);
static_assert(offsetof(GUIContentScript, m_Tooltip) == 32);

struct GUISettingsScript
{
    DravikObject header;
    bool m_DoubleClickSelectsWord;
    bool m_TripleClickSelectsLine;
    ColorScript m_CursorColor;
    float m_CursorFlashSpeed;
    ColorScript m_SelectionColor;
    static constexpr const char* kScriptClassName = "VorlaEngine.GUISettings";
};
static_assert(offsetof(GUISettingsScript, m_CursorColor) == 20);
static_assert(offsetof(GUISettingsScript, m_SelectionColor) == 40);

// A scriptable object: the styles of every built-in control, then the
// custom ones.
struct GUISkinScript
{
    ScriptableObjectScript base;
    DravikObject* m_Font;   // VorlaEngine.Font
    GUIStyleScript* m_box;
    GUIStyleScript* m_button;
    GUIStyleScript* m_toggle;
    GUIStyleScript* m_label;
    GUIStyleScript* m_textField;
    GUIStyleScript* m_textArea;
    GUIStyleScript* m_window;
    GUIStyleScript* m_horizontalSlider;
    GUIStyleScript* m_horizontalSliderThumb;
    GUIStyleScript* m_verticalSlider;
    GUIStyleScript* m_verticalSliderThumb;
    GUIStyleScript* m_horizontalScrollbar;
    GUIStyleScript* m_horizontalScrollbarThumb;
    GUIStyleScript* m_horizontalScrollbarLeftButton;
    GUIStyleScript* m_horizontalScrollbarRightButton;
    GUIStyleScript* m_verticalScrollbar;
    GUIStyleScript* m_verticalScrollbarThumb;
    GUIStyleScript* m_verticalScrollbarUpButton;
    GUIStyleScript* m_verticalScrollbarDownButton;
    GUIStyleScript* m_ScrollView;
    DravikArray* m_CustomStyles;   // GUIStyle[]
    GUISettingsScript* m_Settings;
    DravikObject* m_Styles;   // lookup by name, made when first needed
    static constexpr const char* kScriptClassName = "VorlaEngine.GUISkin";
};
static_assert(offsetof(GUISkinScript, m_Font) == 24);
static_assert(offsetof(GUISkinScript, m_ScrollView) == 184);
static_assert(offsetof(GUISkinScript, m_Styles) == 208);

// A class of "VorlaEngine.IMGUIModule.dll" by its name in VorlaEngine
// ("GUISkin", "GUI/WindowFunction").
DravikClass* IMGUIClass(const char* name);

// GUIStyle.none: made on first access over a fresh native style.
GUIStyleScript* GUIStyleGetNone();
// GUISkin.current = skin, the skin's font becomes the default font, then the
// skin-changed callback runs when one is set.
void GUISkinMakeCurrent(GUISkinScript* skin);
GUISkinScript* GUISkinCurrent();
// The three scratch contents drop their texts and images.
void GUIContentClearStaticCache();
// GUI.skin: raises the argument exception outside OnGUI.
GUISkinScript* GUIGetSkin();
void GUISetSkin(GUISkinScript* skin);
// GUIUtility.GetDefaultSkin: the built-in skin, null (with the error) when missing.
GUISkinScript* GUIUtilityGetDefaultSkin();
// Raises the argument exception unless an OnGUI call runs on the current display.
void GUIUtilityCheckOnGUI();

// The style records hold references and have no native form: marshalling
// one raises System.Runtime.InteropServices.MarshalDirectiveException. An
// Event crosses as its native event pointer. Called only from managed code.
struct GUIContentNative;
struct GUIStyleNative;
struct GUIStyleStateNative;
[[noreturn]] void MarshalToNative(const GUIContentScript& value, GUIContentNative& native);
[[noreturn]] void MarshalToNative(const GUIStyleScript& value, GUIStyleNative& native);
[[noreturn]] void MarshalToNative(const GUIStyleStateScript& value, GUIStyleStateNative& native);

// The class tables, registered by RegisterModuleScriptClasses.
std::span<const DravikClassDefinition> GetGUIStyleScriptClasses();
std::span<const DravikClassDefinition> GetGUIScriptClasses();
std::span<const DravikClassDefinition> GetGUIEventScriptClasses();
} // namespace VorlaEngineScripts
