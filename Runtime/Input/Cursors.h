#pragma once
// The default and current cursor that the player settings name at start-up.
// Main thread.

#include "Runtime/Math/Vector2.h"

#include <cstdint>

class Object;

namespace Cursors
{
struct VorlaCursor
{
    int32_t kind = 0;
    int32_t textureInstanceID = 0;
    Vector2f hotspot = Vector2f(0.0f, 0.0f);
};

struct CursorManager
{
    VorlaCursor defaultCursor;
    VorlaCursor currentCursor;
    bool changed = false;
};

// Makes the record on first call; with a texture (a Texture2D, or null),
// both cursors become it and the changed flag is set.
void InitializeCursors(const Object* defaultCursorTexture, const Vector2f& hotspot);
// Frees the manager; the next InitializeCursors makes a new one.
void CleanupCursors();
// Null until the first InitializeCursors.
const CursorManager* GetCursorManager();
} // namespace Cursors
