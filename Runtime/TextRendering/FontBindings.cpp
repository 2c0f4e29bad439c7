// The internal calls of the script Font: its size, kind and metrics, and the
// character queries, over the native font the wrapper stands for.
#include "Runtime/TextRendering/FontBindings.h"

#include "Runtime/Core/UTF16String.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"

#include <cmath>

namespace
{
TextRendering::Font& Self(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<TextRendering::Font>(self).GetReference();
}

int32_t Font_Get_Custom_PropFontSize(ScriptingObjectPtr self)
{
    return Self(self).GetFontSize();
}

bool Font_Get_Custom_PropDynamic(ScriptingObjectPtr self)
{
    return Self(self).GetImpl().IsDynamic();
}

int32_t Font_Get_Custom_PropAscent(ScriptingObjectPtr self)
{
    return int32_t(Self(self).GetImpl().m_Ascent);
}

int32_t Font_Get_Custom_PropLineHeight(ScriptingObjectPtr self)
{
    return int32_t(std::lround(Self(self).GetLineSpacing()));
}

bool Font_CUSTOM_HasCharacter(ScriptingObjectPtr self, uint16_t character)
{
    return Self(self).GetImpl().HasCharacter(character, 0, 0);
}

// A size of 0 is the font's own; the characters enter the atlas at that size and style.
void Font_CUSTOM_RequestCharactersInTexture(ScriptingObjectPtr self, ScriptingStringPtr characters, int32_t size,
                                            int32_t style)
{
    TextRendering::Font& font = Self(self);
    const core::string text = scripting_cpp_string_for(characters);
    UTF16String utf16(text.c_str(), kMemTempAlloc);
    font.GetImpl().CacheFontForText(utf16.GetText(), utf16.GetLength(), size != 0 ? size : font.GetFontSize(), 1.0f,
                                    uint32_t(style), nullptr);
}

const InternalCallEntry kFontCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Font::get_fontSize", Font_Get_Custom_PropFontSize),
    VORLA_ICALL_ENTRY("VorlaEngine.Font::get_dynamic", Font_Get_Custom_PropDynamic),
    VORLA_ICALL_ENTRY("VorlaEngine.Font::get_ascent", Font_Get_Custom_PropAscent),
    VORLA_ICALL_ENTRY("VorlaEngine.Font::get_lineHeight", Font_Get_Custom_PropLineHeight),
    VORLA_ICALL_ENTRY("VorlaEngine.Font::HasCharacter", Font_CUSTOM_HasCharacter),
    VORLA_ICALL_ENTRY("VorlaEngine.Font::RequestCharactersInTexture", Font_CUSTOM_RequestCharactersInTexture),
};
} // namespace

void RegisterFontBindings()
{
    RegisterInternalCallTable(kFontCalls);
}
