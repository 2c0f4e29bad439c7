/*
 * Maps a type and a name to an object in the default resource file, using fixed tables of local
 * identifiers. InitializeResources turns the table rows into a list with instance IDs from the
 * persistent manager and sorts it; GetResource and UnloadResource then find a row by binary search
 * and go from its ID to the object. The single manager is created by the start-up callback or by
 * the first GetBuiltinResourceManager call, whichever comes first, and deleted by the clean-up
 * callback. Creating it does not fill the list, so InitializeResources has to run before lookups
 * can succeed.
 */
#include "Runtime/Misc/BuiltinResourceManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cstring>

const char* const BuiltinResourceManager::kResourcePath = "Library/vorla default resources";

namespace
{
BuiltinResourceManager* s_BuiltinResourceManager = nullptr;

struct Entry
{
    int64_t localIdentifier;
    const char* name;
};

struct TypeTable
{
    const char* typeName;
    const Entry* entries;
    size_t count;
};

// Row order is free here, since the list is sorted after registration. The names are kept by
// pointer, so they must outlive the manager, as literals do.
const Entry kShaders[] = {{17, "Internal-ErrorShader.shader"}, {68, "Internal-Clear.shader"},
                          {69, "Internal-Colored.shader"}, {10101, "Font.shader"}};
// A name may appear in several tables, as "Arial.ttf" does here and under Material and Font; the
// type tells the rows apart.
const Entry kTextures[] = {
    {10001, "Soft.psd"}, {10103, "Arial.ttf"}, {10401, "EscToExit_back.png"}, {10402, "EscToExit_text.png"},
    {10411, "WarningSign.psd"}, {10403, "VorlaSplash-cube.png"}, {15000, "VR/VorlaSplash-HolographicTrackingLoss.png"},
    {11001, "GameSkin/box.png"}, {11002, "GameSkin/button active.png"}, {11003, "GameSkin/button hover.png"},
    {11004, "GameSkin/button on hover.png"}, {11005, "GameSkin/button on.png"}, {11006, "GameSkin/button.png"},
    {11007, "GameSkin/horizontal scrollbar thumb.png"}, {11008, "GameSkin/horizontal scrollbar.png"},
    {11009, "GameSkin/horizontalslider.png"}, {11010, "GameSkin/slider thumb active.png"},
    {11011, "GameSkin/slider thumb.png"}, {11012, "GameSkin/slidert humb hover.png"},
    {11013, "GameSkin/toggle active.png"}, {11014, "GameSkin/toggle hover.png"}, {11015, "GameSkin/toggle on hover.png"},
    {11016, "GameSkin/toggle on.png"}, {11017, "GameSkin/toggle on active.png"}, {11018, "GameSkin/toggle.png"},
    {11019, "GameSkin/vertical scrollbar thumb.png"}, {11020, "GameSkin/vertical scrollbar.png"},
    {11021, "GameSkin/verticalslider.png"}, {11022, "GameSkin/window on.png"}, {11023, "GameSkin/window.png"},
    {11024, "GameSkin/textfield.png"}, {11025, "GameSkin/textfield on.png"}, {11026, "GameSkin/textfield hover.png"}};
const Entry kMaterials[] = {{10100, "Arial.ttf"}};
const Entry kFonts[] = {{10102, "Arial.ttf"}};
const Entry kMeshes[] = {{10202, "Cube.fbx"},    {10206, "New-Cylinder.fbx"}, {10207, "New-Sphere.fbx"},
                         {10208, "New-Capsule.fbx"}, {10209, "New-Plane.fbx"}, {10210, "Quad.fbx"},
                         {10211, "icosphere.fbx"},   {10212, "icosahedron.fbx"}, {10213, "pyramid.fbx"},
                         {10200, "Sphere.fbx"},      {10203, "Cylinder.fbx"},   {10204, "Plane.fbx"},
                         {10205, "Capsule.fbx"}};
const Entry kSprites[] = {{10404, "VorlaSplash-cube.png"}};
const Entry kBehaviours[] = {{11000, "GameSkin/GameSkin.guiskin"}};
const Entry kScripts[] = {
    {11981, "VisualContainerAsset"}, {11982, "IMGUIContainerAsset"}, {11983, "ButtonAsset"}, {11984, "ImageAsset"},
    {11985, "LabelAsset"}, {11986, "PanelAsset"}, {11987, "RepeatButtonAsset"}, {11988, "ScrollerAsset"},
    {11989, "ScrollerButtonAsset"}, {11990, "ScrollViewAsset"}, {11991, "SliderAsset"}, {11992, "TextFieldAsset"},
    {11993, "ToggleAsset"}, {11994, "TemplateAsset"}, {11996, "VisualTreeAsset"}, {11997, "StyleSheet"},
    {11998, "DeveloperConsole"}, {12001, "GUISkin"}, {13312, "Tile"}, {13313, "TileBase"}};
const Entry kComputeShaders[] = {{17000, "internalskinning.compute"}};

template<size_t N>
constexpr TypeTable Table(const char* typeName, const Entry (&entries)[N])
{
    return TypeTable{typeName, entries, N};
}

const TypeTable kTables[] = {Table("Shader", kShaders),         Table("Texture2D", kTextures),
                             Table("Material", kMaterials),     Table("Font", kFonts),
                             Table("Mesh", kMeshes),            Table("Sprite", kSprites),
                             Table("MonoBehaviour", kBehaviours), Table("MonoScript", kScripts),
                             Table("ComputeShader", kComputeShaders)};

int32_t TypeOrder(const Vorla::Type* type)
{
    // Null gets a number of its own so that rows whose type was not found, and lookups with a null
    // type, can still be ordered.
    return type != nullptr ? type->GetPersistentTypeID() : -1;
}

void InitializeStatic(void*) { BuiltinResourceManager::StaticInitialize(); }
void DestroyStatic(void*) { BuiltinResourceManager::StaticDestroy(); }

struct RegisterBuiltinResourceStatic
{
    RegisterBuiltinResourceStatic() { RegisterRuntimeInitializeAndCleanup::Register(&InitializeStatic, &DestroyStatic, 0, nullptr); }
} s_RegisterBuiltinResourceStatic;
}

bool BuiltinResourceManager::Resource::operator<(const Resource& other) const
{
    // Name first, type second: rows with equal names stand together in type order, so the search
    // can pick the Font row among the three named "Arial.ttf".
    int byName = std::strcmp(name, other.name);
    if (byName != 0)
        return byName < 0;
    return TypeOrder(type) < TypeOrder(other.type);
}

BuiltinResourceManager::BuiltinResourceManager() : m_Resources(kMemManager), m_Initialized(false)
{
}

void BuiltinResourceManager::StaticInitialize()
{
    // The test makes the call repeatable, so the start-up callback and GetBuiltinResourceManager
    // can come in either order.
    if (s_BuiltinResourceManager == nullptr)
        s_BuiltinResourceManager = VORLA_NEW(BuiltinResourceManager, kMemManager)();
}

void BuiltinResourceManager::StaticDestroy()
{
    if (s_BuiltinResourceManager != nullptr)
    {
        VORLA_DELETE(s_BuiltinResourceManager, kMemManager);
        s_BuiltinResourceManager = nullptr;
    }
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    BuiltinResourceManager::StaticInitialize();
    return *s_BuiltinResourceManager;
}

int32_t BuiltinResourceManager::RegisterResourceInternal(int64_t localIdentifier, const char* name, const Vorla::Type* type)
{
    PersistentManager* pm = GetPersistentManagerPtr();
    // Without a persistent manager the row is still added, with ID 0, which GetResourceInstanceID
    // callers cannot tell from a missing resource.
    int32_t instanceID = pm != nullptr ? pm->GetInstanceIDFromPathAndFileID(m_ResourcePath, localIdentifier) : 0;
    m_Resources.push_back(Resource{name, type, localIdentifier, instanceID});
    return instanceID;
}

void BuiltinResourceManager::SortResources()
{
    std::sort(m_Resources.begin(), m_Resources.end());
}

void BuiltinResourceManager::InitializeResources()
{
    // Set before the loop, because RegisterResourceInternal reads the path for each row. Rows are
    // appended without clearing the list, so a second call would add them again.
    m_ResourcePath = kResourcePath;
    m_Initialized = true;
    for (const TypeTable& table : kTables)
    {
        const Vorla::Type* type = Vorla::Type::FindTypeByName(table.typeName);
        for (size_t i = 0; i < table.count; ++i)
            RegisterResourceInternal(table.entries[i].localIdentifier, table.entries[i].name, type);
    }
    // Rows arrive in table order, while GetResourceInstanceID depends on sorted ones, so the sort
    // has to follow the last registration.
    SortResources();
}

int32_t BuiltinResourceManager::GetResourceInstanceID(const Vorla::Type* type, const char* name) const
{
    Resource key{name, type, 0, 0};
    auto it = std::lower_bound(m_Resources.begin(), m_Resources.end(), key);
    // lower_bound gives the first row not less than the key, which need not be a match: "Cone.fbx"
    // would land on "Cube.fbx". Name and type are therefore compared again.
    if (it == m_Resources.end() || it->type != type || std::strcmp(it->name, name) != 0)
        return 0;
    return it->instanceID;
}

Object* BuiltinResourceManager::GetResource(const Vorla::Type* type, const char* name)
{
    // Before InitializeResources a request ends quietly with null; "Soft.psd" alone goes on to the
    // lookup and can reach the error message below.
    if (!m_Initialized && std::strcmp(name, "Soft.psd") != 0)
        return nullptr;
    int32_t instanceID = GetResourceInstanceID(type, name);
    Object* object = instanceID != 0 ? InstanceIDToObject(instanceID) : nullptr;
    // The object must be of the requested type or derived from it; a null type never passes and
    // ends in the error message.
    if (object != nullptr && type != nullptr && object->GetType()->IsDerivedFrom(type))
        return object;
    ErrorString((core::string("The resource ") + name + " could not be loaded from the resource file!").c_str());
    return nullptr;
}

void BuiltinResourceManager::UnloadResource(const Vorla::Type* type, const char* name)
{
    int32_t instanceID = GetResourceInstanceID(type, name);
    if (instanceID == 0)
        return;
    // An ID can be known while no object exists for it, and then there is nothing to unload.
    if (Object* object = Object::IDToPointer(instanceID))
        UnloadObject(object);
}

void BuiltinResourceManager::DestroyAllResources()
{
    for (const Resource& resource : m_Resources)
        if (Object* object = Object::IDToPointer(resource.instanceID))
            DestroySingleObject(object);
    // Cleared last, since the loop needs the instance IDs. Until rows are registered again,
    // lookups find nothing and return 0.
    m_Resources.clear();
}
