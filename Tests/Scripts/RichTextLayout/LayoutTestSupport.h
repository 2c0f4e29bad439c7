#pragma once
// A rich text on a real canvas for the measuring and filling tests: the
// test text (its records filled by the test subclass) with the base's
// measuring pass in its CalculatePreferredValues slot, a font whose glyphs
// all advance 10 units at size 10, and a settings asset while needed.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/UI/Canvas.h"
#include "Scripts/RichText/Core/Settings.h"
#include "Scripts/RichText/Text/Text.h"

#include <gtest/gtest.h>

namespace LayoutTests
{
// Every code point the font holds: 'i' advances 5, the others 10; the glyph
// box is 8 by 10 at (10, 20) in a 100 by 100 atlas; the underline glyph '_'
// exists only in the full font. The pair (A, V) is kerned: A advances 3
// less, V is placed 1 further. Superscripts are half size, raised 10 units;
// the cap height is 7.
Scrivo::SCV_FontAsset& TestFont(bool withUnderline = true);
// Every printable code with its own box, offsets, advance and atlas place
// (point size 20, a 256 by 128 atlas); one kerned pair, (A, V).
Scrivo::SCV_FontAsset& DistinctFont();

// Calls of the measuring slot and the margin of the last one.
int32_t MeasuringCalls();
VorlaEngineScripts::Vector2Script LastMeasuringMargin();
void ResetMeasuringCalls();

struct LayoutTest : ::testing::Test
{
    GameObject* canvasObject = nullptr;
    UI::Canvas* canvas = nullptr;
    Scrivo::SCV_Settings settings;

    void SetUp() override;
    void TearDown() override;

    // A text in the font at size 10, orthographic, rich text on, wrapping
    // off, margins 0, with the given content parsed.
    Scrivo::TextScript* NewText(const char16_t* content, Scrivo::SCV_FontAsset* font = &TestFont());
    static void SetContent(Scrivo::TextScript* text, const char16_t* content);
};
} // namespace LayoutTests
