#pragma once
// Names the mesh of a game object and pushes it into the game object's mesh
// renderer. Main thread only.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"

class Mesh;
struct MessageData;

class MeshFilter : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(MeshFilter, Vorla::Component)
    VORLA_DECLARE_SERIALIZE_OBJECT(MeshFilter)
public:
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void WillDestroyComponent() override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetInstantiatedMesh(Mesh* mesh);
    void AssignMeshToRenderer();

private:
    static void OnDidAddComponent(void* receiver, int messageID, MessageData& data);

    PPtr<Mesh> m_Mesh;
};

void RegisterClass_MeshFilter();
