/*
 * Builds a sprite's geometry from a texture rectangle and keeps it in step with an atlas and with
 * the sprite's users. Initialize stores the fields in pixels, has m_RD generate a tight mesh or a
 * quad, and may trace a physics outline through GenerateOutline. The padding and UV getters read
 * m_RD, so once LoadAtlasRenderData has put the atlas's texture and rectangles there, the same
 * getters answer for the atlas. AwakeFromLoad looks up the atlas and hands out the ID;
 * MainThreadCleanup tells the users first, then lets go of the render data and the ID.
 */
#include "Runtime/Graphics/Sprite.h"

#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/SpriteMeshGenerator.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializeTraitsUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/UniqueIDGenerator.h"

namespace
{
RuntimeStatic<UniqueIDGenerator> s_SpriteIDGenerator("SpriteIDGenerator", "Sprite", kMemResource, 16,
                                                     kRuntimeStaticCreateOnFirstAccess, 0);

// A tight mesh needs the pixels in memory.
bool KeepsPixels(const Texture2D* texture)
{
    return texture != nullptr && texture->GetTextureData() != nullptr && texture->GetTextureData()->GetData() != nullptr;
}
} // namespace

Sprite::Sprite(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_AtlasTags(label)
{
}

Sprite::~Sprite()
{
    // The users are forgotten without being called.
    while (!m_Users.empty())
        m_Users.front()->RemoveFromList();
}

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit,
                        uint32_t extrude, SpriteMeshType meshType, const Vector4f& border, float detail, bool polygon,
                        const SpriteOutlines* customOutline, const SpriteOutlines* physicsShape,
                        bool generateFallbackPhysicsShape)
{
    const bool hasOutline = customOutline != nullptr && !customOutline->empty();
    // A rectangle under 32 pixels on either side gets a quad even when a tight mesh is asked for,
    // unless a custom outline is given.
    const bool tightWanted = meshType == kSpriteMeshTypeTight && (hasOutline || (rect.width >= 32 && rect.height >= 32));
    const bool tightPossible = KeepsPixels(texture);

    m_Rect = rect;
    m_Pivot = pivot;
    // The pivot's distance from the rectangle's centre, in pixels: 100 wide with pivot.x 0 gives
    // -50, with pivot.x 0.5 gives 0.
    m_Offset = Vector2f((rect.x + rect.width * pivot.x) - (rect.x + rect.width * 0.5f),
                        (rect.y + rect.height * pivot.y) - (rect.y + rect.height * 0.5f));
    if (pixelsPerUnit > 0)
        m_PixelsToUnits = pixelsPerUnit;
    m_Extrude = extrude;
    m_Border = border;
    m_IsPolygon = polygon;
    m_RD.texture = texture;

    if (polygon || (tightWanted && tightPossible))
    {
        Rectf result;
        m_RD.GenerateFullMesh(m_Rect, m_Offset, pixelsPerUnit, detail, extrude, &result, polygon, customOutline);
        // The generator reports its bounds relative to the rectangle's corner, so the corner is
        // added back to get texture coordinates.
        m_RD.textureRect = Rectf(result.x + m_Rect.x, result.y + m_Rect.y, result.width, result.height);
        m_RD.settingsRaw |= SpriteRenderData::kTightMesh;
    }
    else
    {
        m_RD.GenerateQuadMesh(m_Rect, m_Offset, pixelsPerUnit);
        m_RD.textureRect = m_Rect;
        // On this branch the tight flag follows the low bit of the requested mesh type, not the
        // geometry: a tight request that fell back to a quad still carries it.
        m_RD.settingsRaw = (m_RD.settingsRaw & ~uint32_t(SpriteRenderData::kTightMesh)) |
                           ((uint32_t(meshType) & 1u) ? uint32_t(SpriteRenderData::kTightMesh) : 0u);
    }
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);

    // Given points are pixels from the rectangle's centre and are stored in world units from the
    // pivot. With m_Offset.x -50 and 100 pixels per unit, x = 50 becomes 1. The early return keeps
    // the traced fallback from replacing them.
    if (physicsShape != nullptr && !physicsShape->empty() && m_PixelsToUnits > 0)
    {
        m_PhysicsShape = *physicsShape;
        for (dynamic_array<Vector2f>& outline : m_PhysicsShape)
            for (Vector2f& p : outline)
                p = Vector2f((p.x - m_Offset.x) / m_PixelsToUnits, (p.y - m_Offset.y) / m_PixelsToUnits);
        return;
    }
    if (generateFallbackPhysicsShape)
    {
        // The list must be empty before tracing: GenerateSpriteOutline takes a filled list as its
        // input outlines and then traces nothing.
        m_PhysicsShape.clear();
        if (tightPossible || polygon)
            GenerateOutline(0.25f, 200, true, m_PhysicsShape, 0);
    }
}

void Sprite::GenerateOutline(float detail, uint8_t alphaTolerance, bool holeDetection, SpriteOutlines& outlines,
                             int extrude)
{
    if (m_IsPolygon)
    {
        // A polygon sprite's outline comes from the edges of its own mesh, whose positions are in
        // world units already, so this branch does no scaling. The acquired data has to be
        // released on the way out.
        SharedMeshData* mesh = m_RD.AcquireReadOnlyData();
        outlines.resize(1);
        StrideIterator<Vector3f> positions = mesh->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelPosition);
        // A 32-bit buffer is never written for sprites; its first indices would be misread.
        if (mesh->m_IndexFormat == kIndexFormatUInt16 && !positions.IsNull())
            GenerateOutlineFromMeshData(reinterpret_cast<const uint16_t*>(mesh->m_IndexBuffer.data()),
                                        mesh->GetTotalIndexCount(), positions, outlines[0]);
        else
            outlines[0].clear();
        mesh->Release();
        return;
    }
    const unsigned used = extrude < 0 ? m_Extrude : unsigned(extrude);
    GenerateSpriteOutline(m_RD.texture, m_PixelsToUnits, m_Rect, m_Offset, detail, alphaTolerance, holeDetection, used,
                          1, true, &outlines, nullptr, nullptr, nullptr);
    // Traced outlines come back in pixels around the pivot; this brings them to world units.
    const float scale = 1.0f / m_PixelsToUnits;
    for (dynamic_array<Vector2f>& outline : outlines)
        for (Vector2f& p : outline)
            p = Vector2f(p.x * scale, p.y * scale);
}

// The box is the full rectangle, not the trimmed one. A flip mirrors around the origin after the
// offset is added: a sprite 1 unit wide with its pivot at the left edge spans 0 to 1, and -1 to 0
// with flipX.
AABB Sprite::GetBounds(const Vector2f& offset, bool flipX, bool flipY) const
{
    const float w = m_Rect.width / m_PixelsToUnits, h = m_Rect.height / m_PixelsToUnits;
    const float ox = m_Offset.x / m_PixelsToUnits, oy = m_Offset.y / m_PixelsToUnits;
    float minX = -0.5f * w - ox + offset.x, maxX = 0.5f * w - ox + offset.x;
    float minY = -0.5f * h - oy + offset.y, maxY = 0.5f * h - oy + offset.y;
    if (flipX)
    {
        const float m = minX;
        minX = -maxX;
        maxX = -m;
    }
    if (flipY)
    {
        const float m = minY;
        minY = -maxY;
        maxY = -m;
    }
    return AABB(Vector3f((minX + maxX) / 2, (minY + maxY) / 2, 0), Vector3f((maxX - minX) / 2, (maxY - minY) / 2, 0.1f));
}

// Left, bottom, right and top pixels of the rectangle that textureRect leaves out. A 100 wide
// rectangle with an 80 wide textureRect at offset 10 gives 10 on the left and 10 on the right.
Vector4f Sprite::GetPadding(SpriteRenderDataMode) const
{
    const Rectf& r = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + r.width), m_Rect.height - (o.y + r.height));
}

Vector4f Sprite::GetOuterUVs(SpriteRenderDataMode) const
{
    Texture2D* texture = m_RD.texture;
    if (texture == nullptr)
        return Vector4f(0, 0, 1, 1);
    const Vector2f texel = texture->GetNpotTexelSize();
    const float d = m_RD.downscaleMultiplier, tx = d * texel.x, ty = d * texel.y;
    const Rectf& r = m_RD.textureRect;
    return Vector4f(tx * r.x, ty * r.y, tx * (r.x + r.width), ty * (r.y + r.height));
}

// The border is measured from the full rectangle, but textureRect may be trimmed, so the padding
// comes off first: a left border of 12 with 10 pixels of padding ends 2 pixels inside textureRect.
Vector4f Sprite::GetInnerUVs(SpriteRenderDataMode mode) const
{
    Texture2D* texture = m_RD.texture;
    if (texture == nullptr)
        return Vector4f(0, 0, 1, 1);
    const Vector2f texel = texture->GetNpotTexelSize();
    const float d = m_RD.downscaleMultiplier, tx = d * texel.x, ty = d * texel.y;
    const Rectf& r = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    const Vector4f& b = m_Border;
    const Vector4f q = GetPadding(mode);
    return Vector4f(tx * (r.x + b.x - o.x), ty * (r.y + b.y - o.y), tx * (r.x + r.width - (b.z - q.z)),
                    ty * (r.y + r.height - (b.w - q.w)));
}

SpriteAtlas* Sprite::ResolveAtlas() const
{
    return ResolveSpriteAtlas(m_SpriteAtlas);
}

void Sprite::LoadAtlasRenderData(bool queryManager)
{
    // The manager is asked only when no atlas resolves and the sprite has tags. The atlas is
    // resolved again below because this step may have set m_SpriteAtlas. With no atlas, or no
    // entry for this sprite in it, m_RD keeps what it has.
    if (queryManager && ResolveAtlas() == nullptr && !m_AtlasTags.empty())
        if (SpriteAtlasManager* manager = GetSpriteAtlasManagerPtr())
            if (SpriteAtlas* atlas = manager->GetAtlas(this))
                m_SpriteAtlas = atlas;
    SpriteAtlas* atlas = ResolveAtlas();
    if (atlas == nullptr)
        return;
    const SpriteAtlasData* data = atlas->GetRuntimeRenderData(this);
    if (data == nullptr)
        return;
    m_RD.texture = data->texture;
    m_RD.alphaTexture = data->alphaTexture;
    m_RD.textureRect = data->textureRect;
    m_RD.textureRectOffset = data->textureRectOffset;
    m_RD.atlasRectOffset = data->atlasRectOffset;
    m_RD.settingsRaw = data->settingsRaw;
    m_RD.uvTransform = data->uvTransform;
    m_RD.downscaleMultiplier = data->downscaleMultiplier;
    m_RD.SetChanged();
}

void Sprite::BindAtlas(PPtr<SpriteAtlas> atlas)
{
    m_SpriteAtlas = atlas;
    LoadAtlasRenderData(true);
    // Users are told even when the atlas had nothing for this sprite, and only after m_RD is up to
    // date, so they can read it in the callback.
    for (SpriteUser& user : m_Users)
        user->OnSpriteRenderDataChanged();
}

void Sprite::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((int(mode) & 4) == 0)
        LoadAtlasRenderData(true);
    // Zero means no ID yet, so waking a second time keeps the first one.
    if (m_SpriteID == 0)
        m_SpriteID = s_SpriteIDGenerator->CreatePureIndex();
}

void Sprite::MainThreadCleanup()
{
    // The callbacks run while the render data still exists. Clearing the list afterwards leaves
    // the destructor no users to unlink.
    for (SpriteUser& user : m_Users)
        user->OnSpriteDestroyed();
    m_Users.clear();
    m_RD.MainThreadCleanup();
    if (m_SpriteID != 0)
    {
        if (UniqueIDGenerator* generator = s_SpriteIDGenerator.GetPtr())
            generator->DestroyPureIndex(m_SpriteID);
        // Zeroed so that a second cleanup can't give the same ID back twice.
        m_SpriteID = 0;
    }
    Super::MainThreadCleanup();
}

// The order, names and alignment of these calls are the stored layout. The users and m_SpriteID
// are not stored; AwakeFromLoad hands out the ID afresh.
template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon", kAlignAfterField);
    transfer.Transfer(m_RenderDataKey, "m_RenderDataKey");
    transfer.Transfer(m_AtlasTags, "m_AtlasTags", kAlignAfterField);
    transfer.Transfer(m_SpriteAtlas, "m_SpriteAtlas", kAlignAfterField);
    transfer.Transfer(m_RD, "m_RD", kAlignAfterField);
    transfer.Transfer(m_PhysicsShape, "m_PhysicsShape", kAlignAfterField);
    if constexpr (TransferFunction::IsReading())
        if (transfer.GetFlags() == kIgnoreOwnershipFields)
            m_RD.SetChanged();
}

void ReloadAllSprites()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Sprite>(), sprites, true);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->Reload();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Sprite)
VORLA_IMPLEMENT_REGISTER_CLASS(Sprite, 213, "", kNoClassCallbacks)
