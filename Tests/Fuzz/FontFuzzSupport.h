#pragma once
// The font classes of the font harnesses, registered once per process, and a
// reset font object to read into or fill.

#include "Runtime/TextRendering/Font.h"

void PrepareFontFuzzing();
TextRendering::Font* NewFuzzFont();
