/*
 * Holds empty bodies only; the base class receives label and mode.
 */
#include "Runtime/Dynamics/MeshCollider.h"

MeshCollider::MeshCollider(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

MeshCollider::~MeshCollider()
{
}
