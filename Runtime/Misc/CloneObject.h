#pragma once
// Cloning engine objects: each object of the copied set (the island) is
// written into memory and read back into a fresh object of its type, then
// every reference that points into the island is redirected to the copy.
// Transform hierarchies are copied as a block and game objects copy their
// properties directly. Main thread.

#include "Runtime/Containers/vector_map.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Object;
class Transform;

// Source instance ID to clone instance ID; sorted once the island is produced.
typedef vector_map<int32_t, int32_t> TempRemapTable;

// Clones, names the clone "<name>(Clone)" and awakes the clones.
Object* CloneObject(Object& source);
// Clones below a parent (or as a new root) and places the clone; the caller
// awakes the clones with AwakeAndActivateClonedObjects. Null stays null.
Object* InstantiateObject(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation,
                          TempRemapTable& remappedPtrs);

Object* CloneObjectImpl(Object* source, Transform* parent, TempRemapTable& remappedPtrs);
// A game object, or a component on one, clones the whole hierarchy below
// that game object; anything else clones alone.
void CollectAndProduceClonedIsland(Object& source, Transform* parent, TempRemapTable& remappedPtrs);
// Clears the clones' hide flags and awakes them (mode 4); a transform result
// becomes the transform its game object holds afterwards.
void AwakeAndActivateClonedObjects(Object** inOutObject, const TempRemapTable& remappedPtrs);
// A fresh object of the source's exact type (no fields copied).
Object* ProduceClone(Object& source);

// Copies what the scripting layer keeps for a script object (class and
// script data) onto its fresh clone; installed by the scripting layer.
// Until then nothing beyond the stored fields is copied.
void SetCloneScriptingDataFunction(void (*copy)(Object& source, Object& clone));
