/*
 * Turns an outline font into one atlas of signed distances with its metrics and kerning. Each
 * character code is loaded through FreeType, rendered with its spread and re-encoded for the
 * shader into a cell of its own; the cells are then packed on shelves and copied into the atlas,
 * and only then do the glyphs get their atlas positions. Glyphs, cells and glyph indices are
 * parallel lists, which packing and kerning rely on. A false return can leave the font partly
 * filled.
 */
#include "Tools/RichTextAssets/DistanceFieldFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>

namespace RichTextAssets
{
namespace
{
// Beyond Latin-1, the unit symbols of the readings: CO₂, ℃, ℉ and Ω.
constexpr uint32_t kUnitSymbols[] = {0x2082, 0x2103, 0x2109, 0x2126};
constexpr uint32_t kEllipsis = 0x2026;
constexpr uint32_t kMissingGlyphSquare = 0x25A1;
// The input field's end-of-text marker: it must lay out with no width and no ink.
constexpr uint32_t kZeroWidthSpace = 0x200B;
// Between packed cells, so filtering never mixes two glyphs' distances.
constexpr int kCellGap = 1;

// Frees FreeType on each return path of the renderer. The face goes before the library that owns
// it, and null handles cover a start or open that failed midway.
struct Library
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Library()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

// One rendered glyph with its spread included. Width 0 marks a glyph without ink, which packing
// skips; x and y are the cell's corner in the atlas.
struct Cell
{
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;   // the shader's encoding
    int x = 0, y = 0;
};

// FreeType's byte is 128 + d / spread x 128 (d > 0 inside); the shader's
// alpha is 0.5 + d / (2 x gradientScale).
uint8_t Reencode(uint8_t value, int spread, float gradientScale)
{
    // With spread 8 and gradientScale 9, byte 192 is 4 texels inside: alpha 0.5 + 4 / 18 = 0.722,
    // stored as 184. The edge, byte 128, stays 128.
    const float distance = (float(value) - 128.0f) / 128.0f * float(spread);
    const float alpha = 0.5f + distance / (2.0f * gradientScale);
    return uint8_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
}
} // namespace

std::vector<uint32_t> RichTextCharacterSet()
{
    std::vector<uint32_t> codes;
    for (uint32_t code = 32; code <= 126; ++code)
        codes.push_back(code);
    for (uint32_t code = 160; code <= 255; ++code)
        codes.push_back(code);
    codes.push_back(kEllipsis);
    codes.push_back(kMissingGlyphSquare);
    codes.insert(codes.end(), std::begin(kUnitSymbols), std::end(kUnitSymbols));
    codes.push_back(kZeroWidthSpace);
    return codes;
}

bool RenderDistanceFieldFont(const std::string& fontFile, int pixelSize, int padding, float gradientScale, int atlasWidth,
                             std::span<const uint32_t> codes, DistanceFieldFont& font, std::string& error)
{
    Library ft;
    if (FT_Init_FreeType(&ft.library) != 0)
    {
        error = "FreeType did not start";
        return false;
    }
    const FT_UInt spread = FT_UInt(padding);
    // The spread must be set before any glyph is rendered. A face without units per em has no
    // scalable outlines and would make the scale below divide by zero.
    if (FT_Property_Set(ft.library, "sdf", "spread", &spread) != 0 || FT_New_Face(ft.library, fontFile.c_str(), 0, &ft.face) != 0 ||
        FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(pixelSize)) != 0 || ft.face->units_per_EM == 0)
    {
        error = "could not open " + fontFile;
        return false;
    }
    FT_Face face = ft.face;
    // Font units to pixels: at 48 pixels and 2048 units per em, an ascender of 1900 units becomes
    // about 44.5.
    const float scale = float(pixelSize) / float(face->units_per_EM);
    font.familyName = face->family_name != nullptr ? face->family_name : "";
    font.styleName = face->style_name != nullptr ? face->style_name : "";
    font.pointSize = float(pixelSize);
    font.lineHeight = float(face->height) * scale;
    font.ascender = float(face->ascender) * scale;
    font.descender = float(face->descender) * scale;
    font.underlineOffset = float(face->underline_position) * scale;
    font.underlineThickness = float(face->underline_thickness) * scale;
    font.padding = float(padding);
    font.gradientScale = gradientScale;

    std::vector<Cell> cells;
    std::vector<FT_UInt> indices;
    for (uint32_t code : codes)
    {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        // Index 0 is the face's missing-glyph entry, so the code is reported to the caller instead
        // of failing the font.
        if (index == 0)
        {
            font.missing.push_back(code);
            continue;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        {
            error = "could not load the glyph of " + std::to_string(code);
            return false;
        }
        FT_GlyphSlot slot = face->glyph;
        // linearHoriAdvance is 16.16 fixed point in unhinted pixels, hence the division by 65536.
        DistanceFieldGlyph glyph{code, 0, 0, 0, 0, 0, 0, float(slot->linearHoriAdvance) / 65536.0f};
        Cell cell;
        // An empty outline (the spaces) has no cell, only its advance.
        if (slot->outline.n_contours > 0)
        {
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_SDF) != 0)
            {
                error = "could not render the glyph of " + std::to_string(code);
                return false;
            }
            const FT_Bitmap& bitmap = slot->bitmap;
            cell.width = int(bitmap.width);
            cell.height = int(bitmap.rows);
            cell.pixels.resize(size_t(cell.width) * size_t(cell.height));
            for (int row = 0; row < cell.height; ++row)
                for (int column = 0; column < cell.width; ++column)
                    cell.pixels[size_t(row) * size_t(cell.width) + size_t(column)] =
                        Reencode(bitmap.buffer[row * bitmap.pitch + column], padding, gradientScale);
            // The bitmap carries the spread on all four sides: 40 texels wide with padding 8
            // leaves a glyph 24 wide. The offsets move inwards by the same padding.
            glyph.width = float(std::max(0, cell.width - 2 * padding));
            glyph.height = float(std::max(0, cell.height - 2 * padding));
            glyph.xOffset = float(slot->bitmap_left + padding);
            glyph.yOffset = float(slot->bitmap_top - padding);
        }
        font.glyphs.push_back(glyph);
        cells.push_back(std::move(cell));
        indices.push_back(index);
    }

    // Shelves from the top, tallest cells first; the height is a power of two.
    std::vector<size_t> order(cells.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices rather than cells, so cells[i] still belongs to glyphs[i]; the stable sort
    // keeps equal heights in code order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cells[a].height > cells[b].height; });
    int x = kCellGap, y = kCellGap, shelf = 0;
    for (size_t i : order)
    {
        Cell& cell = cells[i];
        if (cell.width == 0)
            continue;
        if (cell.width + 2 * kCellGap > atlasWidth)
        {
            error = "a glyph is wider than the atlas";
            return false;
        }
        // In a 512-wide atlas, a cell of 20 at x = 500 would need 521 texels, so it opens a new
        // shelf below the tallest cell of this one.
        if (x + cell.width + kCellGap > atlasWidth)
        {
            x = kCellGap;
            y += shelf + kCellGap;
            shelf = 0;
        }
        cell.x = x;
        cell.y = y;
        x += cell.width + kCellGap;
        shelf = std::max(shelf, cell.height);
    }
    int height = 1;
    // The last shelf is not yet in y. With y = 300 and shelf = 60, 361 rows are needed and the
    // height becomes 512.
    while (height < y + shelf + kCellGap)
        height *= 2;
    font.atlasWidth = atlasWidth;
    font.atlasHeight = height;
    font.atlas.assign(size_t(atlasWidth) * size_t(height), 0);
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const Cell& cell = cells[i];
        for (int row = 0; row < cell.height; ++row)
            std::copy_n(cell.pixels.begin() + ptrdiff_t(row) * cell.width, cell.width,
                        font.atlas.begin() + ptrdiff_t(cell.y + row) * atlasWidth + cell.x);
        if (cell.width != 0)
        {
            font.glyphs[i].x = float(cell.x + padding);
            font.glyphs[i].y = float(cell.y + padding);
        }
    }

    if (FT_HAS_KERNING(face))
        for (size_t a = 0; a < indices.size(); ++a)
            for (size_t b = 0; b < indices.size(); ++b)
            {
                FT_Vector kern{};
                // Tries each ordered pair, as A before V may differ from V before A. Unscaled
                // kerning is in font units, so the same scale applies; zero pairs are dropped.
                if (FT_Get_Kerning(face, indices[a], indices[b], FT_KERNING_UNSCALED, &kern) == 0 && kern.x != 0)
                    font.kerning.push_back({font.glyphs[a].code, font.glyphs[b].code, float(kern.x) * scale});
            }
    return true;
}
} // namespace RichTextAssets
