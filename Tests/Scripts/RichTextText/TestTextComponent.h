#pragma once
// A concrete rich-text component for tests only: SetArraySizes runs the
// converted text's tags through the parser as the layout meets them and fills
// one character record per laid-out character (its glyph from the primary
// font, material slot 0); its own cross-fades are recorded; the other slots
// keep the base's bodies. Its class,
// "RichTextTests.TestText", is added once, to the first image asked for.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Scripts/RichText/Text/Text.h"

#include <string>

namespace RichTextTests
{
DravikClass* TestTextClass(DravikImage* image);
// The text's own cross-fades as they were called: "color r duration[ alpha];"
// and "alpha a duration;".
std::string CrossFades(Scrivo::TextScript* text);
// Tags SetArraySizes accepted at its last run.
int32_t AcceptedTags(Scrivo::TextScript* text);
} // namespace RichTextTests
