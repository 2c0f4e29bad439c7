#pragma once
// FontUpdateTracker: the texts of each font, so that a rebuild of a font's
// glyph atlas reaches every text drawn with it. It listens to the font event
// only while it tracks a font. Main thread.

#include "Scripts/Engine/TextRenderingModuleScripts.h"

namespace UIScripts
{
struct TextScript;

// Under the text's current font; a text without a font is not tracked.
void FontUpdateTrackerTrackText(TextScript* text);
// Under the text's current font: untrack before changing it.
void FontUpdateTrackerUntrackText(TextScript* text);
// The font event's handler: every tracked text of the font hears it.
void FontUpdateTrackerRebuildForFont(VorlaEngineScripts::FontScript* font);
// How many texts are tracked under the font.
int32_t FontUpdateTrackerCount(VorlaEngineScripts::FontScript* font);
} // namespace UIScripts
