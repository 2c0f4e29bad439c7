/*
 * Keeps one cursor record, made on demand, that the start-up texture fills in.
 */
#include "Runtime/Input/Cursors.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"

namespace Cursors
{
namespace
{
// Made on first use and kept until the player cleans up.
CursorManager* s_CursorManager = nullptr;
}

void InitializeCursors(const Object* defaultCursorTexture, const Vector2f& hotspot)
{
    if (s_CursorManager == nullptr)
        s_CursorManager = VORLA_NEW(CursorManager, kMemInput)();
    // Without a texture the record still exists, and its cursors and changed flag stay as they
    // were.
    if (defaultCursorTexture == nullptr)
        return;
    VorlaCursor cursor;
    // Holds the texture by instance ID, not by pointer; kind keeps its default of 0.
    cursor.textureInstanceID = defaultCursorTexture->GetInstanceID();
    cursor.hotspot = hotspot;
    s_CursorManager->defaultCursor = cursor;
    s_CursorManager->currentCursor = cursor;
    s_CursorManager->changed = true;
}

void CleanupCursors()
{
    VORLA_DELETE(s_CursorManager, kMemInput);
}

const CursorManager* GetCursorManager()
{
    return s_CursorManager;
}
} // namespace Cursors
