#pragma once
// Finding scene objects by a path of game-object names separated by "/":
// "/A/B" starts at a root named A, "A/B" at any active object whose name is a
// prefix of the path, ".." stands for the parent. Main thread only.

class Transform;

// Among the active game objects, tagged ones first; null when none matches.
Transform* FindActiveTransformWithPath(const char* path);
// Relative to a transform. onlyActive filters the first level below it only.
Transform* FindRelativeTransformWithPath(Transform& transform, const char* path, bool onlyActive);
