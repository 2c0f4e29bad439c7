/*
 * Keeps the mesh named by a filter and the one held by the mesh renderer of the same game object
 * in step. Loading, an added component and SetSharedMesh all push m_Mesh into the renderer, and
 * destruction clears it there. Each path updates the renderer first and sends kMeshFilterChanged
 * after, so receivers find the renderer up to date. Without a game object a set only stores the
 * reference.
 */
#include "Runtime/Graphics/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions.h"

MeshFilter::MeshFilter(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

MeshFilter::~MeshFilter()
{
}

void MeshFilter::InitializeClass()
{
    // Data that still names the field m_LodMesh is read into m_Mesh.
    SafeBinaryRead::RegisterAllowNameConversion(MeshFilter::GetClassNameStatic(), "m_LodMesh", "m_Mesh");
    MessageHandler::Get().RegisterMessageCallback(TypeOf<MeshFilter>(), kDidAddComponent, &MeshFilter::OnDidAddComponent,
                                                  TypeOf<Vorla::Component>());
}

void MeshFilter::OnDidAddComponent(void* receiver, int, MessageData&)
{
    // Ignores the message's data and pushes the mesh again whichever component was added.
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

namespace
{
void SendMeshFilterChanged(GameObject& go)
{
    MessageData data;
    go.SendMessageAny(kMeshFilterChanged, data);
}
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    // Set without comparing, unlike AssignMeshToRenderer, which skips a renderer that already
    // names this mesh.
    if (MeshRenderer* renderer = go->QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(m_Mesh);
    SendMeshFilterChanged(*go);
}

void MeshFilter::SetInstantiatedMesh(Mesh* mesh)
{
    SetSharedMesh(PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0));
}

void MeshFilter::AssignMeshToRenderer()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    if (renderer != nullptr && renderer->GetSharedMesh() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
    // Sent even when the renderer was missing or already up to date.
    SendMeshFilterChanged(*go);
}

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    // Clears whatever mesh the renderer names, even one this filter did not set.
    if (renderer != nullptr && !renderer->GetSharedMesh().IsNull())
        renderer->SetSharedMesh(PPtr<Mesh>());
    SendMeshFilterChanged(*go);
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)
VORLA_IMPLEMENT_REGISTER_CLASS(MeshFilter, 33, "", kHasInitializeClass)
