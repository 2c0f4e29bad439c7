/*
 * Builds a GUI skin as a script asset in memory: a table describes the styles as plain data, and a
 * loop turns its rows into style objects and stores them in the skin's fields. Control enters at
 * MakeGameSkin, which first brings up the script manager and the GUI module, because the class
 * lookups and the field transfer rest on them, and then makes the script, the skin and its styles.
 * Images arrive as a map from identifier to texture, and the table names them by the same
 * identifiers. One flag travels through the style building, so a single missing image voids the
 * whole skin, but only after all rows have been tried.
 */
#include "Tools/DataBuilder/GameSkin.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/TextRendering/Font.h"
#include "Scripts/Engine/IMGUIScripts.h"
#include "Tools/RichTextAssets/ScriptAssets.h"

#include <cstdio>

namespace
{
using namespace VorlaEngineScripts;

// Image identifiers of the built-in resources (0: no background).
enum : int64_t
{
    kNone = 0,
    kBox = 11001,
    kButtonActive = 11002,
    kButtonHover = 11003,
    kButtonOnHover = 11004,
    kButtonOn = 11005,
    kButton = 11006,
    kHorizontalScrollbarThumb = 11007,
    kHorizontalScrollbar = 11008,
    kHorizontalSlider = 11009,
    kSliderThumbActive = 11010,
    kSliderThumb = 11011,
    kSliderThumbHover = 11012,
    kToggleActive = 11013,
    kToggleHover = 11014,
    kToggleOnHover = 11015,
    kToggleOn = 11016,
    kToggleOnActive = 11017,
    kToggle = 11018,
    kVerticalScrollbarThumb = 11019,
    kVerticalScrollbar = 11020,
    kVerticalSlider = 11021,
    kWindowOn = 11022,
    kWindow = 11023,
    kTextField = 11024,
    kTextFieldOn = 11025,
    kTextFieldHover = 11026,
};

// Anchors: upper left, upper center, middle left, middle center.
enum : int32_t
{
    // These numbers go unchanged into the native style's alignment, so they must keep the values
    // the style expects.
    kUpperLeft = 0,
    kUpperCenter = 1,
    kMiddleLeft = 3,
    kMiddleCenter = 4,
};

// One row of the style table. The rows are brace-initialised by position, so the order of the
// members here is the order of the values in the table; a member added in the middle shifts the
// values after it.
struct StyleDefinition
{
    // A pointer to member, so that one loop can put each new style into its own field of the skin
    // without a branch per style.
    GUIStyleScript* GUISkinScript::*field;
    const char* name;
    // normal, hover, active, focused, on normal, on hover, on active, on focused
    int64_t backgrounds[8];
    // Each offset is given as left, right, top, bottom: the window's border of 8, 8, 18, 8 is the
    // one with the tall top edge for the title.
    RectOffset border, margin, padding, overflow;
    int32_t alignment;
    bool wordWrap;
    int32_t imagePosition;
    // Used by the window alone: its top padding of 20 and this offset of -18 put the title 2 below
    // the top edge, while the content still starts at 20.
    Vector2f contentOffset;
    // The sliders and scrollbars fix only the size across their direction: the horizontal slider
    // has height 12 and width 0, the vertical one width 12 and height 0.
    float fixedWidth, fixedHeight;
    bool stretchWidth, stretchHeight;
};

constexpr RectOffset kNoOffset{0, 0, 0, 0};
constexpr RectOffset Offset(int32_t all) { return RectOffset{all, all, all, all}; }

// The window's title sits in its top border, which the content's padding clears.
const StyleDefinition kStyles[] = {
    {&GUISkinScript::m_box, "box", {kBox, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, Offset(6), Offset(4), Offset(4),
     kNoOffset, kUpperCenter, false, 0, {0, 0}, 0, 0, true, false},
    {&GUISkinScript::m_button, "button", {kButton, kButtonHover, kButtonActive, kNone, kButtonOn, kButtonOnHover, kButtonActive, kNone},
     Offset(6), Offset(4), RectOffset{6, 6, 3, 3}, kNoOffset, kMiddleCenter, false, 0, {0, 0}, 0, 0, true, false},
    {&GUISkinScript::m_toggle, "toggle", {kToggle, kToggleHover, kToggleActive, kNone, kToggleOn, kToggleOnHover, kToggleOnActive, kNone},
     Offset(6), RectOffset{4, 4, 4, 4}, RectOffset{15, 0, 3, 0}, kNoOffset, kUpperLeft, false, 0, {0, 0}, 0, 0, true, false},
    {&GUISkinScript::m_label, "label", {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, kNoOffset, Offset(4), RectOffset{2, 2, 3, 3},
     kNoOffset, kUpperLeft, true, 0, {0, 0}, 0, 0, true, false},
    {&GUISkinScript::m_textField, "textfield", {kTextField, kTextFieldHover, kTextFieldHover, kTextFieldOn, kNone, kNone, kNone, kNone},
     Offset(3), Offset(4), Offset(3), kNoOffset, kUpperLeft, false, 0, {0, 0}, 0, 0, true, false},
    {&GUISkinScript::m_textArea, "textarea", {kTextField, kTextFieldHover, kTextFieldHover, kTextFieldOn, kNone, kNone, kNone, kNone},
     Offset(3), Offset(4), Offset(3), kNoOffset, kUpperLeft, true, 0, {0, 0}, 0, 0, true, false},
    {&GUISkinScript::m_window, "window", {kWindow, kNone, kNone, kNone, kWindowOn, kNone, kNone, kNone}, RectOffset{8, 8, 18, 8}, kNoOffset,
     RectOffset{8, 8, 20, 8}, kNoOffset, kUpperCenter, false, 0, {0, -18}, 0, 0, true, false},
    {&GUISkinScript::m_horizontalSlider, "horizontalslider", {kHorizontalSlider, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
     RectOffset{3, 3, 0, 0}, Offset(4), RectOffset{-1, -1, 0, 0}, kNoOffset, kUpperLeft, false, 2, {0, 0}, 0, 12, true, false},
    {&GUISkinScript::m_horizontalSliderThumb, "horizontalsliderthumb", {kSliderThumb, kSliderThumbHover, kSliderThumbActive, kNone, kNone,
     kNone, kNone, kNone}, RectOffset{4, 4, 0, 0}, kNoOffset, RectOffset{7, 7, 0, 0}, kNoOffset, kUpperLeft, false, 2, {0, 0}, 0, 12,
     false, false},
    {&GUISkinScript::m_verticalSlider, "verticalslider", {kVerticalSlider, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
     RectOffset{0, 0, 3, 3}, Offset(4), RectOffset{0, 0, -1, -1}, kNoOffset, kUpperLeft, false, 2, {0, 0}, 12, 0, false, true},
    {&GUISkinScript::m_verticalSliderThumb, "verticalsliderthumb", {kSliderThumb, kSliderThumbHover, kSliderThumbActive, kNone, kNone, kNone,
     kNone, kNone}, RectOffset{0, 0, 4, 4}, kNoOffset, RectOffset{0, 0, 7, 7}, kNoOffset, kUpperLeft, false, 2, {0, 0}, 12, 0, false,
     false},
    {&GUISkinScript::m_horizontalScrollbar, "horizontalscrollbar", {kHorizontalScrollbar, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
     RectOffset{2, 2, 2, 2}, RectOffset{4, 4, 1, 4}, kNoOffset, kNoOffset, kUpperLeft, false, 2, {0, 0}, 0, 15, true, false},
    {&GUISkinScript::m_horizontalScrollbarThumb, "horizontalscrollbarthumb", {kHorizontalScrollbarThumb, kNone, kNone, kNone, kNone, kNone,
     kNone, kNone}, RectOffset{3, 3, 3, 3}, kNoOffset, RectOffset{6, 6, 6, 6}, kNoOffset, kUpperLeft, false, 2, {0, 0}, 0, 13, true,
     false},
    {&GUISkinScript::m_horizontalScrollbarLeftButton, "horizontalscrollbarleftbutton", {kNone, kNone, kNone, kNone, kNone, kNone, kNone,
     kNone}, kNoOffset, kNoOffset, kNoOffset, kNoOffset, kUpperLeft, false, 0, {0, 0}, 0, 0, true, false},
    {&GUISkinScript::m_horizontalScrollbarRightButton, "horizontalscrollbarrightbutton", {kNone, kNone, kNone, kNone, kNone, kNone, kNone,
     kNone}, kNoOffset, kNoOffset, kNoOffset, kNoOffset, kUpperLeft, false, 0, {0, 0}, 0, 0, true, false},
    {&GUISkinScript::m_verticalScrollbar, "verticalscrollbar", {kVerticalScrollbar, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
     RectOffset{2, 2, 2, 2}, RectOffset{1, 4, 4, 4}, kNoOffset, kNoOffset, kUpperLeft, false, 2, {0, 0}, 15, 0, false, true},
    {&GUISkinScript::m_verticalScrollbarThumb, "verticalscrollbarthumb", {kVerticalScrollbarThumb, kNone, kNone, kNone, kNone, kNone, kNone,
     kNone}, RectOffset{3, 3, 3, 3}, kNoOffset, RectOffset{6, 6, 6, 6}, kNoOffset, kUpperLeft, false, 2, {0, 0}, 13, 0, false, true},
    {&GUISkinScript::m_verticalScrollbarUpButton, "verticalscrollbarupbutton", {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
     kNoOffset, kNoOffset, kNoOffset, kNoOffset, kUpperLeft, false, 0, {0, 0}, 0, 0, true, false},
    {&GUISkinScript::m_verticalScrollbarDownButton, "verticalscrollbardownbutton", {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
     kNoOffset, kNoOffset, kNoOffset, kNoOffset, kUpperLeft, false, 0, {0, 0}, 0, 0, true, false},
    {&GUISkinScript::m_ScrollView, "scrollview", {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, kNoOffset, kNoOffset, kNoOffset,
     kNoOffset, kUpperLeft, false, 0, {0, 0}, 0, 0, true, false},
};

// Light text on the dark images; the hover and active states a little brighter.
const ColorRGBAf kTextColours[8] = {{0.9f, 0.9f, 0.9f, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1},
                                    {0.95f, 0.95f, 0.95f, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};

// Makes the managed style object, then fills the native style behind it from the row. It only ever
// clears ok and never sets it, so the caller can pass the same flag for many styles and test it
// once. A style is returned even on failure.
GUIStyleScript* NewStyle(const StyleDefinition& definition, const std::map<int64_t, Texture2D*>& images, bool& ok)
{
    auto* style = reinterpret_cast<GUIStyleScript*>(dravik_object_new(IMGUIClass("GUIStyle")));
    // Allocating the object does not run its constructor, so that is invoked by hand; it has to
    // come before m_Ptr is read, as the native style is taken from there.
    dravik_runtime_invoke(dravik_class_get_method_from_name(IMGUIClass("GUIStyle"), ".ctor", 0), style, nullptr, nullptr);
    GUIStyle* native = style->m_Ptr;
    // Without a native style there is nothing to fill, so the bare object goes back with the flag
    // cleared.
    if (native == nullptr)
    {
        ok = false;
        return style;
    }
    native->m_Name = definition.name;
    // The order must match both the backgrounds of a row and the text colours, since one index
    // runs through all three: index 4, for example, is the "on normal" state in each.
    GUIStyleState* states[8] = {&native->m_Normal,   &native->m_Hover,   &native->m_Active,   &native->m_Focused,
                                &native->m_OnNormal, &native->m_OnHover, &native->m_OnActive, &native->m_OnFocused};
    for (int i = 0; i < 8; ++i)
    {
        // Set before the test for an image, so that states without a background still get their
        // text colour; the label has no images at all and depends on this.
        states[i]->m_TextColor = kTextColours[i];
        if (definition.backgrounds[i] == kNone)
            continue;
        // A lookup that adds nothing: an identifier the caller did not supply is reported instead
        // of becoming a null texture.
        auto found = images.find(definition.backgrounds[i]);
        if (found == images.end())
        {
            std::fprintf(stderr, "vorla-databuilder: the game skin's image %lld is missing\n", static_cast<long long>(definition.backgrounds[i]));
            ok = false;
            // Carries on with the other states, so that one run names all the missing images.
            continue;
        }
        states[i]->m_Background = PPtr<Texture2D>(found->second);
    }
    native->m_Border = definition.border;
    native->m_Margin = definition.margin;
    native->m_Padding = definition.padding;
    native->m_Overflow = definition.overflow;
    native->m_Alignment = definition.alignment;
    native->m_WordWrap = definition.wordWrap;
    native->m_ImagePosition = definition.imagePosition;
    native->m_ContentOffset = definition.contentOffset;
    native->m_FixedWidth = definition.fixedWidth;
    native->m_FixedHeight = definition.fixedHeight;
    native->m_StretchWidth = definition.stretchWidth;
    native->m_StretchHeight = definition.stretchHeight;
    return style;
}

// The skin's styles are script fields of a class of the GUI module: its
// assembly joins the script manager and the module supplies the style class
// to the field transfer.
void StartGUIScripts()
{
    // The manager is created directly rather than loaded from a file, so Reset has to give it its
    // starting state before the names are set.
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(TypeOf<MonoManager>(), TypeOf<MonoManager>(), 0, kMemTempAlloc,
                                                                     kCreateObjectDefault));
    manager->Reset();
    dynamic_array<core::string> names(kMemTempAlloc);
    for (const char* name : {"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.TextRenderingModule.dll",
                             "VorlaEngine.IMGUIModule.dll"})
        names.push_back(core::string(name));
    // LoadAssemblies works from this list, so it must be set first; the last name is the assembly
    // the skin's script is later looked up in.
    manager->SetAssemblyNames(names);
    // Installed as the context's script manager before the assemblies load, so that code which
    // asks the context for it during the steps below finds this one.
    SetManagerPtrInContext(kMonoManager, manager);
    manager->LoadAssemblies();
    // The class tables are built from the loaded assemblies, so both rebuilds follow the loading
    // and precede the GUI module's own class lookup.
    manager->RebuildCommonScriptingClasses();
    manager->RebuildNativeTypeToScriptingClass();
    InitializeModule_IMGUI();
    InitializeIMGUIScriptingClasses();
    AddCommonTransferFunctionsToScriptingTraitsCache();
}
} // namespace

// Returns the script and the skin together, or both null after a message. The textures and the
// font stay the caller's, and the skin refers to them, so they must live until it has been
// written.
GameSkin MakeGameSkin(const std::map<int64_t, Texture2D*>& images, TextRendering::Font* font)
{
    // Has to come first: making the script and each style looks up classes that exist only once
    // the assemblies are loaded.
    StartGUIScripts();
    MonoScript* script = RichTextAssets::NewScript("VorlaEngine", "GUISkin", "VorlaEngine.IMGUIModule.dll");
    MonoBehaviour* skin = RichTextAssets::NewScriptAsset(*script, "GameSkin");
    // The font is tested here too, because its wrapper is needed for the first field below.
    if (skin == nullptr || font == nullptr)
    {
        std::fprintf(stderr, "vorla-databuilder: could not make the game skin\n");
        return {};
    }
    // Views the script instance's own memory as the field structure, so the assignments below
    // change the skin directly and need no copying back.
    auto* fields = reinterpret_cast<GUISkinScript*>(RichTextAssets::FieldsOf(*skin));
    // The field holds a managed object, so the native font goes in through its script wrapper.
    fields->m_Font = reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(font));
    bool ok = true;
    // Runs through all rows even after a failure, to gather the messages of every style before
    // giving up.
    for (const StyleDefinition& definition : kStyles)
        fields->*definition.field = NewStyle(definition, images, ok);
    // A skin with gaps is not handed out: one failed style gives the same empty result as a
    // missing font.
    if (!ok)
        return {};
    return GameSkin{script, skin};
}
