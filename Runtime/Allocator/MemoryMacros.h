#pragma once
// The labelled allocation interface every engine allocation goes through.

#include <cstddef>
#include <cstdint>
#include <new>

struct MemLabelId
{
    int32_t identifier;

    constexpr bool operator==(const MemLabelId& o) const { return identifier == o.identifier; }
    constexpr bool operator!=(const MemLabelId& o) const { return identifier != o.identifier; }
};

// Built-in label identifiers (0..143); custom labels start at kFirstCustomMemLabel.
enum MemLabelIdentifier : int32_t
{
    kMemTempLabelsId = 0,
    kMemTempAllocId = 1,
    kMemTempJobAllocId = 2,
    kMemTempOverflowId = 3,
    kMemTempBackgroundJobAllocId = 4,
    kMemRegularLabelsId = 5,
    kMemDefaultId = 6,
    kMemPermanentId = 7,
    kMemLogId = 8,
    kMemNewDeleteId = 9,
    kMemMallocFreeId = 10,
    kMemThreadId = 11,
    kMemManagerId = 13,
    kMemDynamicGeometryId = 14,
    kMemVertexDataId = 15,
    kMemGeometryId = 17,
    kMemTextureId = 20,
    kMemShaderId = 21,
    kMemGfxDeviceId = 24,
    kMemFontId = 35,
    kMemSerializationId = 38,
    kMemInputId = 39,
    kMemIOId = 40,
    kMemIO2Id = 41,
    kMemThreadStackId = 42,
    kMemJobSchedulerId = 43,
    kMemTextAssetId = 44,
    kMemGarbageCollectorId = 45,
    kMemMonoId = 48,
    kMemScriptingNativeRuntimeId = 50,
    kMemBaseObjectId = 51,
    kMemResourceId = 52,
    kMemRendererId = 53,
    kMemTransformId = 54,
    kMemFileId = 55,
    kMemNetworkId = 56,
    kMemProfilerId = 58,
    kMemSTLId = 67,
    kMemStringId = 68,
    kMemStaticStringId = 69,
    kMemDynamicArrayId = 70,
    kMemHashMapId = 71,
    kMemUTF16StringId = 72,
    kMemUtilityId = 73,
    kMemPoolAllocId = 75,
    kMemTypeTreeId = 77,
    kMemScriptManagerId = 78,
    kMemSceneManagerId = 92,
    kMemSceneLoadId = 97,
    kMemBootstrapId = 126,
    kMemCachingManagerId = 143,
    kMemLabelCount = 144,
    kFirstCustomMemLabel = 144,
};

constexpr MemLabelId kMemTempAlloc{kMemTempAllocId};
constexpr MemLabelId kMemTempJobAlloc{kMemTempJobAllocId};
constexpr MemLabelId kMemTempOverflow{kMemTempOverflowId};
constexpr MemLabelId kMemTempBackgroundJobAlloc{kMemTempBackgroundJobAllocId};
constexpr MemLabelId kMemDefault{kMemDefaultId};
constexpr MemLabelId kMemPermanent{kMemPermanentId};
constexpr MemLabelId kMemLog{kMemLogId};
constexpr MemLabelId kMemNewDelete{kMemNewDeleteId};
constexpr MemLabelId kMemMallocFree{kMemMallocFreeId};
constexpr MemLabelId kMemThread{kMemThreadId};
constexpr MemLabelId kMemManager{kMemManagerId};
constexpr MemLabelId kMemGeometry{kMemGeometryId};
constexpr MemLabelId kMemSerialization{kMemSerializationId};
constexpr MemLabelId kMemIO{kMemIOId};
constexpr MemLabelId kMemThreadStack{kMemThreadStackId};
constexpr MemLabelId kMemJobScheduler{kMemJobSchedulerId};
constexpr MemLabelId kMemBaseObject{kMemBaseObjectId};
constexpr MemLabelId kMemFile{kMemFileId};
constexpr MemLabelId kMemSTL{kMemSTLId};
constexpr MemLabelId kMemString{kMemStringId};
constexpr MemLabelId kMemStaticString{kMemStaticStringId};
constexpr MemLabelId kMemDynamicArray{kMemDynamicArrayId};
constexpr MemLabelId kMemHashMap{kMemHashMapId};
constexpr MemLabelId kMemUTF16String{kMemUTF16StringId};
constexpr MemLabelId kMemUtility{kMemUtilityId};
constexpr MemLabelId kMemPoolAlloc{kMemPoolAllocId};
constexpr MemLabelId kMemBootstrap{kMemBootstrapId};

// Options passed with a request; kAllocateOptionReturnNullIfOutOfMemory lets a
// failed request return null without the out-of-memory report.
enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

constexpr size_t kDefaultMemoryAlignment = 16;

void* malloc_internal(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
void* realloc_internal(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
void free_alloc_internal(void* ptr, MemLabelId label);

#define VORLA_MALLOC(label, size) malloc_internal((size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VORLA_MALLOC_ALIGNED(label, size, align) malloc_internal((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VORLA_MALLOC_NULL(label, size) malloc_internal((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define VORLA_REALLOC(label, ptr, size) realloc_internal((ptr), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VORLA_REALLOC_ALIGNED(label, ptr, size, align) realloc_internal((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VORLA_FREE(label, ptr) free_alloc_internal((ptr), (label))

// Labelled new/delete for engine objects.
void* operator new(size_t size, MemLabelId label, size_t alignment, const char* file, int line);
void operator delete(void* ptr, MemLabelId label, size_t alignment, const char* file, int line) noexcept;

#define VORLA_NEW(type, label) new ((label), alignof(type) > kDefaultMemoryAlignment ? alignof(type) : kDefaultMemoryAlignment, __FILE__, __LINE__) type

template<class T>
inline void vorla_delete(T* ptr, MemLabelId label)
{
    if (ptr == nullptr)
        return;
    ptr->~T();
    free_alloc_internal(ptr, label);
}
#define VORLA_DELETE(ptr, label) do { vorla_delete((ptr), (label)); (ptr) = nullptr; } while (0)
