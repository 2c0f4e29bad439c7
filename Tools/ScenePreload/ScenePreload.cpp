/*
 * Walks the references of the root objects in memory, then records those stored in other files.
 * Each object runs through a remap transfer whose callback notes the instance IDs it meets. The
 * gathered IDs are ordered, placed by the caller's lookup, and entered in both the writer and the
 * preload data.
 */
#include "Tools/ScenePreload/ScenePreload.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <map>
#include <set>
#include <vector>

namespace scenepreload
{
namespace
{
// The instance IDs of the objects added and of all they refer to, followed
// through those in memory (a script component's script among them).
class ReferencedObjects : public GenerateIDFunctor
{
public:
    std::set<int32_t> found;
    void Add(Object& object)
    {
        if (!found.insert(object.GetInstanceID()).second)
            return;
        RemapPPtrTransfer transfer(0, false);
        transfer.SetGenerateIDFunctor(this);
        object.VirtualRedirectTransfer(transfer);
        while (!m_Pending.empty())
        {
            Object* next = m_Pending.back();
            m_Pending.pop_back();
            next->VirtualRedirectTransfer(transfer);
        }
    }
    // The ID goes back unchanged, so no reference is remapped. Queuing on the first meeting only
    // ends cycles: if root A and B name each other, B is queued once and A not again. An ID with
    // no object in memory is kept but not followed.
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        if (instanceID != 0 && found.insert(instanceID).second)
            if (Object* object = Object::IDToPointer(instanceID))
                m_Pending.push_back(object);
        return instanceID;
    }

private:
    std::vector<Object*> m_Pending;
};
} // namespace

size_t ListReferencedObjects(std::span<Object* const> roots, const Locate& locate, SerializedFileWriter& writer, PreloadData& preload)
{
    ReferencedObjects referenced;
    for (Object* object : roots)
        if (object != nullptr)
            referenced.Add(*object);
    std::vector<int32_t> ordered;
    // An ID with no object in memory counts as no script and falls in the first pass. Inside a
    // pass the set gives ascending IDs.
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t instanceID : referenced.found)
            if (Object* object = Object::IDToPointer(instanceID); (object != nullptr && object->Is<MonoScript>()) == (pass == 1))
                ordered.push_back(instanceID);
    std::map<core::string, int32_t> externals;   // a file's path, its external's index
    size_t listed = 0;
    for (int32_t instanceID : ordered)
    {
        core::string path;
        int64_t localIdentifier = 0;
        // An object with no place is left out here, yet what it refers to was already gathered.
        if (!locate(instanceID, path, localIdentifier))
            continue;
        auto external = externals.find(path);
        if (external == externals.end())
        {
            FileIdentifier file;
            file.pathName = path;
            external = externals.emplace(path, writer.AddExternal(file)).first;
        }
        writer.AddExternalReference(instanceID, external->second, localIdentifier);
        preload.m_Assets.push_back(PPtr<Object>(instanceID));
        ++listed;
    }
    return listed;
}
} // namespace scenepreload
