#pragma once
// The project's assets loadable by path ("Resources" folders): lower-case
// path to object, and the objects to load before each of them. A global
// manager in context slot 12, read from the global managers file. Main thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <map>
#include <set>
#include <vector>

class ResourceManager : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(ResourceManager, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(ResourceManager)
public:
    struct Dependency
    {
        static const char* GetTypeString() { return "ResourceManager_Dependency"; }
        static constexpr bool AllowTransferOptimization() { return false; }
        static constexpr bool MightContainPPtr() { return true; }
        template<class TransferFunction> void Transfer(TransferFunction& transfer);

        PPtr<Object> object;
        std::vector<PPtr<Object>> dependencies;
    };
    typedef std::multimap<core::string, PPtr<Object>> Container;
    typedef std::pair<Container::iterator, Container::iterator> Range;

    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    // Entries whose key equals the path lower-cased, in container order.
    Range GetPathRange(const core::string& path);
    // Loads the dependencies of one container object, scripts first.
    void PreloadDependencies(int32_t instanceID);
    void PreloadDependencies(int32_t instanceID, std::set<int32_t>& visited, bool scriptsOnly);

    // Keeps the dependency list sorted by object.
    void AddDependency(const Dependency& dependency);

    Container m_Container;
    std::vector<Dependency> m_DependentAssets;

private:
    void SortDependencies();
};

ResourceManager& GetResourceManager();
ResourceManager* GetResourceManagerPtr();
void RegisterClass_ResourceManager();
