#pragma once
// A font face rendered for the rich text: FreeType's distance-field mode
// draws each glyph unhinted with a spread of `padding` texels around it; the
// distances are stored as the distance-field shader reads them (alpha 0.5 on
// the edge, 0.5 more per `gradientScale` texels inwards) in one Alpha8 atlas,
// rows from the top. Glyph rectangles exclude the spread; metrics are the
// face's font units scaled to the pixel size, advances the linear ones.
// Kerning comes from the face's 'kern' table. Single-threaded.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace RichTextAssets
{
struct DistanceFieldGlyph
{
    uint32_t code;
    // Rectangle in the atlas (pixels, y from the top) and the pen offsets.
    float x, y, width, height, xOffset, yOffset, xAdvance;
};

struct DistanceFieldKerning
{
    uint32_t first, second;
    float offset;   // pixels at the face's size
};

struct DistanceFieldFont
{
    std::string familyName, styleName;
    float pointSize = 0, lineHeight = 0, ascender = 0, descender = 0, underlineOffset = 0, underlineThickness = 0;
    float padding = 0, gradientScale = 0;
    int atlasWidth = 0, atlasHeight = 0;
    std::vector<uint8_t> atlas;   // atlasWidth x atlasHeight, row 0 at the top
    std::vector<DistanceFieldGlyph> glyphs;   // in the order of the codes asked for
    std::vector<DistanceFieldKerning> kerning;
    std::vector<uint32_t> missing;   // codes the face lacks
};

// False with a reason when the file cannot be read or rendered.
bool RenderDistanceFieldFont(const std::string& fontFile, int pixelSize, int padding, float gradientScale, int atlasWidth,
                             std::span<const uint32_t> codes, DistanceFieldFont& font, std::string& error);

// The characters the built fonts carry: printable ASCII, Latin-1, the
// ellipsis, the missing-glyph square and the units the app shows.
std::vector<uint32_t> RichTextCharacterSet();
} // namespace RichTextAssets
