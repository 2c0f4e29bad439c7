/*
 * Gives each request for memory a label, and turns the VORLA_ macros at call sites into calls of
 * three free functions that allocate, resize and free under that label. The macros fill in the
 * default alignment, the options and the place of the call. Objects go through the labelled
 * operator new, and come back through vorla_delete, which runs the destructor before it releases
 * the block. Byte sizes are worked out beforehand with the saturating helpers, so that an
 * impossible size reaches the allocation functions as one they refuse.
 */
#pragma once
// The labelled allocation interface every engine allocation goes through.

#include <cstddef>
#include <cstdint>
#include <new>

// A label as a type of its own, so that it cannot be swapped unnoticed with the sizes, options and
// line numbers passed beside it, and so that operator new can be overloaded on it. A bare integer
// or enumerator does not convert to it; it has to be written in braces, as the constants below do.
struct MemLabelId
{
    // Either a built-in value from MemLabelIdentifier or 144 plus a custom slot. The field has no
    // initializer: MemLabelId{} gives 0, while a local declared without braces holds an
    // indeterminate value.
    int32_t identifier;

    // Labels are equal when their numbers are, so a custom label built again from the same slot
    // equals the first one.
    constexpr bool operator==(const MemLabelId& o) const { return identifier == o.identifier; }
    constexpr bool operator!=(const MemLabelId& o) const { return identifier != o.identifier; }
};

// Built-in label identifiers (0..143); custom labels are 144 + slot (0..511).
// 0 and 5 mark the temporary and regular groups; 103-125 are reserved for tools.
enum MemLabelIdentifier : int32_t
{
    // Being 0, this is also what a value-initialized MemLabelId{} holds, so a label nobody filled
    // in equals this group marker and not kMemDefault.
    kMemTempLabelsId = 0,
    kMemTempAllocId = 1,
    kMemTempJobAllocId = 2,
    kMemTempOverflowId = 3,
    kMemTempBackgroundJobAllocId = 4,
    // The second group marker, splitting ids 1 to 4 from those that start at 6. The values are
    // written out, so a new label cannot slip in here without renumbering its neighbours.
    kMemRegularLabelsId = 5,
    kMemDefaultId = 6,
    kMemPermanentId = 7,
    kMemLogId = 8,
    // The label whose blocks IphoneNewLabelAllocator serves from the system heap, keeping a record
    // of each pointer it hands out.
    kMemNewDeleteId = 9,
    kMemMallocFreeId = 10,
    kMemThreadId = 11,
    kMemPVSId = 12,
    kMemManagerId = 13,
    kMemDynamicGeometryId = 14,
    kMemVertexDataId = 15,
    kMemImmediateGeometryId = 16,
    kMemGeometryId = 17,
    kMemBatchedGeometryId = 18,
    kMemParticlesId = 19,
    kMemTextureId = 20,
    kMemShaderId = 21,
    kMemMaterialId = 22,
    kMemTextureCacheId = 23,
    kMemGfxDeviceId = 24,
    kMemGfxThreadId = 25,
    kMemAnimationId = 26,
    kMemAudioId = 27,
    kMemAudioDataId = 28,
    kMemAudioProcessingId = 29,
    kMemAudioTempId = 30,
    kMemFMODId = 31,
    kMemFMODStreamId = 32,
    kMemFMODSampleId = 33,
    kMemFMODExtraDSPId = 34,
    kMemFontId = 35,
    kMemPhysicsId = 36,
    kMemPhysics2DId = 37,
    kMemSerializationId = 38,
    kMemInputId = 39,
    kMemIOId = 40,
    kMemIO2Id = 41,
    kMemThreadStackId = 42,
    kMemJobSchedulerId = 43,
    kMemTextAssetId = 44,
    kMemGarbageCollectorId = 45,
    kMemGLibId = 46,
    kMemGLibImageId = 47,
    kMemMonoId = 48,
    kMemMonoCodeId = 49,
    kMemScriptingNativeRuntimeId = 50,
    kMemBaseObjectId = 51,
    kMemResourceId = 52,
    kMemRendererId = 53,
    kMemTransformId = 54,
    kMemFileId = 55,
    kMemNetworkId = 56,
    kMemWebCamId = 57,
    kMemProfilerId = 58,
    kMemMemoryProfilerId = 59,
    kMemMemoryProfilerStringId = 60,
    kMemCullingId = 61,
    kMemSkinningId = 62,
    kMemTerrainId = 63,
    kMemTerrainPhysicsId = 64,
    kMemWindId = 65,
    kMemShadowId = 66,
    kMemSTLId = 67,
    kMemStringId = 68,
    kMemStaticStringId = 69,
    kMemDynamicArrayId = 70,
    kMemHashMapId = 71,
    kMemUTF16StringId = 72,
    kMemUtilityId = 73,
    kMemCurlId = 74,
    kMemPoolAllocId = 75,
    kMemAIId = 76,
    kMemTypeTreeId = 77,
    kMemScriptManagerId = 78,
    kMemSubstanceId = 79,
    kMemSpritesId = 80,
    kMemSpriteAtlasId = 81,
    kMemGIId = 82,
    kMemWexaId = 83,
    kMemClusterRendererId = 84,
    kMemClusterInputId = 85,
    kMemDirectorId = 86,
    kMemGPUMemoryId = 87,
    kMemCloudServiceId = 88,
    kMemWebRequestId = 89,
    kMemVRId = 90,
    kMemARId = 91,
    kMemSceneManagerId = 92,
    kMemVideoId = 93,
    kMemLazyScriptCacheId = 94,
    kMemTilemapId = 95,
    kMemSpeechId = 96,
    kMemSceneLoadId = 97,
    kMemManagedAttributeManagerId = 98,
    kMemIOSReplayKitId = 99,
    kMemNativeArrayId = 100,
    kMemScreenCaptureId = 101,
    kMemCameraId = 102,
    kMemToolsReserved103Id = 103,
    kMemToolsReserved104Id = 104,
    kMemToolsReserved105Id = 105,
    kMemToolsReserved106Id = 106,
    kMemToolsReserved107Id = 107,
    kMemToolsReserved108Id = 108,
    kMemToolsReserved109Id = 109,
    kMemToolsReserved110Id = 110,
    kMemToolsReserved111Id = 111,
    kMemToolsReserved112Id = 112,
    kMemToolsReserved113Id = 113,
    kMemToolsReserved114Id = 114,
    kMemToolsReserved115Id = 115,
    kMemToolsReserved116Id = 116,
    kMemToolsReserved117Id = 117,
    kMemToolsReserved118Id = 118,
    kMemToolsReserved119Id = 119,
    kMemToolsReserved120Id = 120,
    kMemToolsReserved121Id = 121,
    kMemToolsReserved122Id = 122,
    kMemToolsReserved123Id = 123,
    kMemToolsReserved124Id = 124,
    kMemToolsReserved125Id = 125,
    kMemBootstrapId = 126,
    kMemPSP2GXMBuffersId = 127,
    kMemPSP2GXMVertexDataId = 128,
    kMemPS4ShaderUcodeId = 129,
    kMemTLSId = 130,
    kMemXboxOneGpuOnionMemoryId = 131,
    kMemXboxOneGpuGarlicMemoryId = 132,
    kMemWiiUMP4Id = 133,
    kMemCafeOSDynLoadId = 134,
    kMemInvalidAllocId = 135,
    kMemSketchUpId = 136,
    kMemSpatialMappingId = 137,
    kMemGestureRecognitionId = 138,
    kMemHolographicPersistenceId = 139,
    kMemHolographicSharingId = 140,
    kMemHolographicAnchorsId = 141,
    kMemAssetReferenceId = 142,
    kMemCachingManagerId = 143,
    // One past the last built-in id, 143, which makes it the length of a table indexed by built-in
    // labels. It is a written number and does not grow by itself: a label added at the end needs
    // this and kFirstCustomMemLabel raised together.
    kMemLabelCount = 144,
    // Equal to kMemLabelCount, so one comparison tells the two kinds apart: an identifier below
    // 144 is built in, and from there on the slot is identifier - 144. Slot 0 is label 144 and
    // slot 511, the last, is label 655.
    kFirstCustomMemLabel = 144,
};

// The constants callers pass, one for each built-in id, since the functions below take a
// MemLabelId and not an enumerator. They are compile-time constants, so static constructors in
// other source files can use them whatever the order of initialization. A new built-in label needs
// a line here as well as in the enum.
constexpr MemLabelId kMemTempLabels{kMemTempLabelsId};
constexpr MemLabelId kMemTempAlloc{kMemTempAllocId};
constexpr MemLabelId kMemTempJobAlloc{kMemTempJobAllocId};
constexpr MemLabelId kMemTempOverflow{kMemTempOverflowId};
constexpr MemLabelId kMemTempBackgroundJobAlloc{kMemTempBackgroundJobAllocId};
constexpr MemLabelId kMemRegularLabels{kMemRegularLabelsId};
constexpr MemLabelId kMemDefault{kMemDefaultId};
constexpr MemLabelId kMemPermanent{kMemPermanentId};
constexpr MemLabelId kMemLog{kMemLogId};
constexpr MemLabelId kMemNewDelete{kMemNewDeleteId};
constexpr MemLabelId kMemMallocFree{kMemMallocFreeId};
constexpr MemLabelId kMemThread{kMemThreadId};
constexpr MemLabelId kMemPVS{kMemPVSId};
constexpr MemLabelId kMemManager{kMemManagerId};
constexpr MemLabelId kMemDynamicGeometry{kMemDynamicGeometryId};
constexpr MemLabelId kMemVertexData{kMemVertexDataId};
constexpr MemLabelId kMemImmediateGeometry{kMemImmediateGeometryId};
constexpr MemLabelId kMemGeometry{kMemGeometryId};
constexpr MemLabelId kMemBatchedGeometry{kMemBatchedGeometryId};
constexpr MemLabelId kMemParticles{kMemParticlesId};
constexpr MemLabelId kMemTexture{kMemTextureId};
constexpr MemLabelId kMemShader{kMemShaderId};
constexpr MemLabelId kMemMaterial{kMemMaterialId};
constexpr MemLabelId kMemTextureCache{kMemTextureCacheId};
constexpr MemLabelId kMemGfxDevice{kMemGfxDeviceId};
constexpr MemLabelId kMemGfxThread{kMemGfxThreadId};
constexpr MemLabelId kMemAnimation{kMemAnimationId};
constexpr MemLabelId kMemAudio{kMemAudioId};
constexpr MemLabelId kMemAudioData{kMemAudioDataId};
constexpr MemLabelId kMemAudioProcessing{kMemAudioProcessingId};
constexpr MemLabelId kMemAudioTemp{kMemAudioTempId};
constexpr MemLabelId kMemFMOD{kMemFMODId};
constexpr MemLabelId kMemFMODStream{kMemFMODStreamId};
constexpr MemLabelId kMemFMODSample{kMemFMODSampleId};
constexpr MemLabelId kMemFMODExtraDSP{kMemFMODExtraDSPId};
constexpr MemLabelId kMemFont{kMemFontId};
constexpr MemLabelId kMemPhysics{kMemPhysicsId};
constexpr MemLabelId kMemPhysics2D{kMemPhysics2DId};
constexpr MemLabelId kMemSerialization{kMemSerializationId};
constexpr MemLabelId kMemInput{kMemInputId};
constexpr MemLabelId kMemIO{kMemIOId};
constexpr MemLabelId kMemIO2{kMemIO2Id};
constexpr MemLabelId kMemThreadStack{kMemThreadStackId};
constexpr MemLabelId kMemJobScheduler{kMemJobSchedulerId};
constexpr MemLabelId kMemTextAsset{kMemTextAssetId};
constexpr MemLabelId kMemGarbageCollector{kMemGarbageCollectorId};
constexpr MemLabelId kMemGLib{kMemGLibId};
constexpr MemLabelId kMemGLibImage{kMemGLibImageId};
constexpr MemLabelId kMemMono{kMemMonoId};
constexpr MemLabelId kMemMonoCode{kMemMonoCodeId};
constexpr MemLabelId kMemScriptingNativeRuntime{kMemScriptingNativeRuntimeId};
constexpr MemLabelId kMemBaseObject{kMemBaseObjectId};
constexpr MemLabelId kMemResource{kMemResourceId};
constexpr MemLabelId kMemRenderer{kMemRendererId};
constexpr MemLabelId kMemTransform{kMemTransformId};
constexpr MemLabelId kMemFile{kMemFileId};
constexpr MemLabelId kMemNetwork{kMemNetworkId};
constexpr MemLabelId kMemWebCam{kMemWebCamId};
constexpr MemLabelId kMemProfiler{kMemProfilerId};
constexpr MemLabelId kMemMemoryProfiler{kMemMemoryProfilerId};
constexpr MemLabelId kMemMemoryProfilerString{kMemMemoryProfilerStringId};
constexpr MemLabelId kMemCulling{kMemCullingId};
constexpr MemLabelId kMemSkinning{kMemSkinningId};
constexpr MemLabelId kMemTerrain{kMemTerrainId};
constexpr MemLabelId kMemTerrainPhysics{kMemTerrainPhysicsId};
constexpr MemLabelId kMemWind{kMemWindId};
constexpr MemLabelId kMemShadow{kMemShadowId};
constexpr MemLabelId kMemSTL{kMemSTLId};
constexpr MemLabelId kMemString{kMemStringId};
constexpr MemLabelId kMemStaticString{kMemStaticStringId};
constexpr MemLabelId kMemDynamicArray{kMemDynamicArrayId};
constexpr MemLabelId kMemHashMap{kMemHashMapId};
constexpr MemLabelId kMemUTF16String{kMemUTF16StringId};
constexpr MemLabelId kMemUtility{kMemUtilityId};
constexpr MemLabelId kMemCurl{kMemCurlId};
constexpr MemLabelId kMemPoolAlloc{kMemPoolAllocId};
constexpr MemLabelId kMemAI{kMemAIId};
constexpr MemLabelId kMemTypeTree{kMemTypeTreeId};
constexpr MemLabelId kMemScriptManager{kMemScriptManagerId};
constexpr MemLabelId kMemSubstance{kMemSubstanceId};
constexpr MemLabelId kMemSprites{kMemSpritesId};
constexpr MemLabelId kMemSpriteAtlas{kMemSpriteAtlasId};
constexpr MemLabelId kMemGI{kMemGIId};
constexpr MemLabelId kMemWexa{kMemWexaId};
constexpr MemLabelId kMemClusterRenderer{kMemClusterRendererId};
constexpr MemLabelId kMemClusterInput{kMemClusterInputId};
constexpr MemLabelId kMemDirector{kMemDirectorId};
constexpr MemLabelId kMemGPUMemory{kMemGPUMemoryId};
constexpr MemLabelId kMemCloudService{kMemCloudServiceId};
constexpr MemLabelId kMemWebRequest{kMemWebRequestId};
constexpr MemLabelId kMemVR{kMemVRId};
constexpr MemLabelId kMemAR{kMemARId};
constexpr MemLabelId kMemSceneManager{kMemSceneManagerId};
constexpr MemLabelId kMemVideo{kMemVideoId};
constexpr MemLabelId kMemLazyScriptCache{kMemLazyScriptCacheId};
constexpr MemLabelId kMemTilemap{kMemTilemapId};
constexpr MemLabelId kMemSpeech{kMemSpeechId};
constexpr MemLabelId kMemSceneLoad{kMemSceneLoadId};
constexpr MemLabelId kMemManagedAttributeManager{kMemManagedAttributeManagerId};
constexpr MemLabelId kMemIOSReplayKit{kMemIOSReplayKitId};
constexpr MemLabelId kMemNativeArray{kMemNativeArrayId};
constexpr MemLabelId kMemScreenCapture{kMemScreenCaptureId};
constexpr MemLabelId kMemCamera{kMemCameraId};
constexpr MemLabelId kMemToolsReserved103{kMemToolsReserved103Id};
constexpr MemLabelId kMemToolsReserved104{kMemToolsReserved104Id};
constexpr MemLabelId kMemToolsReserved105{kMemToolsReserved105Id};
constexpr MemLabelId kMemToolsReserved106{kMemToolsReserved106Id};
constexpr MemLabelId kMemToolsReserved107{kMemToolsReserved107Id};
constexpr MemLabelId kMemToolsReserved108{kMemToolsReserved108Id};
constexpr MemLabelId kMemToolsReserved109{kMemToolsReserved109Id};
constexpr MemLabelId kMemToolsReserved110{kMemToolsReserved110Id};
constexpr MemLabelId kMemToolsReserved111{kMemToolsReserved111Id};
constexpr MemLabelId kMemToolsReserved112{kMemToolsReserved112Id};
constexpr MemLabelId kMemToolsReserved113{kMemToolsReserved113Id};
constexpr MemLabelId kMemToolsReserved114{kMemToolsReserved114Id};
constexpr MemLabelId kMemToolsReserved115{kMemToolsReserved115Id};
constexpr MemLabelId kMemToolsReserved116{kMemToolsReserved116Id};
constexpr MemLabelId kMemToolsReserved117{kMemToolsReserved117Id};
constexpr MemLabelId kMemToolsReserved118{kMemToolsReserved118Id};
constexpr MemLabelId kMemToolsReserved119{kMemToolsReserved119Id};
constexpr MemLabelId kMemToolsReserved120{kMemToolsReserved120Id};
constexpr MemLabelId kMemToolsReserved121{kMemToolsReserved121Id};
constexpr MemLabelId kMemToolsReserved122{kMemToolsReserved122Id};
constexpr MemLabelId kMemToolsReserved123{kMemToolsReserved123Id};
constexpr MemLabelId kMemToolsReserved124{kMemToolsReserved124Id};
constexpr MemLabelId kMemToolsReserved125{kMemToolsReserved125Id};
constexpr MemLabelId kMemBootstrap{kMemBootstrapId};
constexpr MemLabelId kMemPSP2GXMBuffers{kMemPSP2GXMBuffersId};
constexpr MemLabelId kMemPSP2GXMVertexData{kMemPSP2GXMVertexDataId};
constexpr MemLabelId kMemPS4ShaderUcode{kMemPS4ShaderUcodeId};
constexpr MemLabelId kMemTLS{kMemTLSId};
constexpr MemLabelId kMemXboxOneGpuOnionMemory{kMemXboxOneGpuOnionMemoryId};
constexpr MemLabelId kMemXboxOneGpuGarlicMemory{kMemXboxOneGpuGarlicMemoryId};
constexpr MemLabelId kMemWiiUMP4{kMemWiiUMP4Id};
constexpr MemLabelId kMemCafeOSDynLoad{kMemCafeOSDynLoadId};
constexpr MemLabelId kMemInvalidAlloc{kMemInvalidAllocId};
constexpr MemLabelId kMemSketchUp{kMemSketchUpId};
constexpr MemLabelId kMemSpatialMapping{kMemSpatialMappingId};
constexpr MemLabelId kMemGestureRecognition{kMemGestureRecognitionId};
constexpr MemLabelId kMemHolographicPersistence{kMemHolographicPersistenceId};
constexpr MemLabelId kMemHolographicSharing{kMemHolographicSharingId};
constexpr MemLabelId kMemHolographicAnchors{kMemHolographicAnchorsId};
constexpr MemLabelId kMemAssetReference{kMemAssetReferenceId};
constexpr MemLabelId kMemCachingManager{kMemCachingManagerId};

// Options passed with a request; kAllocateOptionReturnNullIfOutOfMemory lets a
// failed request return null without the out-of-memory report. Without it the
// free functions and the labelled new below never return null: a failed
// request ends the process after its report.
enum AllocateOptions : uint32_t
{
    // No bit set: a failed request is reported and ends the process, so callers using this value
    // need no null check.
    kAllocateOptionNone = 0,
    // A single bit, to be tested with & because the options travel as a plain uint32_t. Whoever
    // passes it has to check the result for null.
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

// Also the granule size of HeapArenaLiveBits. A block on a mere 8-byte boundary would fail that
// class's Granule() check, because the rotation by 4 moves the stray bit to the top and the result
// lands beyond the granule count.
constexpr size_t kDefaultMemoryAlignment = 16;

// Size arithmetic of containers and strings saturates: a count or byte size
// that does not fit becomes the largest size, which every request refuses as
// an overflow ("Overflow in memory allocator."). An impossible size thus
// fails like any other allocation, never as a wrapped-around small block.
constexpr size_t kSaturatedSize = ~size_t(0);
// Once saturated, a sum stays so: adding anything to kSaturatedSize gives kSaturatedSize again, so
// a chain of additions needs no check in between. With 64-bit sizes, kSaturatedSize - 7 plus 16
// would wrap to 8, and the largest size is returned instead.
constexpr size_t SaturatingAdd(size_t a, size_t b)
{
    // Initialized because a constexpr function could not leave a local uninitialized before C++20.
    size_t r = 0;
    // The builtin returns true on overflow and still stores the wrapped sum in r, so r may be used
    // only in the false case.
    return __builtin_add_overflow(a, b, &r) ? kSaturatedSize : r;
}
// For a count times an element size. With 64-bit sizes, 2^60 + 1 elements of 16 bytes would wrap
// to a 16-byte block that the caller then overruns; here the result is kSaturatedSize. A factor of
// 0 gives 0 even when the other is already saturated, so saturation survives only nonzero factors.
constexpr size_t SaturatingMul(size_t a, size_t b)
{
    size_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? kSaturatedSize : r;
}

// Size comes before alignment and both are size_t, so swapped arguments compile without a warning;
// the macros below keep the order right. The file and line are those of the macro's call site.
void* malloc_internal(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
// The block may move, so the returned address replaces ptr, and the old one must not be used after
// a successful call.
void* realloc_internal(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
// Takes neither size nor alignment, so callers need not remember them, but they do have to know
// the label.
void free_alloc_internal(void* ptr, MemLabelId label);

// Never yields null, as it passes no options. __FILE__ and __LINE__ expand where the macro is
// used, which is why this is a macro and not an inline function.
#define VORLA_MALLOC(label, size) malloc_internal((size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VORLA_MALLOC_ALIGNED(label, size, align) malloc_internal((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
// The one macro here whose result can be null. For an aligned or resized block with the same
// behaviour, call the internal function directly with the option.
#define VORLA_MALLOC_NULL(label, size) malloc_internal((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
// Does not assign to ptr: the caller stores the result. It asks for 16-byte alignment whatever the
// block had before, so a block made with a larger alignment goes through VORLA_REALLOC_ALIGNED.
#define VORLA_REALLOC(label, ptr, size) realloc_internal((ptr), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define VORLA_REALLOC_ALIGNED(label, ptr, size, align) realloc_internal((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
// Runs no destructor and leaves ptr holding the old address, unlike VORLA_DELETE.
#define VORLA_FREE(label, ptr) free_alloc_internal((ptr), (label))

// Labelled new/delete for engine objects.
void* operator new(size_t size, MemLabelId label, size_t alignment, const char* file, int line);
// The counterpart the language looks for when a constructor throws inside VORLA_NEW: its
// parameters after the first must match those of the operator new above, or the block would leak.
// An ordinary delete expression does not choose it, so objects are released with VORLA_DELETE.
void operator delete(void* ptr, MemLabelId label, size_t alignment, const char* file, int line) noexcept;

// Picks the larger of the type's alignment and 16: a type aligned to 4 gets 16, one aligned to 64
// gets 64. The expansion ends with the type, so constructor arguments follow the macro, as in
// VORLA_NEW(T, label)(a, b). A template type with a comma in it needs an alias first, or the
// preprocessor splits it.
#define VORLA_NEW(type, label) new ((label), alignof(type) > kDefaultMemoryAlignment ? alignof(type) : kDefaultMemoryAlignment, __FILE__, __LINE__) type

// Undoes VORLA_NEW for a single object, not an array. The address given must be the start of the
// block: a pointer to a base class needs a virtual destructor there and a base at offset zero,
// since ptr itself is what gets freed.
template<class T>
inline void vorla_delete(T* ptr, MemLabelId label)
{
    // Deleting null does nothing; without this test the destructor would be called on a null
    // object.
    if (ptr == nullptr)
        return;
    // Must come before the free, as the destructor still reads the object's members.
    ptr->~T();
    free_alloc_internal(ptr, label);
}
// The loop that runs once makes the two statements one, so the macro works in an if without
// braces. Clearing the variable makes a second VORLA_DELETE on it harmless, though other copies of
// the pointer still dangle. ptr has to be assignable and is evaluated twice, so it must have no
// side effects. It is cleared only after the destructor has run, which can therefore still see the
// old value.
#define VORLA_DELETE(ptr, label) do { vorla_delete((ptr), (label)); (ptr) = nullptr; } while (0)
