#pragma once
// A sprite cuts a rectangle out of a texture and turns it into flat geometry
// in world units around a pivot: a quad, or a tight mesh traced from the
// texture's alpha. It keeps its render data, an optional physics outline and
// an optional atlas binding. Main thread only.

#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/String.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/VorlaGUID.h"

#include <utility>
#include <vector>

class SpriteAtlas;
class Texture2D;

enum SpriteMeshType
{
    kSpriteMeshTypeFullRect = 0,
    kSpriteMeshTypeTight = 1,
};

// Every mode selects the same render data.
enum SpriteRenderDataMode
{
    kSRDefault = 0,
};

// A consumer of a sprite's geometry; the sprite calls, never owns, it.
class SpriteUserInterface
{
public:
    virtual ~SpriteUserInterface() {}
    virtual void OnSpriteDestroyed() = 0;
    virtual void OnSpriteRenderDataChanged() = 0;
};
typedef ListNode<SpriteUserInterface> SpriteUser;

typedef std::pair<VorlaGUID, int64_t> SpriteRenderDataKey;
typedef std::vector<dynamic_array<Vector2f>> SpriteOutlines;

class Sprite : public NamedObject
{
    VORLA_DECLARE_OBJECT(Sprite, NamedObject)
    VORLA_DECLARE_SERIALIZE_OBJECT(Sprite)
public:
    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Makes the sprite from scratch; the texture must not be null.
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit,
                    uint32_t extrude, SpriteMeshType meshType, const Vector4f& border, float detail, bool polygon,
                    const SpriteOutlines* customOutline, const SpriteOutlines* physicsShape,
                    bool generateFallbackPhysicsShape);
    // Closed outlines in world units relative to the pivot; extrude < 0 is m_Extrude.
    void GenerateOutline(float detail, uint8_t alphaTolerance, bool holeDetection, SpriteOutlines& outlines,
                         int extrude);

    AABB GetBounds(const Vector2f& offset = Vector2f(0, 0), bool flipX = false, bool flipY = false) const;
    Vector4f GetPadding(SpriteRenderDataMode = kSRDefault) const;
    const SpriteRenderData& GetRenderData(SpriteRenderDataMode = kSRDefault) const { return m_RD; }
    SpriteRenderData& GetRenderData(SpriteRenderDataMode = kSRDefault) { return m_RD; }
    // (min u, min v, max u, max v); (0, 0, 1, 1) without a texture.
    Vector4f GetOuterUVs(SpriteRenderDataMode = kSRDefault) const;
    Vector4f GetInnerUVs(SpriteRenderDataMode = kSRDefault) const;
    SpriteRenderDataKey GetRenderDataKey() const { return m_RenderDataKey; }

    void BindAtlas(PPtr<SpriteAtlas> atlas);
    void LoadAtlasRenderData(bool queryManager);
    void Reload() { m_RD.SetChanged(); }

    void AddUser(SpriteUser& user) { m_Users.push_back(user); }

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }
    const SpriteOutlines& GetPhysicsShape() const { return m_PhysicsShape; }
    dynamic_array<core::string>& GetAtlasTags() { return m_AtlasTags; }
    void SetRenderDataKey(const SpriteRenderDataKey& key) { m_RenderDataKey = key; }
    PPtr<SpriteAtlas> GetSpriteAtlas() const { return m_SpriteAtlas; }
    uint32_t GetSpriteID() const { return m_SpriteID; }

private:
    // The bound atlas when the reference names one.
    SpriteAtlas* ResolveAtlas() const;

    Rectf m_Rect;
    Vector2f m_Offset{0, 0};
    Vector4f m_Border{0, 0, 0, 0};
    Vector2f m_Pivot{0, 0};
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    List<SpriteUser> m_Users;
    SpriteRenderDataKey m_RenderDataKey{VorlaGUID(), 0};
    dynamic_array<core::string> m_AtlasTags;
    PPtr<SpriteAtlas> m_SpriteAtlas;
    SpriteOutlines m_PhysicsShape;
    uint32_t m_SpriteID = 0;
};

void RegisterClass_Sprite();
// Reload on every live sprite, by instance ID (texture reloading calls it).
void ReloadAllSprites();
