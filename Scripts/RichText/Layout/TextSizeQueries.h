#pragma once
// The size queries of SCV_Text: the layout-element sizes the UI framework's
// automatic layout reads (preferred sizes measured by the measuring pass and
// cached until the component marks them dirty), the preferred size of any
// text at a width, and the rendered size and bounds of the last layout.
// Without a settings asset the preferred sizes are 0. Main thread; the
// queries use the component's own buffers and must not overlap its rebuild.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"

namespace Scrivo
{
struct TextScript;

float TextPreferredWidth(TextScript* text);
float TextPreferredHeight(TextScript* text);
// The component's own text; only the dirty flags change.
float TextGetPreferredWidth(TextScript* text);
float TextGetPreferredHeight(TextScript* text);
// At a given size; caches and flags stay.
float TextGetPreferredWidth(TextScript* text, VorlaEngineScripts::Vector2Script margin);
float TextGetPreferredHeight(TextScript* text, VorlaEngineScripts::Vector2Script margin);
VorlaEngineScripts::Vector2Script TextGetPreferredValues(TextScript* text);
VorlaEngineScripts::Vector2Script TextGetPreferredValues(TextScript* text, float width, float height);
// Another text, measured in the component's buffers; the component's own
// input is flagged for parsing again afterwards.
VorlaEngineScripts::Vector2Script TextGetPreferredValues(TextScript* text, DravikString* value);
VorlaEngineScripts::Vector2Script TextGetPreferredValues(TextScript* text, DravikString* value, float width, float height);

// Extremes of the last layout's visible characters; with none, a centre of
// zero and the size of the untouched extremes (-4294967296 on each axis).
VorlaEngineScripts::BoundsScript TextGetTextBounds(TextScript* text);
// With onlyVisibleCharacters, the walk stops past the visible-character and
// visible-line limits and skips invisible characters; otherwise all count.
VorlaEngineScripts::BoundsScript TextGetTextBounds(TextScript* text, bool onlyVisibleCharacters);
VorlaEngineScripts::Vector2Script TextGetRenderedValues(TextScript* text);
VorlaEngineScripts::Vector2Script TextGetRenderedValues(TextScript* text, bool onlyVisibleCharacters);
} // namespace Scrivo
