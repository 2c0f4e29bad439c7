/*
 * Matches sprites with atlases through three stores keyed by tag: registered atlases, waiting
 * sprites and tags still to be asked of script. GetAtlas searches the first and, on a miss, has
 * AddRequestingSprite fill the other two. The per-frame hook later sends the tags to script, and
 * Register files an atlas and binds the sprites waiting under its tag. Atlases are held as
 * references and resolved at each use; GetAtlas only flags one that no longer resolves, and the
 * next Update drops it.
 */
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/SpookyV2.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
void SpriteAtlasManagerUpdate();

RuntimeStatic<SpriteAtlasManager> s_SpriteAtlasManager("SpriteAtlasManager", "Managers", kMemSpriteAtlas, 16,
                                                       kRuntimeStaticCreateOnInitialize, 0);

// The manager's constructor installs this hook and the class never takes it out, so a call with no
// manager has to do nothing.
void SpriteAtlasManagerUpdate()
{
    if (SpriteAtlasManager* manager = s_SpriteAtlasManager.GetPtr())
        manager->Update();
}
} // namespace

size_t SpriteRenderDataKeyHash::operator()(const SpriteRenderDataKey& key) const
{
    uint8_t bytes[24];
    // The fields are copied one by one into 16 + 8 = 24 bytes, so no padding of the pair can reach
    // the hash and equal keys hash equally.
    std::memcpy(bytes, key.first.data, 16);
    std::memcpy(bytes + 16, &key.second, 8);
    // Hash128 reads these as seeds before writing the result to them; they must start at fixed
    // values or a key's hash would change between calls.
    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(bytes, sizeof(bytes), &h1, &h2);
    return Hash128(h1, h2).PackToUInt32();
}

SpriteAtlas::SpriteAtlas(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Tag(label), m_RenderDataMap(kMemSpriteAtlas)
{
}

SpriteAtlas::~SpriteAtlas() = default;

// No listed class carries this identity; the atlas has no stored form here.
VORLA_IMPLEMENT_REGISTER_CLASS(SpriteAtlas, 214, "", kNoClassCallbacks)

const SpriteAtlasData* SpriteAtlas::GetRuntimeRenderData(const Sprite* sprite) const
{
    if (sprite == nullptr)
        return nullptr;
    // The result points into the atlas's own map: don't keep it past a change to the map or the
    // atlas's life.
    RenderDataMap::const_iterator it = m_RenderDataMap.find(sprite->GetRenderDataKey());
    return it == m_RenderDataMap.end() ? nullptr : &it->second;
}

SpriteAtlas* ResolveSpriteAtlas(PPtr<SpriteAtlas> atlas)
{
    Object* object = InstanceIDToObject(atlas.GetInstanceID());
    // The type must match exactly, which makes the cast below valid; an object of a derived class
    // would give null too.
    if (object == nullptr || object->GetTypeVirtualInternal() != TypeOf<SpriteAtlas>())
        return nullptr;
    return static_cast<SpriteAtlas*>(object);
}

SpriteAtlasManager::SpriteAtlasManager(MemLabelId label)
    : m_AtlasesByTag(label), m_WaitingSprites(label)
{
    // The hook is a plain function that reaches the manager through s_SpriteAtlasManager, so
    // another instance would get no per-frame step.
    gPlayerLoopCallbacks.EarlyUpdate.SpriteAtlasManagerUpdate = &SpriteAtlasManagerUpdate;
}

SpriteAtlas* SpriteAtlasManager::GetAtlas(PPtr<Sprite> spritePtr)
{
    Sprite* sprite = spritePtr;
    if (sprite == nullptr)
        return nullptr;
    dynamic_array<SpriteAtlas*> candidates(kMemTempAlloc);
    for (const core::string& tag : sprite->GetAtlasTags())
    {
        auto found = m_AtlasesByTag.find(tag);
        if (found == m_AtlasesByTag.end())
            continue;
        for (const PPtr<SpriteAtlas>& reference : found->second)
        {
            // A dead reference is only flagged, because erasing it here would change the set this
            // loop walks.
            if (SpriteAtlas* atlas = ResolveSpriteAtlas(reference))
                candidates.push_back(atlas);
            else
                m_CleanupNeeded = true;
        }
    }
    // Sorting puts repeats of one atlas side by side, as std::unique needs, and the smallest ID
    // first. IDs 40, 12, 40 become 12, 40: a warning, and 12 is returned. IDs 12, 12 become a
    // single 12, with no warning.
    std::sort(candidates.begin(), candidates.end(),
              [](const SpriteAtlas* a, const SpriteAtlas* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    if (candidates.empty())
    {
        AddRequestingSprite(spritePtr);
        return nullptr;
    }
    if (candidates.size() > 1)
    {
        // Two atlases that share the tag "ui" are listed as "ui,ui,": one tag per atlas, each
        // followed by a comma.
        core::string tags(kMemTempAlloc);
        for (const SpriteAtlas* atlas : candidates)
        {
            tags += atlas->GetTag();
            tags += ",";
        }
        WarningString(FormatOrdered("Sprite {0} matches more than one atlases ({1}). Default to first atlas.",
                                    sprite->GetName(), tags.c_str(), nullptr)
                          .c_str());
    }
    return candidates[0];
}

void SpriteAtlasManager::AddRequestingSprite(PPtr<Sprite> spritePtr)
{
    Sprite* sprite = spritePtr;
    if (sprite == nullptr || sprite->GetAtlasTags().empty())
        return;
    // The sprite waits under each of its tags separately. With tags "ui" and "hud", registering a
    // "ui" atlas removes only the "ui" entry, so a later "hud" atlas binds the sprite again.
    for (const core::string& tag : sprite->GetAtlasTags())
    {
        auto found = m_WaitingSprites.find(tag);
        if (found == m_WaitingSprites.end())
        {
            dynamic_array<PPtr<Sprite>> waiting(kMemSpriteAtlas);
            waiting.push_back(spritePtr);
            m_WaitingSprites.insert(tag, waiting);
            // A tag can still be listed from a request pass that stopped early. It isn't added
            // twice, but the flag below is set anyway, so it is asked for again.
            if (std::find(m_RequestedTags.begin(), m_RequestedTags.end(), tag) == m_RequestedTags.end())
                m_RequestedTags.push_unsorted(tag);
            m_RequestPending = true;
        }
        else
            found->second.push_back(spritePtr);
    }
}

void SpriteAtlasManager::Register(PPtr<SpriteAtlas> reference)
{
    SpriteAtlas* atlas = ResolveSpriteAtlas(reference);
    if (atlas == nullptr)
        return;
    const core::string& tag = atlas->GetTag();
    auto found = m_AtlasesByTag.find(tag);
    if (found == m_AtlasesByTag.end())
    {
        // The atlas is filed before any sprite is bound, so a GetAtlas call made during binding
        // already finds it.
        AtlasSet set;
        set.insert_one(reference);
        m_AtlasesByTag.insert(tag, set);
    }
    else
        found->second.insert_one(reference);

    auto waiting = m_WaitingSprites.find(tag);
    if (waiting == m_WaitingSprites.end())
        return;
    // Binding may queue new waiting sprites: work on a copy of the entry.
    dynamic_array<PPtr<Sprite>> sprites(waiting->second, kMemTempAlloc);
    // Erased before the loop, so that a sprite queued under this tag during binding starts a new
    // entry, and with it a new request, instead of being lost with the old one.
    m_WaitingSprites.erase(waiting);
    for (const PPtr<Sprite>& spritePtr : sprites)
        if (Sprite* sprite = spritePtr)
            sprite->BindAtlas(reference);
}

size_t SpriteAtlasManager::GetWaitingSpriteCount(const core::string& tag) const
{
    // Counts entries, not distinct live sprites: one queued twice counts twice, and one destroyed
    // while waiting still counts.
    auto found = m_WaitingSprites.find(tag);
    return found == m_WaitingSprites.end() ? 0 : found->second.size();
}

void SpriteAtlasManager::Update()
{
    // Set by GetAtlas alone, so frames without a dead reference skip the walk over all tags.
    if (m_CleanupNeeded)
    {
        CleanupInvalidAtlases();
        m_CleanupNeeded = false;
    }
    if (m_RequestPending)
        RequestAtlasViaScript();
}

void SpriteAtlasManager::CleanupInvalidAtlases()
{
    // Emptied tags are copied and erased after the walk, since erasing from the map would disturb
    // the iteration over it.
    dynamic_array<core::string> emptied(kMemTempAlloc);
    for (auto& entry : m_AtlasesByTag)
    {
        AtlasSet& set = entry.second;
        for (auto it = set.begin(); it != set.end();)
            it = ResolveSpriteAtlas(*it) == nullptr ? set.erase(it) : it + 1;
        if (set.empty())
            emptied.push_back(entry.first);
    }
    for (const core::string& tag : emptied)
        m_AtlasesByTag.erase(tag);
}

void SpriteAtlasManager::RequestAtlasViaScript()
{
    if (m_RequestedTags.empty())
        return;
    // Tags were appended in order of arrival; sorting restores the container's order, and script
    // is asked in that order.
    m_RequestedTags.sort_clear_duplicates();
    const CoreScriptingClasses* classes = PeekCoreScriptingClasses();
    const ScriptingMethodPtr requestAtlas = classes != nullptr ? classes->requestAtlas : nullptr;
    bool all = true;
    for (const core::string& tag : m_RequestedTags)
    {
        // Stays false when the script method isn't available, so the first tag then takes the
        // warning path and the list is kept.
        bool answered = false;
        ScriptingExceptionPtr exception = nullptr;
        if (requestAtlas != nullptr)
        {
            ScriptingInvocation invocation(requestAtlas);
            invocation.AddString(tag.c_str());
            // The exception is logged below with the manager's own line, so the invocation must
            // not log it as well.
            invocation.logException = false;
            answered = invocation.Invoke<bool>(&exception);
        }
        if (exception != nullptr)
        {
            // One entry: the exception, under the manager's own line.
            Scripting::LogException(exception, 0,
                                    "Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.\n");
            all = answered;
            break;
        }
        if (!answered)
        {
            WarningString(FormatOrdered("SpriteAtlasManager.atlasRequested wasn't listened to while {0} requested.",
                                        tag.c_str(), nullptr)
                              .c_str());
            all = false;
            break;
        }
    }
    // An unanswered tag keeps the whole list. With A, B, C and no answer for B, C isn't asked, all
    // three stay, and the next pass starts again at A.
    if (all)
        m_RequestedTags.clear();
    // Dropped even after a failed pass, so the warning doesn't repeat every frame; the next pass
    // waits until a sprite opens a new waiting entry.
    m_RequestPending = false;
}

SpriteAtlasManager& GetSpriteAtlasManager()
{
    // The manager must exist here; callers that may run without one use GetSpriteAtlasManagerPtr
    // and check for null.
    return *s_SpriteAtlasManager;
}

SpriteAtlasManager* GetSpriteAtlasManagerPtr()
{
    return s_SpriteAtlasManager.GetPtr();
}
