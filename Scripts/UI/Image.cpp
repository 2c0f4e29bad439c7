/*
 * Draws a sprite as a UI graphic, answers layout and hit-test questions about it, and describes
 * the class to the managed runtime. Setters that affect the mesh store a changed value and mark
 * the graphic dirty; ImagePopulateMesh then picks one of four generators, which turn the active
 * sprite's rect, borders and UVs into quads. The hit test goes the other way, from a screen point
 * back through the same border arithmetic to a texture position whose alpha it compares with the
 * threshold. Sliced and filled meshes use shared scratch arrays, so generators must not run
 * concurrently.
 */
#include "Scripts/UI/Image.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/SetPropertyUtility.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Compared with the tiled mesh's vertex estimate. At four vertices a quad it allows 16250 quads.
constexpr int32_t kMaxTiledVertices = 65000;
constexpr int32_t kWrapRepeat = 0;

// Laid over the static data block of the managed class. The class definition passes its size and
// the field table its offset, so a new static belongs in both this struct and the field table.
struct ImageStatics
{
    ObjectScript* s_DefaultETC1Material;
};

// Also the starting point of the base calls below: CallBase searches above this class, whatever
// subclass the target belongs to.
DravikClass* ImageClass()
{
    static DravikClass* const klass = UIClass("Image");
    return klass;
}

ImageStatics& Statics()
{
    return *static_cast<ImageStatics*>(dravik_class_get_static_data(ImageClass()));
}

// Valid only while ImageScript begins with the layout of its graphic base.
GraphicScript* AsGraphic(ImageScript* self)
{
    return reinterpret_cast<GraphicScript*>(self);
}

// Scratch corners of the sliced and filled meshes: plain values, main thread only.
Vector2Script s_SlicedVertices[4];
Vector2Script s_SlicedUVs[4];
// Corners in the order bottom left, top left, top right, bottom right, for positions and UVs
// alike. The fill code writes x and y only, so z keeps its initial zero.
Vector3Script s_QuadPositions[4];
Vector3Script s_QuadUVs[4];

// ---- sprite queries ----

RectScript SpriteRect(SpriteScript* sprite)
{
    RectScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprite::INTERNAL_get_rect(VorlaEngine.Rect&)", sprite, &value);
    return value;
}

RectScript SpriteTextureRect(SpriteScript* sprite)
{
    RectScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprite::INTERNAL_get_textureRect(VorlaEngine.Rect&)", sprite, &value);
    return value;
}

// Border widths in sprite pixels: x left, y bottom, z right, w top. Padding uses the same order,
// which lets one axis index i address the near side as i and the far side as i + 2.
Vector4Script SpriteBorder(SpriteScript* sprite)
{
    Vector4Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprite::INTERNAL_get_border(VorlaEngine.Vector4&)", sprite, &value);
    return value;
}

Texture2DScript* SpriteTexture(SpriteScript* sprite)
{
    return VORLA_INTERNAL_CALL(Texture2DScript*, "VorlaEngine.Sprite::get_texture()", sprite);
}

Texture2DScript* SpriteAlphaTexture(SpriteScript* sprite)
{
    return VORLA_INTERNAL_CALL(Texture2DScript*, "VorlaEngine.Sprite::get_associatedAlphaSplitTexture()", sprite);
}

bool SpritePacked(SpriteScript* sprite)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Sprite::get_packed()", sprite);
}

float SpritePixelsPerUnit(SpriteScript* sprite)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Sprite::get_pixelsPerUnit()", sprite);
}

// The UV rectangle of the whole sprite, with its minimum in x, y and its maximum in z, w. InnerUV
// has the same form for the part inside the borders.
Vector4Script OuterUV(SpriteScript* sprite)
{
    Vector4Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(VorlaEngine.Sprite,VorlaEngine.Vector4&)", sprite,
                        &value);
    return value;
}

Vector4Script InnerUV(SpriteScript* sprite)
{
    Vector4Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(VorlaEngine.Sprite,VorlaEngine.Vector4&)", sprite,
                        &value);
    return value;
}

Vector4Script Padding(SpriteScript* sprite)
{
    Vector4Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(VorlaEngine.Sprite,VorlaEngine.Vector4&)", sprite,
                        &value);
    return value;
}

Vector2Script MinSize(SpriteScript* sprite)
{
    Vector2Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprites.DataUtility::Internal_GetMinSize(VorlaEngine.Sprite,VorlaEngine.Vector2&)", sprite,
                        &value);
    return value;
}

// ---- small maths ----

float Component(const Vector4Script& v, int i)
{
    return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w;
}

// Returns a reference into the vector, so callers change it in place. Overload choice rests on
// constness: a const vector gets the copying form above.
float& Component(Vector4Script& v, int i)
{
    return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w;
}

float Size(const RectScript& r, int axis)
{
    return axis == 0 ? r.m_Width : r.m_Height;
}

Vector4Script Divided(Vector4Script v, float d)
{
    return {v.x / d, v.y / d, v.z / d, v.w / d};
}

// ---- the quads ----

void AddQuad(VertexHelperScript* vh, Vector2Script posMin, Vector2Script posMax, Color32Script color, Vector2Script uvMin, Vector2Script uvMax)
{
    // Read before the vertices are added, because triangle indices count from the start of the
    // mesh. The corners run bottom left, top left, top right, bottom right, and both triangles
    // wind the same way.
    const int32_t s = VertexHelperVertCount(vh);
    VertexHelperAddVert(vh, {posMin.x, posMin.y, 0.0f}, color, {uvMin.x, uvMin.y});
    VertexHelperAddVert(vh, {posMin.x, posMax.y, 0.0f}, color, {uvMin.x, uvMax.y});
    VertexHelperAddVert(vh, {posMax.x, posMax.y, 0.0f}, color, {uvMax.x, uvMax.y});
    VertexHelperAddVert(vh, {posMax.x, posMin.y, 0.0f}, color, {uvMax.x, uvMin.y});
    VertexHelperAddTriangle(vh, s, s + 1, s + 2);
    VertexHelperAddTriangle(vh, s + 2, s + 3, s);
}

// Takes four free corners in the same order, for quads that a radial cut has turned into a wedge.
// Two corners may then coincide, which leaves one triangle without area.
void AddQuad(VertexHelperScript* vh, const Vector3Script* positions, Color32Script color, const Vector3Script* uvs)
{
    const int32_t s = VertexHelperVertCount(vh);
    for (int i = 0; i < 4; ++i)
        VertexHelperAddVert(vh, positions[i], color, {uvs[i].x, uvs[i].y});
    VertexHelperAddTriangle(vh, s, s + 1, s + 2);
    VertexHelperAddTriangle(vh, s + 2, s + 3, s);
}

Color32Script VertexColor(ImageScript* self)
{
    return ColorToColor32(AsGraphic(self)->m_Color);
}

// One nonzero side is enough. An image without a sprite has no border, so callers need no null
// check before asking.
bool HasBorder(ImageScript* self)
{
    SpriteScript* sprite = ImageActiveSprite(self);
    if (IsNullObject(sprite))
        return false;
    const Vector4Script b = SpriteBorder(sprite);
    return b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w > 0.0f;
}

// Returns the drawn rectangle as left, bottom, right, top. The sprite's transparent padding is
// applied as a fraction of its size: 10 pixels of left padding on a 100 pixel sprite move the left
// edge of a 200 unit rect in by 20. The generators that use this are reached only with an active
// sprite, since ImagePopulateMesh sends the other case to the base class.
Vector4Script GetDrawingDimensions(ImageScript* self, bool shouldPreserveAspect)
{
    SpriteScript* sprite = ImageActiveSprite(self);
    const bool hasSprite = !IsNullObject(sprite);
    const Vector4Script padding = hasSprite ? Padding(sprite) : Vector4Script{};
    const RectScript spriteRect = hasSprite ? SpriteRect(sprite) : RectScript{};
    const Vector2Script size{spriteRect.m_Width, spriteRect.m_Height};
    RectScript r = GraphicGetPixelAdjustedRect(AsGraphic(self));
    const float w = static_cast<float>(RoundToInt(size.x));
    const float h = static_cast<float>(RoundToInt(size.y));
    const Vector4Script v{padding.x / w, padding.y / h, (w - padding.z) / w, (h - padding.w) / h};
    // A sprite of size 0 by 0 has no aspect to keep, and its ratio would be 0 / 0.
    if (shouldPreserveAspect && size.x * size.x + size.y * size.y > 0.0f)
    {
        const Vector2Script pivot = RectTransformPivot(GraphicRectTransform(AsGraphic(self)));
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.m_Width / r.m_Height;
        // The sprite is relatively wider than the rect, so the width stays and the height shrinks;
        // the space left over is split by the pivot. A 100 by 50 sprite in a 200 by 200 rect gets
        // height 100, and with pivot y 0.5 the bottom rises by 50. The other branch does the same
        // for the width.
        if (spriteRatio > rectRatio)
        {
            const float oldHeight = r.m_Height;
            r.m_Height = r.m_Width * (1.0f / spriteRatio);
            r.m_YMin += (oldHeight - r.m_Height) * pivot.y;
        }
        else
        {
            const float oldWidth = r.m_Width;
            r.m_Width = r.m_Height * spriteRatio;
            r.m_XMin += (oldWidth - r.m_Width) * pivot.x;
        }
    }
    return {r.m_XMin + r.m_Width * v.x, r.m_YMin + r.m_Height * v.y, r.m_XMin + r.m_Width * v.z, r.m_YMin + r.m_Height * v.w};
}

// Fits borders, already in canvas units, to the pixel-adjusted rect, one axis at a time. Mesh
// generation and the hit test both use it, so that a click maps to the border that was drawn.
Vector4Script GetAdjustedBorders(ImageScript* self, Vector4Script border, const RectScript& adjustedRect)
{
    const RectScript full = RectTransformRect(GraphicRectTransform(AsGraphic(self)));
    for (int axis = 0; axis <= 1; ++axis)
    {
        // Scales the borders by as much as pixel adjustment changed the rect. An axis of zero size
        // is left out, as it would divide by zero.
        if (Size(full, axis) != 0.0f)
        {
            const float factor = Size(adjustedRect, axis) / Size(full, axis);
            Component(border, axis) *= factor;
            Component(border, axis + 2) *= factor;
        }
        const float sum = Component(border, axis) + Component(border, axis + 2);
        // Borders wider than the rect are shrunk in proportion until they just meet, so opposite
        // corners do not overlap. Borders of 30 and 30 in a width of 40 take the factor 40 / 60
        // and become 20 and 20.
        if (sum != 0.0f && Size(adjustedRect, axis) < sum)
        {
            const float factor = Size(adjustedRect, axis) / sum;
            Component(border, axis) *= factor;
            Component(border, axis + 2) *= factor;
        }
    }
    return border;
}

// One quad with the sprite's outer UVs. The triangle indices are literal because the clear puts
// these four vertices at the start of the mesh.
void GenerateSimpleSprite(ImageScript* self, VertexHelperScript* vh, bool preserveAspect)
{
    const Vector4Script v = GetDrawingDimensions(self, preserveAspect);
    SpriteScript* sprite = ImageActiveSprite(self);
    const Vector4Script uv = IsNullObject(sprite) ? Vector4Script{} : OuterUV(sprite);
    const Color32Script color = VertexColor(self);
    VertexHelperClear(vh);
    VertexHelperAddVert(vh, {v.x, v.y, 0.0f}, color, {uv.x, uv.y});
    VertexHelperAddVert(vh, {v.x, v.w, 0.0f}, color, {uv.x, uv.w});
    VertexHelperAddVert(vh, {v.z, v.w, 0.0f}, color, {uv.z, uv.w});
    VertexHelperAddVert(vh, {v.z, v.y, 0.0f}, color, {uv.z, uv.y});
    VertexHelperAddTriangle(vh, 0, 1, 2);
    VertexHelperAddTriangle(vh, 2, 3, 0);
}

// Builds up to nine quads: corners keep their size, edges stretch one way, and the centre
// stretches both ways. Without a border there is nothing to hold fixed, so it falls back to the
// simple quad and does not preserve the aspect.
void GenerateSlicedSprite(ImageScript* self, VertexHelperScript* vh)
{
    if (!HasBorder(self))
    {
        GenerateSimpleSprite(self, vh, false);
        return;
    }
    SpriteScript* sprite = ImageActiveSprite(self);
    const Vector4Script outer = OuterUV(sprite);
    const Vector4Script inner = InnerUV(sprite);
    const float ppu = ImagePixelsPerUnit(self);
    const Vector4Script padding = Divided(Padding(sprite), ppu);
    const RectScript r = GraphicGetPixelAdjustedRect(AsGraphic(self));
    const Vector4Script adjusted = GetAdjustedBorders(self, Divided(SpriteBorder(sprite), ppu), r);

    // Entries 0 and 3 are the outer edges moved in by the padding, 1 and 2 the border lines. With
    // width 100, borders of 10 and no padding the x values are 0, 10, 90 and 100. They are
    // relative to the rect's corner until the loop below shifts them.
    s_SlicedVertices[0] = {padding.x, padding.y};
    s_SlicedVertices[3] = {r.m_Width - padding.z, r.m_Height - padding.w};
    s_SlicedVertices[1] = {adjusted.x, adjusted.y};
    s_SlicedVertices[2] = {r.m_Width - adjusted.z, r.m_Height - adjusted.w};
    for (Vector2Script& corner : s_SlicedVertices)
    {
        corner.x += r.m_XMin;
        corner.y += r.m_YMin;
    }
    s_SlicedUVs[0] = {outer.x, outer.y};
    s_SlicedUVs[1] = {inner.x, inner.y};
    s_SlicedUVs[2] = {inner.z, inner.w};
    s_SlicedUVs[3] = {outer.z, outer.w};

    const Color32Script color = VertexColor(self);
    VertexHelperClear(vh);
    // Four diagonal points describe the whole grid: a cell takes its x from the entry of its
    // column and its y from the entry of its row, for positions and UVs alike.
    for (int x = 0; x < 3; ++x)
    {
        const int x2 = x + 1;
        for (int y = 0; y < 3; ++y)
        {
            if (!self->m_FillCenter && x == 1 && y == 1)
                continue;
            const int y2 = y + 1;
            AddQuad(vh, {s_SlicedVertices[x].x, s_SlicedVertices[y].y}, {s_SlicedVertices[x2].x, s_SlicedVertices[y2].y}, color,
                    {s_SlicedUVs[x].x, s_SlicedUVs[y].y}, {s_SlicedUVs[x2].x, s_SlicedUVs[y2].y});
        }
    }
}

// ---- tiling ----

// ceil(span / tile) as a count; nothing for an empty span or tile, and
// bounded so that the vertex estimate stays a finite double.
int64_t TileCount(double span, double tile)
{
    // Written as negated comparisons so that NaN also counts as empty.
    if (!(span > 0.0) || !(tile > 0.0))
        return 0;
    // Rounds up so that a partly visible last tile is counted: a span of 250 with tiles of 100
    // gives 3. The generator's span helpers later cut that last tile.
    const double count = std::ceil(span / tile);
    return count < 1e12 ? static_cast<int64_t>(count) : static_cast<int64_t>(1e12);
}

int64_t AtLeastOne(double count)
{
    // Drops the fraction and turns zero, negative values and NaN into 1, which makes the result
    // usable as a divisor as well as a tile count.
    return count >= 1.0 ? static_cast<int64_t>(count) : 1;
}

// The buffer is fixed; snprintf cuts off a message that an overlong object name would push past
// its end. The image goes along as the log entry's context object.
void LogTooManyVertices(ImageScript* self)
{
    const std::string name = ObjectName(self);
    char message[512];
    std::snprintf(message, sizeof(message), "Too many sprite tiles on Image \"%s\". The tile size will be increased. To remove the limit "
                                            "on the number of tiles, convert the Sprite to an Advanced texture, remove the borders, clear "
                                            "the Packing tag and set the Wrap mode to Repeat.",
                  name.c_str());
    DebugLogText(kScriptLogError, message, reinterpret_cast<ObjectScript*>(self));
}

// Repeats the sprite's inner part over the middle of the rect and its edges along the border. A
// plain repeating texture takes a shortcut with a single quad. Otherwise the tile counts are fixed
// first, against the vertex limit, and then the centre, the side strips and the four corners are
// added.
void GenerateTiledSprite(ImageScript* self, VertexHelperScript* vh)
{
    SpriteScript* sprite = ImageActiveSprite(self);
    const Vector4Script outer = OuterUV(sprite);
    const Vector4Script inner = InnerUV(sprite);
    const Vector4Script border = SpriteBorder(sprite);
    const RectScript spriteRect = SpriteRect(sprite);
    const float ppu = ImagePixelsPerUnit(self);
    const bool hasBorder = HasBorder(self);

    const RectScript r = GraphicGetPixelAdjustedRect(AsGraphic(self));
    // A tile is the sprite without its borders, in canvas units: 120 pixels with borders of 10 and
    // 10 and one pixel per unit give a tile 100 wide.
    float tileWidth = (spriteRect.m_Width - border.x - border.z) / ppu;
    float tileHeight = (spriteRect.m_Height - border.y - border.w) / ppu;
    const Vector4Script b = GetAdjustedBorders(self, Divided(border, ppu), r);
    const Vector2Script uvMin{inner.x, inner.y};
    const Vector2Script uvMax{inner.z, inner.w};
    // The border lines that enclose the tiled area, measured from the rect's lower left corner.
    // The lambda below adds the rect's position when a quad is emitted.
    const float xMin = b.x, xMax = r.m_Width - b.z, yMin = b.y, yMax = r.m_Height - b.w;
    VertexHelperClear(vh);
    // Borders that take up the whole sprite leave no middle to repeat. The tile then spans the
    // full gap between the border lines, which makes the count 1 when that gap is not empty.
    if (tileWidth <= 0.0f)
        tileWidth = xMax - xMin;
    if (tileHeight <= 0.0f)
        tileHeight = yMax - yMin;
    const Color32Script color = VertexColor(self);
    const Vector2Script offset{r.m_XMin, r.m_YMin};
    auto moved = [&](float x, float y) { return Vector2Script{x + offset.x, y + offset.y}; };

    Texture2DScript* texture = SpriteTexture(sprite);
    // The sampler can do the tiling when the texture repeats and the sprite is neither packed nor
    // bordered: a packed sprite shares its texture with others, which UVs past its edge would
    // show. One quad is enough, with UVs scaled by the number of tiles: 250 units of 100 unit
    // tiles give 2.5, so UVs 0..1 become 0..2.5.
    if (!hasBorder && !SpritePacked(sprite) && !IsNullObject(texture) && VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Texture::get_wrapMode()", texture) == kWrapRepeat)
    {
        if (self->m_FillCenter)
        {
            const float sx = (xMax - xMin) / tileWidth, sy = (yMax - yMin) / tileHeight;
            AddQuad(vh, moved(xMin, yMin), moved(xMax, yMax), color, {uvMin.x * sx, uvMin.y * sy}, {uvMax.x * sx, uvMax.y * sy});
        }
        // Without a filled centre nothing is added, as this path has no border and thus no frame
        // to draw.
        return;
    }

    int64_t nTilesW = 0, nTilesH = 0;
    if (self->m_FillCenter)
    {
        nTilesW = TileCount(xMax - xMin, tileWidth);
        nTilesH = TileCount(yMax - yMin, tileHeight);
        // Four vertices a tile, with two more rows and columns for the frame when there is a
        // border. 100 by 100 tiles give 40000 without a border and 102 * 102 * 4 = 41616 with one;
        // 200 by 100 tiles give 80000 and exceed the limit. Doubles keep the product of two large
        // counts from overflowing.
        const double estimate = hasBorder ? (double(nTilesW) + 2.0) * (double(nTilesH) + 2.0) * 4.0 : double(nTilesW) * double(nTilesH) * 4.0;
        if (estimate > kMaxTiledVertices)
        {
            LogTooManyVertices(self);
            const double ratio = hasBorder ? (double(nTilesW) + 2.0) / (double(nTilesH) + 2.0) : double(nTilesW) / double(AtLeastOne(double(nTilesH)));
            double targetW = std::sqrt(kMaxTiledVertices / 4.0 / ratio);
            double targetH = ratio * targetW;
            if (hasBorder)
            {
                targetW -= 2.0;
                targetH -= 2.0;
            }
            // At least one tile each way, because the counts divide the span below.
            nTilesW = AtLeastOne(std::floor(targetW));
            nTilesH = AtLeastOne(std::floor(targetH));
            // The tile size is derived again from the final counts, so the fewer tiles still cover
            // the whole span: each is stretched and no gap is left.
            tileWidth = (xMax - xMin) / float(nTilesW);
            tileHeight = (yMax - yMin) / float(nTilesH);
        }
    }
    else
    {
        // Neither centre nor border: the mesh stays as the clear above left it.
        if (!hasBorder)
            return;
        nTilesW = TileCount(xMax - xMin, tileWidth);
        nTilesH = TileCount(yMax - yMin, tileHeight);
        // A hollow image draws two strips along each axis and four corners, which is (W + H + 2) *
        // 2 quads. For 10 by 10 tiles that is 20 + 20 + 4 = 44 quads, or 176 vertices.
        const double estimate = (double(nTilesW) + double(nTilesH) + 2.0) * 2.0 * 4.0;
        if (estimate > kMaxTiledVertices)
        {
            LogTooManyVertices(self);
            const double ratio = double(nTilesW) / double(AtLeastOne(double(nTilesH)));
            const double target = (kMaxTiledVertices / 4.0 - 4.0) / ((ratio + 1.0) * 2.0);
            nTilesW = AtLeastOne(std::floor(target));
            nTilesH = AtLeastOne(std::floor(ratio * target));
            tileWidth = (xMax - xMin) / float(nTilesW);
            tileHeight = (yMax - yMin) / float(nTilesH);
        }
    }

    // A row's (column's) edges and its clipped UV end, shared by the centre and the frame.
    auto rowSpan = [&](int64_t j, float& y1, float& y2, float& clippedY) {
        // Edges are computed from the index instead of by adding up, so a row's upper edge and the
        // next row's lower edge come from the same expression and meet without a seam.
        y1 = yMin + float(j) * tileHeight;
        y2 = yMin + float(j + 1) * tileHeight;
        clippedY = uvMax.y;
        if (y2 > yMax)
        {
            // The UV end is cut by the visible share of the tile. With a span of 250 and tiles of
            // 100 the third row runs from 200 to 300, so half of its UV range remains. This must
            // happen before y2 is overwritten, as the division needs the full tile height.
            clippedY = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
            y2 = yMax;
        }
    };
    auto columnSpan = [&](int64_t i, float& x1, float& x2, float& clippedX) {
        x1 = xMin + float(i) * tileWidth;
        x2 = xMin + float(i + 1) * tileWidth;
        clippedX = uvMax.x;
        if (x2 > xMax)
        {
            // Same rule as for rows: the clipped UV comes first, while x2 still holds the
            // unclipped edge.
            clippedX = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
            x2 = xMax;
        }
    };

    if (self->m_FillCenter)
    {
        // Each tile starts again at the inner UV minimum; only its end may be clipped, in the last
        // row or column.
        for (int64_t j = 0; j < nTilesH; ++j)
        {
            float y1, y2, clippedY;
            rowSpan(j, y1, y2, clippedY);
            for (int64_t i = 0; i < nTilesW; ++i)
            {
                float x1, x2, clippedX;
                columnSpan(i, x1, x2, clippedX);
                AddQuad(vh, moved(x1, y1), moved(x2, y2), color, uvMin, {clippedX, clippedY});
            }
        }
    }
    // What follows is the frame, drawn for filled and hollow images alike. That is why both
    // branches above had to settle the tile counts.
    if (!hasBorder)
        return;
    if (nTilesH >= 1)
    {
        // Left and right strips: across, the UVs run between the outer and inner edge, so the
        // border keeps its thickness; upwards they repeat with the rows of the centre and are
        // clipped in the same way.
        for (int64_t j = 0; j < nTilesH; ++j)
        {
            float y1, y2, clippedY;
            rowSpan(j, y1, y2, clippedY);
            AddQuad(vh, moved(0, y1), moved(xMin, y2), color, {outer.x, uvMin.y}, {uvMin.x, clippedY});
            AddQuad(vh, moved(xMax, y1), moved(r.m_Width, y2), color, {uvMax.x, uvMin.y}, {outer.z, clippedY});
        }
    }
    if (nTilesW >= 1)
    {
        // Bottom and top strips, with the roles of the axes exchanged.
        for (int64_t i = 0; i < nTilesW; ++i)
        {
            float x1, x2, clippedX;
            columnSpan(i, x1, x2, clippedX);
            AddQuad(vh, moved(x1, 0), moved(x2, yMin), color, {uvMin.x, outer.y}, {clippedX, uvMin.y});
            AddQuad(vh, moved(x1, yMax), moved(x2, r.m_Height), color, {uvMin.x, uvMax.y}, {clippedX, outer.w});
        }
    }
    // The corners are neither repeated nor clipped, and are added even when both tile counts are
    // zero, for example when the borders take up the whole rect.
    AddQuad(vh, moved(0, 0), moved(xMin, yMin), color, {outer.x, outer.y}, {uvMin.x, uvMin.y});
    AddQuad(vh, moved(xMax, 0), moved(r.m_Width, yMin), color, {uvMax.x, outer.y}, {outer.z, uvMin.y});
    AddQuad(vh, moved(0, yMax), moved(xMin, r.m_Height), color, {outer.x, uvMax.y}, {uvMin.x, outer.w});
    AddQuad(vh, moved(xMax, yMax), moved(r.m_Width, r.m_Height), color, {uvMax.x, uvMax.y}, {outer.z, outer.w});
}

// ---- filling ----

float Lerp(float a, float b, float t)
{
    // Clamps t, so the result does not leave the range between the ends. The hit test relies on
    // this to keep its sample inside the sprite's part of the texture.
    return a + (b - a) * Clamp01(t);
}

// Cuts a quad along a ray from the given corner, which stays in place while the other three move.
// Without invert the part beside the horizontal edge remains, with invert the part beside the
// vertical edge. On a unit square with corner 0 and an angle of 22.5 degrees, corners 1 and 2 both
// move to (1, 0.414), leaving a triangle above the bottom edge. Angles are taken in fractions of
// the quad, so 45 degrees is the diagonal of a rectangle of any shape.
void RadialCut(Vector3Script* xy, float cos, float sin, bool invert, int corner)
{
    const int i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
    // At odd corners the next corner lies across and the previous one up or down; at even corners
    // it is the other way round. The two halves are the same cut with these neighbours exchanged.
    if ((corner & 1) == 1)
    {
        if (sin > cos)
        {
            // Dividing by the larger of the two puts the end of the ray on the far edge of the
            // quad, so the remaining value is the fraction along that edge.
            cos /= sin;
            sin = 1.0f;
            if (invert)
            {
                xy[i1].x = Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i2].x = xy[i1].x;
            }
        }
        else if (cos > sin)
        {
            sin /= cos;
            cos = 1.0f;
            if (!invert)
            {
                xy[i2].y = Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i3].y = xy[i2].y;
            }
        }
        else
        {
            cos = 1.0f;
            sin = 1.0f;
        }
        if (!invert)
            xy[i3].x = Lerp(xy[i0].x, xy[i2].x, cos);
        else
            xy[i1].y = Lerp(xy[i0].y, xy[i2].y, sin);
    }
    else
    {
        if (cos > sin)
        {
            sin /= cos;
            cos = 1.0f;
            if (!invert)
            {
                xy[i1].y = Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i2].y = xy[i1].y;
            }
        }
        else if (sin > cos)
        {
            cos /= sin;
            sin = 1.0f;
            if (invert)
            {
                xy[i2].x = Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i3].x = xy[i2].x;
            }
        }
        else
        {
            cos = 1.0f;
            sin = 1.0f;
        }
        if (invert)
            xy[i3].y = Lerp(xy[i0].y, xy[i2].y, sin);
        else
            xy[i1].x = Lerp(xy[i0].x, xy[i2].x, cos);
    }
}

// Turns a fill share into an angle and cuts positions and UVs alike, so the visible part of the
// texture stays in place instead of shrinking. False means that nothing is visible and the caller
// must add no quad.
bool RadialCut(Vector3Script* xy, Vector3Script* uv, float fill, bool invert, int corner)
{
    if (fill < 0.001f)
        return false;
    // Horizontal and vertical edges swap places around odd corners. Flipping the flag keeps the
    // direction of the sweep the same at all four.
    if ((corner & 1) == 1)
        invert = !invert;
    // A full share without inversion needs no cut. With inversion a full share gives the angle 0,
    // which leaves the corners where they are.
    if (!invert && fill > 0.999f)
        return true;
    float angle = Clamp01(fill);
    // An inverted cut keeps the side beyond the ray, so the angle must shrink as the fill grows: a
    // fill of 0.25 puts the ray at 67.5 degrees and keeps the remaining 22.5.
    if (invert)
        angle = 1.0f - angle;
    angle *= 1.5707964f;
    const float cos = std::cos(angle);
    const float sin = std::sin(angle);
    RadialCut(xy, cos, sin, invert, corner);
    RadialCut(uv, cos, sin, invert, corner);
    return true;
}

// The part (fx0..fx1, fy0..fy1) of the rectangle and of its UVs into the scratch arrays.
void FillPart(const Vector4Script& v, const Vector4Script& t, float fx0, float fx1, float fy0, float fy1)
{
    // Rewrites the x and y of all four corners. It has to run before each cut, since a cut changes
    // the arrays in place and would otherwise start from the previous wedge.
    s_QuadPositions[0].x = s_QuadPositions[1].x = Lerp(v.x, v.z, fx0);
    s_QuadPositions[2].x = s_QuadPositions[3].x = Lerp(v.x, v.z, fx1);
    s_QuadPositions[0].y = s_QuadPositions[3].y = Lerp(v.y, v.w, fy0);
    s_QuadPositions[1].y = s_QuadPositions[2].y = Lerp(v.y, v.w, fy1);
    s_QuadUVs[0].x = s_QuadUVs[1].x = Lerp(t.x, t.z, fx0);
    s_QuadUVs[2].x = s_QuadUVs[3].x = Lerp(t.x, t.z, fx1);
    s_QuadUVs[0].y = s_QuadUVs[3].y = Lerp(t.y, t.w, fy0);
    s_QuadUVs[1].y = s_QuadUVs[2].y = Lerp(t.y, t.w, fy1);
}

// Shows a share of the simple sprite. Linear methods shorten the rectangle itself; radial ones
// split it into one, two or four cells and cut each around a corner. An amount of 1 or more ends
// in a single whole quad.
void GenerateFilledSprite(ImageScript* self, VertexHelperScript* vh, bool preserveAspect)
{
    // Comes before the early return, so an almost empty fill leaves an empty mesh and not the
    // previous one.
    VertexHelperClear(vh);
    const float amount = self->m_FillAmount;
    if (amount < 0.001f)
        return;
    Vector4Script v = GetDrawingDimensions(self, preserveAspect);
    SpriteScript* sprite = ImageActiveSprite(self);
    Vector4Script t = IsNullObject(sprite) ? Vector4Script{} : OuterUV(sprite);
    const Color32Script color = VertexColor(self);
    const int32_t method = self->m_FillMethod;
    const int32_t origin = self->m_FillOrigin;
    // The corner an origin out of range stands for, without overflow.
    const int32_t corner0 = origin & 3;

    if (method == kFillHorizontal || method == kFillVertical)
    {
        const int axis = method == kFillHorizontal ? 0 : 1;
        // References into the two rectangles: moving an edge here changes v and t themselves,
        // which FillPart reads afterwards.
        float& posMin = Component(v, axis);
        float& posMax = Component(v, axis + 2);
        float& uvMin = Component(t, axis);
        float& uvMax = Component(t, axis + 2);
        const float uvFill = (uvMax - uvMin) * amount;
        const float posFill = (posMax - posMin) * amount;
        // Origin 1 keeps the far edge, any other value the near one. For a rect of 0..200 with UVs
        // 0..1 and an amount of 0.25, origin 1 leaves 150..200 and 0.75..1, while origin 0 leaves
        // 0..50 and 0..0.25.
        if (origin == 1)
        {
            posMin = posMax - posFill;
            uvMin = uvMax - uvFill;
        }
        else
        {
            posMax = posMin + posFill;
            uvMax = uvMin + uvFill;
        }
    }

    // Loads the whole rectangle, already shortened for linear fills. The quarter-turn fill and the
    // final quad use it as it is; the half and full turns load their own cells over it.
    FillPart(v, t, 0.0f, 1.0f, 0.0f, 1.0f);
    if (amount < 1.0f && method != kFillHorizontal && method != kFillVertical)
    {
        const bool clockwise = self->m_FillClockwise;
        if (method == kFillRadial90)
        {
            // The origin number is the index of the quad corner to turn around: 0 bottom left, 1
            // top left, 2 top right, 3 bottom right.
            if (RadialCut(s_QuadPositions, s_QuadUVs, amount, clockwise, corner0))
                AddQuad(vh, s_QuadPositions, color, s_QuadUVs);
        }
        else if (method == kFillRadial180)
        {
            // Two halves meet at the middle of the origin's edge, and each covers half of the
            // sweep.
            for (int side = 0; side < 2; ++side)
            {
                float fx0, fx1, fy0, fy1;
                // For top and right origins the sweep begins in the other half, so the sides
                // change places.
                const int even = origin > 1 ? 1 : 0;
                if (origin == 0 || origin == 2)
                {
                    fy0 = 0.0f;
                    fy1 = 1.0f;
                    if (side == even)
                    {
                        fx0 = 0.0f;
                        fx1 = 0.5f;
                    }
                    else
                    {
                        fx0 = 0.5f;
                        fx1 = 1.0f;
                    }
                }
                else
                {
                    fx0 = 0.0f;
                    fx1 = 1.0f;
                    if (side == even)
                    {
                        fy0 = 0.5f;
                        fy1 = 1.0f;
                    }
                    else
                    {
                        fy0 = 0.0f;
                        fy1 = 0.5f;
                    }
                }
                FillPart(v, t, fx0, fx1, fy0, fy1);
                // Each half fills over its own half of the amount. Clockwise at 0.75, side 0 gets
                // 1.5, clamped to 1, and side 1 gets 0.5; counter-clockwise the sides exchange
                // these values.
                const float val = clockwise ? amount * 2.0f - float(side) : amount * 2.0f - float(1 - side);
                // The corner must be the one at the middle of the origin's edge. For a bottom
                // origin, side 0 is the left half and turns around corner 3, its bottom right;
                // side 1 is the right half and turns around corner 0, its bottom left.
                if (RadialCut(s_QuadPositions, s_QuadUVs, Clamp01(val), clockwise, (side + corner0 + 3) % 4))
                    AddQuad(vh, s_QuadPositions, color, s_QuadUVs);
            }
        }
        else if (method == kFillRadial360)
        {
            // Four quarter cells, numbered like the quad corners from bottom left clockwise.
            for (int corner = 0; corner < 4; ++corner)
            {
                const float fx0 = corner < 2 ? 0.0f : 0.5f, fx1 = corner < 2 ? 0.5f : 1.0f;
                const float fy0 = (corner == 0 || corner == 3) ? 0.0f : 0.5f, fy1 = (corner == 0 || corner == 3) ? 0.5f : 1.0f;
                FillPart(v, t, fx0, fx1, fy0, fy1);
                // The cell's place in the clockwise sweep, shifted by the origin. With origin 0
                // the bottom left cell comes first; with origin 1, the right, the bottom right
                // cell has place (3 + 1) % 4 = 0.
                const int k = (corner + corner0) % 4;
                // Clockwise at an amount of 0.6 the four places get 2.4 - k: two full cells, one
                // at 0.4, and a last one below zero that is clamped and not drawn. Each cell turns
                // around the corner opposite its own, which lies at the centre of the rectangle.
                const float val = clockwise ? amount * 4.0f - float(k) : amount * 4.0f - float(3 - k);
                if (RadialCut(s_QuadPositions, s_QuadUVs, Clamp01(val), clockwise, (corner + 2) % 4))
                    AddQuad(vh, s_QuadPositions, color, s_QuadUVs);
            }
        }
        // Leaves before the quad below, which would cover the wedges with the last cell's corners.
        return;
    }
    AddQuad(vh, s_QuadPositions, color, s_QuadUVs);
}

// ---- hit test ----

Vector2Script MapCoordinate(ImageScript* self, Vector2Script local, const RectScript& rect)
{
    // Maps a point, measured from the rect's lower left corner, back to a point on the sprite. The
    // caller must have made sure that there is an active sprite.
    SpriteScript* sprite = ImageActiveSprite(self);
    const RectScript spriteRect = SpriteRect(sprite);
    // These types stretch the sprite evenly, so the point scales in proportion: 50 in a 200 wide
    // rect over a 100 pixel sprite gives 25.
    if (self->m_Type == kImageSimple || self->m_Type == kImageFilled)
        return {local.x * spriteRect.m_Width / rect.m_Width, local.y * spriteRect.m_Height / rect.m_Height};
    const Vector4Script border = SpriteBorder(sprite);
    const Vector4Script adjusted = GetAdjustedBorders(self, Divided(border, ImagePixelsPerUnit(self)), rect);
    float point[2] = {local.x, local.y};
    for (int i = 0; i < 2; ++i)
    {
        const float size = Size(rect, i), spriteSize = Size(spriteRect, i);
        // Inside the near border the point keeps its distance from the near edge.
        if (point[i] <= Component(adjusted, i))
            continue;
        if (size - point[i] <= Component(adjusted, i + 2))
        {
            // Inside the far border the distance from the far edge is kept: in a rect of 300 with
            // a sprite of 100, the point 295 becomes 95.
            point[i] -= size - spriteSize;
            continue;
        }
        if (self->m_Type == kImageSliced)
        {
            // The stretched middle maps linearly between the border lines. With a rect of 300, a
            // sprite of 100 and borders of 10, the point 150 is halfway and becomes 50.
            const float t = InverseLerp(Component(adjusted, i), size - Component(adjusted, i + 2), point[i]);
            point[i] = Lerp(Component(border, i), spriteSize - Component(border, i + 2), t);
        }
        else
        {
            // The tiled middle wraps at the sprite's inner size. With the same numbers the point
            // 175 lies 165 past the border; 165 wrapped at 80 is 5, and adding the border gives
            // 15.
            point[i] = Repeat(point[i] - Component(adjusted, i), spriteSize - Component(border, i) - Component(border, i + 2)) +
                       Component(border, i);
        }
    }
    return {point[0], point[1]};
}

// ---- managed bodies ----

void Construct(ImageScript* self)
{
    // Set before the base constructor runs, so that anything it calls finds the image's own
    // defaults in place.
    self->m_FillCenter = true;
    self->m_FillMethod = kFillRadial360;
    self->m_FillAmount = 1.0f;
    self->m_FillClockwise = true;
    CallBase(ImageClass(), ".ctor", self);
    // Comes after the base constructor, which could otherwise overwrite it.
    AsGraphic(self)->useLegacyMeshGeneration = false;
}

SpriteScript* GetSprite(ImageScript* self) { return self->m_Sprite; }
int32_t GetType(ImageScript* self) { return self->m_Type; }
bool GetPreserveAspect(ImageScript* self) { return self->m_PreserveAspect; }
bool GetFillCenter(ImageScript* self) { return self->m_FillCenter; }
int32_t GetFillMethod(ImageScript* self) { return self->m_FillMethod; }
float GetFillAmount(ImageScript* self) { return self->m_FillAmount; }
bool GetFillClockwise(ImageScript* self) { return self->m_FillClockwise; }
int32_t GetFillOrigin(ImageScript* self) { return self->m_FillOrigin; }
float GetThreshold(ImageScript* self) { return self->m_AlphaHitTestMinimumThreshold; }
void SetThreshold(ImageScript* self, float value) { self->m_AlphaHitTestMinimumThreshold = value; }
// The same stored threshold seen from the other end: setting 0.25 here stores 0.75. The two
// properties therefore cannot hold independent values.
float GetEventAlphaThreshold(ImageScript* self) { return 1.0f - self->m_AlphaHitTestMinimumThreshold; }
void SetEventAlphaThreshold(ImageScript* self, float value) { self->m_AlphaHitTestMinimumThreshold = 1.0f - value; }
bool GetHasBorder(ImageScript* self) { return HasBorder(self); }

// Cached for all images in the class's static data, and fetched again when the cached object
// counts as null.
ObjectScript* DefaultETC1Material()
{
    ImageStatics& statics = Statics();
    if (IsNullObject(statics.s_DefaultETC1Material))
        statics.s_DefaultETC1Material = reinterpret_cast<ObjectScript*>(
            VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.Canvas::GetETC1SupportedCanvasMaterial()"));
    return statics.s_DefaultETC1Material;
}

// An explicitly set material wins; next comes the shared material for sprites with a separate
// alpha texture; last the default, asked for by name so that a subclass's override is used.
ObjectScript* GetMaterial(ImageScript* self)
{
    GraphicScript* graphic = AsGraphic(self);
    if (!IsNullObject(graphic->m_Material))
        return graphic->m_Material;
    SpriteScript* sprite = ImageActiveSprite(self);
    if (!IsNullObject(sprite) && !IsNullObject(SpriteAlphaTexture(sprite)))
        return DefaultETC1Material();
    return reinterpret_cast<ObjectScript*>(CallNamed(self, "get_defaultMaterial"));
}

ObjectScript* GetMainTexture(ImageScript* self)
{
    SpriteScript* sprite = ImageActiveSprite(self);
    if (!IsNullObject(sprite))
        return &SpriteTexture(sprite)->base.base;
    // Without a sprite the texture comes from the material, again through the virtual getter, and
    // finally from the white texture of the base graphic.
    return GraphicMainTextureOfMaterial(AsGraphic(self), reinterpret_cast<ObjectScript*>(CallNamed(self, "get_material")));
}

void UpdateMaterial(ImageScript* self)
{
    CallBase(ImageClass(), "UpdateMaterial", self);
    SpriteScript* sprite = ImageActiveSprite(self);
    ComponentScript* renderer = GraphicCanvasRenderer(AsGraphic(self));
    if (IsNullObject(sprite))
    {
        // Handing over null keeps the alpha texture of an earlier sprite from staying on the
        // renderer.
        CanvasRendererSetAlphaTextureOf(renderer, nullptr);
        return;
    }
    Texture2DScript* alpha = SpriteAlphaTexture(sprite);
    if (!IsNullObject(alpha))
        CanvasRendererSetAlphaTextureOf(renderer, &alpha->base.base);
}

// Gives the rect the sprite's size in canvas units; without a sprite it changes nothing.
void SetNativeSize(ImageScript* self)
{
    SpriteScript* sprite = ImageActiveSprite(self);
    if (IsNullObject(sprite))
        return;
    const float ppu = ImagePixelsPerUnit(self);
    const RectScript rect = SpriteRect(sprite);
    RectTransformScript* transform = GraphicRectTransform(AsGraphic(self));
    // The anchors are joined first, because the size delta is relative to the distance between
    // them and equals the size only when they coincide. A 200 pixel sprite at 2 pixels per unit
    // then becomes 100 wide.
    RectTransformSetAnchorMaxToMin(transform);
    RectTransformSetSizeDeltaTo(transform, {rect.m_Width / ppu, rect.m_Height / ppu});
    GraphicSetAllDirty(AsGraphic(self));
}

// Shared by the callbacks for which an image has nothing to do. Its layout values are computed
// when asked for, so the two calculate steps have nothing to prepare.
void Nothing(ImageScript*) {}
float Zero(ImageScript*) { return 0.0f; }
float MinusOne(ImageScript*) { return -1.0f; }
int32_t ZeroPriority(ImageScript*) { return 0; }

using I = ImageScript;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kOverrideAccessor = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig | kDravikMethodSpecialName;
constexpr uint32_t kProtectedOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
// Interface members open a new slot, whereas the override flags above leave that bit out so that a
// method takes over the slot of the base class.
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kInterfaceGetter = kInterfaceMember | kDravikMethodSpecialName;
constexpr const char* kSpriteType = "VorlaEngine.Sprite";

const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// Lets data saved under this older name load into m_Sprite.
constexpr char kFormerFrame[] = "m_Frame";
const DravikAttributeDefinition kStoredSprite[] = {{"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &InitFormerName<kFormerFrame>},
                                                   {"VorlaEngine.SerializeField"}};
// The override sprite and the hit-test threshold are runtime state and are not saved with the
// image.
constexpr uint32_t kNotStored = kDravikFieldPrivate | kDravikFieldNotSerialized;

// Offsets are into ImageScript, except for the last entry: a static field, whose offset is into
// ImageStatics.
const DravikFieldDefinition kFields[] = {
    {"m_Sprite", kSpriteType, offsetof(I, m_Sprite), kDravikFieldPrivate, kStoredSprite},
    {"m_OverrideSprite", kSpriteType, offsetof(I, m_OverrideSprite), kNotStored},
    {"m_Type", "VorlaEngine.UI.Image/Type", offsetof(I, m_Type), kDravikFieldPrivate, kStored},
    {"m_PreserveAspect", "System.Boolean", offsetof(I, m_PreserveAspect), kDravikFieldPrivate, kStored},
    {"m_FillCenter", "System.Boolean", offsetof(I, m_FillCenter), kDravikFieldPrivate, kStored},
    {"m_FillMethod", "VorlaEngine.UI.Image/FillMethod", offsetof(I, m_FillMethod), kDravikFieldPrivate, kStored},
    {"m_FillAmount", "System.Single", offsetof(I, m_FillAmount), kDravikFieldPrivate, kStored},
    {"m_FillClockwise", "System.Boolean", offsetof(I, m_FillClockwise), kDravikFieldPrivate, kStored},
    {"m_FillOrigin", "System.Int32", offsetof(I, m_FillOrigin), kDravikFieldPrivate, kStored},
    {"m_AlphaHitTestMinimumThreshold", "System.Single", offsetof(I, m_AlphaHitTestMinimumThreshold), kNotStored},
    {"s_DefaultETC1Material", "VorlaEngine.Material", offsetof(ImageStatics, s_DefaultETC1Material), kDravikFieldFamily | kDravikFieldStatic},
};

// The getter of overrideSprite is bound to ImageActiveSprite, so it returns the plain sprite when
// no override is set and does not show whether one exists.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_sprite", kSpriteType, "", kAccessor, DravikInstanceThunkFor<&GetSprite>},
    {"set_sprite", "System.Void", kSpriteType, kAccessor, DravikInstanceThunkFor<&ImageSetSprite>},
    {"get_overrideSprite", kSpriteType, "", kAccessor, DravikInstanceThunkFor<&ImageActiveSprite>},
    {"set_overrideSprite", "System.Void", kSpriteType, kAccessor, DravikInstanceThunkFor<&ImageSetOverrideSprite>},
    {"get_type", "VorlaEngine.UI.Image/Type", "", kAccessor, DravikInstanceThunkFor<&GetType>},
    {"set_type", "System.Void", "VorlaEngine.UI.Image/Type", kAccessor, DravikInstanceThunkFor<&ImageSetType>},
    {"get_preserveAspect", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetPreserveAspect>},
    {"set_preserveAspect", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&ImageSetPreserveAspect>},
    {"get_fillCenter", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetFillCenter>},
    {"set_fillCenter", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&ImageSetFillCenter>},
    {"get_fillMethod", "VorlaEngine.UI.Image/FillMethod", "", kAccessor, DravikInstanceThunkFor<&GetFillMethod>},
    {"set_fillMethod", "System.Void", "VorlaEngine.UI.Image/FillMethod", kAccessor, DravikInstanceThunkFor<&ImageSetFillMethod>},
    {"get_fillAmount", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetFillAmount>},
    {"set_fillAmount", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&ImageSetFillAmount>},
    {"get_fillClockwise", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetFillClockwise>},
    {"set_fillClockwise", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&ImageSetFillClockwise>},
    {"get_fillOrigin", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetFillOrigin>},
    {"set_fillOrigin", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&ImageSetFillOrigin>},
    {"get_alphaHitTestMinimumThreshold", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetThreshold>},
    {"set_alphaHitTestMinimumThreshold", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetThreshold>},
    {"get_eventAlphaThreshold", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetEventAlphaThreshold>},
    {"set_eventAlphaThreshold", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetEventAlphaThreshold>},
    {"get_hasBorder", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetHasBorder>},
    {"get_pixelsPerUnit", "System.Single", "", kAccessor, DravikInstanceThunkFor<&ImagePixelsPerUnit>},
    {"get_defaultETC1GraphicMaterial", "VorlaEngine.Material", "", kDravikMethodPublic | kDravikMethodStatic | kDravikMethodSpecialName,
     DravikThunkFor<&DefaultETC1Material>},
    {"get_mainTexture", "VorlaEngine.Texture", "", kOverrideAccessor, DravikInstanceThunkFor<&GetMainTexture>},
    {"get_material", "VorlaEngine.Material", "", kOverrideAccessor, DravikInstanceThunkFor<&GetMaterial>},
    {"UpdateMaterial", "System.Void", "", kProtectedOverride, DravikInstanceThunkFor<&UpdateMaterial>},
    {"SetNativeSize", "System.Void", "", kOverride, DravikInstanceThunkFor<&SetNativeSize>},
    {"OnPopulateMesh", "System.Void", "VorlaEngine.UI.VertexHelper", kProtectedOverride, DravikInstanceThunkFor<&ImagePopulateMesh>},
    {"OnBeforeSerialize", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"OnAfterDeserialize", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&ImageOnAfterDeserialize>},
    {"CalculateLayoutInputHorizontal", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"CalculateLayoutInputVertical", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&Nothing>},
    {"get_minWidth", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&Zero>},
    {"get_preferredWidth", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&ImagePreferredWidth>},
    {"get_flexibleWidth", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&MinusOne>},
    {"get_minHeight", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&Zero>},
    {"get_preferredHeight", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&ImagePreferredHeight>},
    {"get_flexibleHeight", "System.Single", "", kInterfaceGetter, DravikInstanceThunkFor<&MinusOne>},
    {"get_layoutPriority", "System.Int32", "", kInterfaceGetter, DravikInstanceThunkFor<&ZeroPriority>},
    {"IsRaycastLocationValid", "System.Boolean", "VorlaEngine.Vector2,VorlaEngine.Camera", kInterfaceMember,
     DravikInstanceThunkFor<&ImageIsRaycastLocationValid>},
};

#define ENUM_MEMBER(type, name, value) VORLA_ENUM_MEMBER(type, name, value)
// These values must agree with the constants that ImagePopulateMesh switches on, since the stored
// field is a plain integer.
const DravikFieldDefinition kTypeMembers[] = {
    ENUM_MEMBER("VorlaEngine.UI.Image/Type", "Simple", 0),
    ENUM_MEMBER("VorlaEngine.UI.Image/Type", "Sliced", 1),
    ENUM_MEMBER("VorlaEngine.UI.Image/Type", "Tiled", 2),
    ENUM_MEMBER("VorlaEngine.UI.Image/Type", "Filled", 3),
};
const DravikFieldDefinition kFillMethodMembers[] = {
    ENUM_MEMBER("VorlaEngine.UI.Image/FillMethod", "Horizontal", 0), ENUM_MEMBER("VorlaEngine.UI.Image/FillMethod", "Vertical", 1),
    ENUM_MEMBER("VorlaEngine.UI.Image/FillMethod", "Radial90", 2),   ENUM_MEMBER("VorlaEngine.UI.Image/FillMethod", "Radial180", 3),
    ENUM_MEMBER("VorlaEngine.UI.Image/FillMethod", "Radial360", 4),
};
const DravikFieldDefinition kOriginHorizontalMembers[] = {
    ENUM_MEMBER("VorlaEngine.UI.Image/OriginHorizontal", "Left", 0),
    ENUM_MEMBER("VorlaEngine.UI.Image/OriginHorizontal", "Right", 1),
};
const DravikFieldDefinition kOriginVerticalMembers[] = {
    ENUM_MEMBER("VorlaEngine.UI.Image/OriginVertical", "Bottom", 0),
    ENUM_MEMBER("VorlaEngine.UI.Image/OriginVertical", "Top", 1),
};
// Listed in quad corner order, because the quarter-turn fill uses the number directly as a corner
// index.
const DravikFieldDefinition kOrigin90Members[] = {
    ENUM_MEMBER("VorlaEngine.UI.Image/Origin90", "BottomLeft", 0), ENUM_MEMBER("VorlaEngine.UI.Image/Origin90", "TopLeft", 1),
    ENUM_MEMBER("VorlaEngine.UI.Image/Origin90", "TopRight", 2),   ENUM_MEMBER("VorlaEngine.UI.Image/Origin90", "BottomRight", 3),
};
const DravikFieldDefinition kOrigin180Members[] = {
    ENUM_MEMBER("VorlaEngine.UI.Image/Origin180", "Bottom", 0), ENUM_MEMBER("VorlaEngine.UI.Image/Origin180", "Left", 1),
    ENUM_MEMBER("VorlaEngine.UI.Image/Origin180", "Top", 2),    ENUM_MEMBER("VorlaEngine.UI.Image/Origin180", "Right", 3),
};
// Right is 1 and left is 3 here, the reverse of Origin180. The full-turn fill adds the number to a
// cell's index, so this order decides which cell is filled first.
const DravikFieldDefinition kOrigin360Members[] = {
    ENUM_MEMBER("VorlaEngine.UI.Image/Origin360", "Bottom", 0), ENUM_MEMBER("VorlaEngine.UI.Image/Origin360", "Right", 1),
    ENUM_MEMBER("VorlaEngine.UI.Image/Origin360", "Top", 2),    ENUM_MEMBER("VorlaEngine.UI.Image/Origin360", "Left", 3),
};
#undef ENUM_MEMBER

constexpr char kMenu[] = "UI/Image";
const DravikAttributeDefinition kClassAttributes[] = {{"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kMenu, 11>}};
const char* const kInterfaces[] = {"VorlaEngine.ISerializationCallbackReceiver", "VorlaEngine.UI.ILayoutElement",
                                   "VorlaEngine.ICanvasRaycastFilter"};
constexpr uint32_t kNestedEnum = kDravikClassNestedPublic | kDravikClassSealed;
constexpr const char* kImageName = "VorlaEngine.UI.Image";

// The first entry reserves static storage of the size of ImageStatics, which Statics depends on.
// The enums are separate entries tied to the image by the name of their outer class.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "Image", kImageBaseClassName, kDravikClassPublic, sizeof(ImageScript), kFields, kMethods, kClassAttributes, kInterfaces,
     nullptr, sizeof(ImageStatics)},
    {kUINamespace, "Type", "System.Enum", kNestedEnum, 0, kTypeMembers, {}, {}, {}, kImageName, 0, "System.Int32"},
    {kUINamespace, "FillMethod", "System.Enum", kNestedEnum, 0, kFillMethodMembers, {}, {}, {}, kImageName, 0, "System.Int32"},
    {kUINamespace, "OriginHorizontal", "System.Enum", kNestedEnum, 0, kOriginHorizontalMembers, {}, {}, {}, kImageName, 0, "System.Int32"},
    {kUINamespace, "OriginVertical", "System.Enum", kNestedEnum, 0, kOriginVerticalMembers, {}, {}, {}, kImageName, 0, "System.Int32"},
    {kUINamespace, "Origin90", "System.Enum", kNestedEnum, 0, kOrigin90Members, {}, {}, {}, kImageName, 0, "System.Int32"},
    {kUINamespace, "Origin180", "System.Enum", kNestedEnum, 0, kOrigin180Members, {}, {}, {}, kImageName, 0, "System.Int32"},
    {kUINamespace, "Origin360", "System.Enum", kNestedEnum, 0, kOrigin360Members, {}, {}, {}, kImageName, 0, "System.Int32"},
};
} // namespace

// The override wins over the assigned sprite. Meshes, textures, layout sizes and the hit test all
// choose their sprite here, so they agree on which one is shown.
SpriteScript* ImageActiveSprite(ImageScript* image)
{
    return !IsNullObject(image->m_OverrideSprite) ? image->m_OverrideSprite : image->m_Sprite;
}

// Sprite pixels per canvas unit, the divisor that turns borders and sizes into canvas units. A
// sprite at 200 on a canvas with a reference of 100 gives 2, so a border of 50 pixels becomes 25
// units. A missing sprite or canvas counts as 100.
float ImagePixelsPerUnit(ImageScript* image)
{
    SpriteScript* sprite = ImageActiveSprite(image);
    const float spritePixelsPerUnit = IsNullObject(sprite) ? 100.0f : SpritePixelsPerUnit(sprite);
    BehaviourScript* canvas = GraphicCanvas(AsGraphic(image));
    const float referencePixelsPerUnit = IsNullObject(canvas) ? 100.0f : CanvasReferencePixelsPerUnitOf(canvas);
    return spritePixelsPerUnit / referencePixelsPerUnit;
}

void ImageSetSprite(ImageScript* image, SpriteScript* sprite)
{
    // Assigning the sprite already held triggers no rebuild. A new one dirties everything, because
    // texture, material and preferred size may change with it, not just the vertices.
    if (SetClass(image->m_Sprite, sprite))
        GraphicSetAllDirty(AsGraphic(image));
}

void ImageSetOverrideSprite(ImageScript* image, SpriteScript* sprite)
{
    if (SetClass(image->m_OverrideSprite, sprite))
        GraphicSetAllDirty(AsGraphic(image));
}

void ImageSetType(ImageScript* image, int32_t type)
{
    if (SetStruct(image->m_Type, type))
        GraphicSetVerticesDirty(AsGraphic(image));
}

void ImageSetPreserveAspect(ImageScript* image, bool value)
{
    if (SetStruct(image->m_PreserveAspect, value))
        GraphicSetVerticesDirty(AsGraphic(image));
}

void ImageSetFillCenter(ImageScript* image, bool value)
{
    if (SetStruct(image->m_FillCenter, value))
        GraphicSetVerticesDirty(AsGraphic(image));
}

void ImageSetFillMethod(ImageScript* image, int32_t method)
{
    if (SetStruct(image->m_FillMethod, method))
    {
        GraphicSetVerticesDirty(AsGraphic(image));
        // Origin numbers mean different edges or corners under different methods, and 2 or 3 has
        // no meaning for a linear fill. The reset happens only when the method really changes, so
        // a caller that sets both must set the origin last.
        image->m_FillOrigin = 0;
    }
}

void ImageSetFillAmount(ImageScript* image, float amount)
{
    // Clamped before the comparison, so setting 1.5 on a full image changes nothing and causes no
    // rebuild.
    if (SetStruct(image->m_FillAmount, Clamp01(amount)))
        GraphicSetVerticesDirty(AsGraphic(image));
}

void ImageSetFillClockwise(ImageScript* image, bool value)
{
    if (SetStruct(image->m_FillClockwise, value))
        GraphicSetVerticesDirty(AsGraphic(image));
}

// Stores the number as given. ImageOnAfterDeserialize is where a range is enforced.
void ImageSetFillOrigin(ImageScript* image, int32_t origin)
{
    if (SetStruct(image->m_FillOrigin, origin))
        GraphicSetVerticesDirty(AsGraphic(image));
}

void ImagePopulateMesh(ImageScript* image, VertexHelperScript* vh)
{
    if (IsNullObject(ImageActiveSprite(image)))
    {
        // Without a sprite the base class builds the mesh. The parameter type is needed to pick
        // the right one among overloads with a single parameter.
        CallBase(ImageClass(), "OnPopulateMesh", image, {vh}, "VorlaEngine.UI.VertexHelper");
        return;
    }
    switch (image->m_Type)
    {
        case kImageSimple: GenerateSimpleSprite(image, vh, image->m_PreserveAspect); break;
        case kImageSliced: GenerateSlicedSprite(image, vh); break;
        case kImageTiled: GenerateTiledSprite(image, vh); break;
        case kImageFilled: GenerateFilledSprite(image, vh, image->m_PreserveAspect); break;
        default: break;
    }
}

// Decides whether a point inside the graphic counts as a hit, by the sprite's alpha there. The
// cheap answers come first, so a threshold of zero or less never reads the texture.
bool ImageIsRaycastLocationValid(ImageScript* image, Vector2Script screenPoint, ObjectScript* camera)
{
    const float threshold = image->m_AlphaHitTestMinimumThreshold;
    if (threshold <= 0.0f)
        return true;
    // No alpha exceeds 1, so such a threshold could not be met anywhere.
    if (threshold > 1.0f)
        return false;
    SpriteScript* sprite = ImageActiveSprite(image);
    if (IsNullObject(sprite))
        return true;
    RectTransformScript* transform = GraphicRectTransform(AsGraphic(image));
    Vector2Script local{};
    if (!RectTransformUtilityScreenPointToLocalPointInRectangle(transform, screenPoint, reinterpret_cast<CameraScript*>(camera), local))
        return false;
    const RectScript rect = GraphicGetPixelAdjustedRect(AsGraphic(image));
    const Vector2Script pivot = RectTransformPivot(transform);
    // The local point is relative to the pivot; this moves its origin to the rect's lower left
    // corner, as MapCoordinate expects. In a 200 wide rect with pivot 0.5, -40 becomes 60.
    local.x += pivot.x * rect.m_Width;
    local.y += pivot.y * rect.m_Height;
    local = MapCoordinate(image, local, rect);

    const RectScript spriteRect = SpriteTextureRect(sprite);
    const Vector2Script normalized{local.x / spriteRect.m_Width, local.y / spriteRect.m_Height};
    Texture2DScript* texture = SpriteTexture(sprite);
    // From the share of the sprite to a UV of the whole texture. A sprite area starting at 64 and
    // 32 wide, at a share of 0.5, gives 80; in a texture 256 wide that is 0.3125.
    const float u = Lerp(spriteRect.m_XMin, spriteRect.m_XMin + spriteRect.m_Width, normalized.x) / float(TextureWidth(&texture->base));
    const float v = Lerp(spriteRect.m_YMin, spriteRect.m_YMin + spriteRect.m_Height, normalized.y) / float(TextureHeight(&texture->base));
    ColorScript color{};
    DravikObject* exception = Texture2DGetPixelBilinearCatching(texture, u, v, color);
    if (exception == nullptr)
        return color.a >= threshold;
    // Only an engine exception is taken to mean that the texture cannot be read; anything else is
    // raised again for the caller.
    if (!IsEngineException(exception))
        dravik_raise_exception(exception);
    const std::string message = "Using alphaHitTestMinimumThreshold greater than 0 on Image whose sprite texture cannot be read. " +
                                ExceptionMessage(exception) + " Also make sure to disable sprite packing for this sprite.";
    DebugLogText(kScriptLogError, message.c_str(), reinterpret_cast<ObjectScript*>(image));
    // After logging, the point counts as a hit, so an image whose texture cannot be read still
    // receives input over its whole rect.
    return true;
}

float ImagePreferredWidth(ImageScript* image)
{
    SpriteScript* sprite = ImageActiveSprite(image);
    if (IsNullObject(sprite))
        return 0.0f;
    // Sliced and tiled images can stretch or repeat their middle, so they ask for the sprite's
    // minimum size only; the other types ask for its full width.
    if (image->m_Type == kImageSliced || image->m_Type == kImageTiled)
        return MinSize(sprite).x / ImagePixelsPerUnit(image);
    return SpriteRect(sprite).m_Width / ImagePixelsPerUnit(image);
}

// Must distinguish the same types as ImagePreferredWidth, or the two axes would ask for sizes of
// different kinds.
float ImagePreferredHeight(ImageScript* image)
{
    SpriteScript* sprite = ImageActiveSprite(image);
    if (IsNullObject(sprite))
        return 0.0f;
    if (image->m_Type == kImageSliced || image->m_Type == kImageTiled)
        return MinSize(sprite).y / ImagePixelsPerUnit(image);
    return SpriteRect(sprite).m_Height / ImagePixelsPerUnit(image);
}

void ImageOnAfterDeserialize(ImageScript* image)
{
    const int32_t origin = image->m_FillOrigin;
    const bool linear = image->m_FillMethod == kFillHorizontal || image->m_FillMethod == kFillVertical;
    // Linear fills have two origins and radial ones four. A loaded 3 stays with a radial method
    // but becomes 0 with a vertical one.
    if (origin < 0 || (linear && origin >= 2) || origin >= 4)
        image->m_FillOrigin = 0;
    // Written straight to the field, as is the origin above, so loading does not mark the graphic
    // dirty from here.
    image->m_FillAmount = Clamp01(image->m_FillAmount);
}

std::span<const DravikClassDefinition> GetImageScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
