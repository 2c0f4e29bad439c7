#pragma once
// A diagnostic a collider queues for the physics manager, which logs and
// unlinks every queued record at the start of the next simulation step. The
// record lives inside its collider; it is in the manager's list at most once.
// Main thread only.

#include "Runtime/Utilities/LinkedList.h"

class Object;

struct PendingColliderDiagnostic
{
    PendingColliderDiagnostic() : node(this) {}

    bool IsQueued() const { return node.IsInList(); }
    // Does nothing when the record is not queued.
    void Unlink() { node.RemoveFromList(); }

    ListNode<PendingColliderDiagnostic> node;
    const char* message = nullptr;
    Object* object = nullptr;
    // True: logged as a warning; false: as an error.
    bool warning = true;
};

typedef List<ListNode<PendingColliderDiagnostic>> PendingColliderDiagnosticList;
