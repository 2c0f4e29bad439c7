#pragma once
// The engine's built-in resources: for each one its name, exact type and
// local file ID in the built-in resource file, handed out loaded by (type,
// name). Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstdint>

class Object;
namespace Vorla { class Type; }

class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name;
        const Vorla::Type* type;
        int64_t localIdentifier;
        int32_t instanceID;

        bool operator<(const Resource& other) const;
    };

    static const char* const kResourcePath;

    BuiltinResourceManager();

    static void StaticInitialize();
    static void StaticDestroy();

    // Registers the engine's table; types not in the build are listed without a type.
    void InitializeResources();
    bool IsInitialized() const { return m_Initialized; }
    // The instance ID it assigned. The table is sorted by InitializeResources.
    int32_t RegisterResourceInternal(int64_t localIdentifier, const char* name, const Vorla::Type* type);
    void SortResources();

    // 0 when no resource of exactly that type has the name.
    int32_t GetResourceInstanceID(const Vorla::Type* type, const char* name) const;
    // Loads the resource when needed; null with an error when it cannot.
    Object* GetResource(const Vorla::Type* type, const char* name);
    void UnloadResource(const Vorla::Type* type, const char* name);
    void DestroyAllResources();

    size_t GetResourceCount() const { return m_Resources.size(); }

private:
    // Appended unsorted while registering, then sorted once.
    dynamic_array<Resource> m_Resources;
    core::string m_ResourcePath;
    bool m_Initialized;
};

BuiltinResourceManager& GetBuiltinResourceManager();
