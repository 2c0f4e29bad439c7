#pragma once
// SpriteState: the sprites a selectable's image shows while highlighted,
// pressed and disabled; the normal state shows the image's own sprite. A
// stored value record. Main thread.

#include "Scripts/Engine/ObjectScripts.h"

namespace UIScripts
{
struct SpriteStateScript
{
    VorlaEngineScripts::ObjectScript* m_HighlightedSprite;
    VorlaEngineScripts::ObjectScript* m_PressedSprite;
    VorlaEngineScripts::ObjectScript* m_DisabledSprite;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.SpriteState";
};

// The three sprites by engine-object equality (a destroyed sprite equals null).
bool SpriteStateEquals(const SpriteStateScript& a, const SpriteStateScript& b);
bool SetStruct(SpriteStateScript& current, const SpriteStateScript& value);
} // namespace UIScripts
