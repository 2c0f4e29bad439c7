#pragma once
// Sprite atlases at run time: an atlas holds, by render-data key, the packed
// render data of the sprites it contains; the manager keeps the registered
// atlases by tag, hands loading sprites their atlas, and asks script code
// (SpriteAtlasManager.RequestAtlas) once per tag for atlases nobody
// registered yet. Main thread only.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Containers/sorted_vector.h"
#include "Runtime/Containers/vector_set.h"
#include "Runtime/Core/String.h"
#include "Runtime/Graphics/Sprite.h"

class Texture2D;

// One sprite's packed render data; copied into its SpriteRenderData.
struct SpriteAtlasData
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect;
    Vector2f textureRectOffset{0, 0};
    Vector2f atlasRectOffset{0, 0};
    Vector4f uvTransform{1, 0, 1, 0};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;
};

struct SpriteRenderDataKeyHash
{
    size_t operator()(const SpriteRenderDataKey& key) const;
};

// Only what the manager needs of an atlas: its tag and its render-data map.
// The asset itself (its stored form) is not part of this system.
class SpriteAtlas : public NamedObject
{
    VORLA_DECLARE_OBJECT(SpriteAtlas, NamedObject)
public:
    typedef core::hash_map<SpriteRenderDataKey, SpriteAtlasData, SpriteRenderDataKeyHash> RenderDataMap;

    // The data under the sprite's key, or null.
    const SpriteAtlasData* GetRuntimeRenderData(const Sprite* sprite) const;

    const core::string& GetTag() const { return m_Tag; }
    void SetTag(const char* tag) { m_Tag = tag; }
    RenderDataMap& GetRenderDataMap() { return m_RenderDataMap; }

private:
    core::string m_Tag;
    RenderDataMap m_RenderDataMap;
};

void RegisterClass_SpriteAtlas();

// The atlas the reference names, or null (also when it names another class).
SpriteAtlas* ResolveSpriteAtlas(PPtr<SpriteAtlas> atlas);

class SpriteAtlasManager
{
public:
    explicit SpriteAtlasManager(MemLabelId label);

    // The atlas for the sprite's tags (the smallest instance ID when several
    // match, with a warning), or null: the sprite then waits for its tags.
    SpriteAtlas* GetAtlas(PPtr<Sprite> sprite);
    // Adds the atlas under its tag and binds the sprites waiting for it.
    void Register(PPtr<SpriteAtlas> atlas);
    void AddRequestingSprite(PPtr<Sprite> sprite);
    // The EarlyUpdate step: drops atlases that went away, requests pending tags.
    void Update();
    void CleanupInvalidAtlases();
    void RequestAtlasViaScript();

    size_t GetWaitingSpriteCount(const core::string& tag) const;
    const sorted_vector<core::string>& GetRequestedTags() const { return m_RequestedTags; }
    bool IsRequestPending() const { return m_RequestPending; }

private:
    struct InstanceIDLess
    {
        bool operator()(const PPtr<SpriteAtlas>& a, const PPtr<SpriteAtlas>& b) const
        {
            return a.GetInstanceID() < b.GetInstanceID();
        }
    };
    typedef vector_set<PPtr<SpriteAtlas>, InstanceIDLess> AtlasSet;

    core::hash_map<core::string, AtlasSet> m_AtlasesByTag;
    core::hash_map<core::string, dynamic_array<PPtr<Sprite>>> m_WaitingSprites;
    sorted_vector<core::string> m_RequestedTags;
    bool m_RequestPending = false;
    bool m_CleanupNeeded = false;
};

SpriteAtlasManager& GetSpriteAtlasManager();
SpriteAtlasManager* GetSpriteAtlasManagerPtr();
