/*
 * Resolves slash-separated name paths to transforms, either from the game object manager's lists
 * or from a given transform. The two public functions call each other: a global search matches the
 * first name and hands the rest to the relative search, which goes back to the global one when its
 * path begins with a slash. One nesting counter covers both.
 */
#include "Runtime/Transform/TransformPath.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>

namespace
{
// Nesting of relative searches; deeper than this gives null.
const int kMaxPathNesting = 2000;
int reclimit = 0;

struct NestingGuard
{
    NestingGuard() { ++reclimit; }
    ~NestingGuard() { --reclimit; }
};

Transform* TryGameObject(GameObject& go, const char* path, bool anchored)
{
    const char* name = go.GetName();
    const size_t nameLength = std::strlen(name);
    if (std::strncmp(path, name, nameLength) != 0)
        return nullptr;
    // For the object "A" and the path "A/B" the rest is "B", looked up among the children of A.
    const char* rest = path + nameLength;
    if (*rest == '/')
        ++rest;
    Transform* t = go.QueryComponent<Transform>();
    if (t == nullptr || (anchored && t->GetParent() != nullptr))
        return nullptr;
    if (*rest == '\0' && go.IsActive())
        return t;
    return FindRelativeTransformWithPath(*t, rest, true);
}

Transform* SearchList(const GameObjectList& list, const char* path, bool anchored)
{
    for (const GameObjectListNode* n = list.First(); n != list.End(); n = n->next)
    {
        if (Transform* found = TryGameObject(*n->owner, path, anchored))
            return found;
    }
    return nullptr;
}
} // namespace

Transform* FindActiveTransformWithPath(const char* path)
{
    const bool anchored = path[0] == '/';
    if (anchored)
        ++path;
    if (*path == '\0')
        return nullptr;
    GameObjectManager* manager = GetGameObjectManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // A match among the tagged nodes wins over one among the active nodes.
    if (Transform* found = SearchList(manager->taggedNodes, path, anchored))
        return found;
    return SearchList(manager->activeNodes, path, anchored);
}

Transform* FindRelativeTransformWithPath(Transform& transform, const char* path, bool onlyActive)
{
    // The guard counts this call before the test and uncounts it on every return, so 2000 nested
    // calls may run and the next gives null.
    NestingGuard guard;
    if (reclimit > kMaxPathNesting)
        return nullptr;
    if (*path == '\0')
        return &transform;
    if (std::strcmp(path, "..") == 0)
        return transform.GetParent();
    if (std::strncmp(path, "../", 3) == 0)
    {
        Transform* parent = transform.GetParent();
        return parent != nullptr ? FindRelativeTransformWithPath(*parent, path + 3, false) : nullptr;
    }
    // An empty name inside a path also ends up here: "a//b" leaves "/b" after a, which is searched
    // from the roots.
    if (*path == '/')
        return FindActiveTransformWithPath(path);

    const char* slash = std::strchr(path, '/');
    const size_t length = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        GameObject* go = child.GetGameObjectPtr();
        if (onlyActive && (go == nullptr || !go->IsActive()))
            continue;
        const char* name = child.GetName();
        // Comparing lengths first keeps "Arm" from matching "Arm2" and keeps memcmp within both
        // strings.
        if (std::strlen(name) != length || std::memcmp(name, path, length) != 0)
            continue;
        if (slash == nullptr)
            return &child;
        // If this child lacks the rest of the path, the loop goes on to siblings of the same name.
        // Below this level inactive children match too.
        if (Transform* found = FindRelativeTransformWithPath(child, slash + 1, false))
            return found;
    }
    return nullptr;
}
