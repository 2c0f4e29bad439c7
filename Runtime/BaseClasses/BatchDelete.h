#pragma once
// Destroying objects at once, with the rules that protect running systems,
// and the batch deletion behind it: the first half of each object's
// destruction runs on the main thread, the destructors and memory release on
// the "BatchDeleteObjects" thread, fed through a 1 MiB stream in batches of
// at most 256 objects. Main thread unless noted.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/String.h"

class GameObject;
namespace Vorla
{
class Component;
}

enum { kMaxBatchDeleteObjects = 256 };

struct BatchDelete
{
    uint32_t reservedObjectCount = 0;
    uint32_t objectCount = 0;
    Object** objects = nullptr;
};

void InitializeBatchDelete();
// Writes the end marker and waits for the worker.
void CleanupBatchDelete();
bool IsBatchDeleteInitialized();

void CreateBatchDelete(BatchDelete& batch, uint32_t objectCount);
void CommitBatchDelete(BatchDelete& batch);
// Unknown IDs leave empty slots.
void BatchDeleteObjectInternal(const int32_t* instanceIDs, int count);
void AddToBatchDeleteAndMakeUnpersistent(Object* object, BatchDelete& batch);

// False, with an error, for an object whose hide flags refuse destruction.
bool CheckAllowDestruction(Object* object);
// Whether the component may be removed from its game object; the reason
// otherwise (empty on success).
bool CanReplaceComponent(Vorla::Component& component, const Vorla::Type* type, core::string& error);
void DestroyObjectHighLevel(Object* object, bool skipDependencyCheck = false);
void DestroyGameObjectHierarchy(GameObject& root);
// Whether a script component's destruction has already begun; the scripting
// layer installs it. Null: never, so no component is refused for it.
void SetScriptDestructionBegunQuery(bool (*query)(const Vorla::Component& component));

// For tests: called on the worker for each object before its destructor.
void SetBatchDeleteWorkerObserver(void (*observer)(Object* object));
