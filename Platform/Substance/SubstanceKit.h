#pragma once
// The procedural-texture kit: a linker that joins compiled graphs into one
// linked graph, and an engine that computes a linked graph's outputs. Ours
// reads the package format of README ("Procedural packages"): inputs with
// defaults and outputs whose generators read them (flat colour, a checker
// sized by "$outputsize", value noise seeded by "$randomseed"). Every call
// answers 0 on success, an error code otherwise. A handle is used by one
// thread at a time; computations run on the caller's thread.

#include <cstddef>
#include <cstdint>

struct SubstanceLinkerContext_;
struct SubstanceLinkerHandle_;
struct SubstanceEngine_;
struct SubstanceHandle_;

// One computed output; pixels from the context's allocation callback.
struct SubstanceTexture_
{
    void* buffer = nullptr;
    uint16_t level0Width = 0;
    uint16_t level0Height = 0;
    uint8_t pixelFormat = 0;
    uint8_t channelsOrder = 0;
    uint8_t mipmapCount = 0;
};

// How a created output takes its four channels from graph outputs.
struct SubstanceLinkerOutputComponent
{
    uint32_t outputUID;
    uint32_t channel;
    float levelMin;
    float levelMax;
};
struct SubstanceLinkerOutputDesc
{
    SubstanceLinkerOutputComponent components[4];
    uint32_t levelsApply;
};

// The description begins with the input's identifier.
struct SubstanceInputDesc
{
    uint32_t identifier;
    int32_t type;
    const char* name;
};

enum : int
{
    kSubstanceLinkerCallbackUIDCollision = 4,
    kSubstanceErrorBadArgument = 1,
    kSubstanceErrorBadData = 2,
    kSubstanceErrorNoInput = 3,
    kSubstanceErrorNoOutput = 4,
    kSubstanceErrorMemory = 5,
    kSubstanceInputHint = 0x800,
    kSubstancePixelFormatRGBA8 = 0,
};

typedef void (*SubstanceLinkerUIDCollisionCallback)(SubstanceLinkerHandle_* handle, int kind, uint32_t previous,
                                                    uint32_t next);

struct SubstanceCallbacks
{
    void* (*malloc)(size_t size, size_t alignment);
    void (*free)(void* buffer);
    // One finished output; the handle's user data names the computation.
    void (*outputCompleted)(SubstanceHandle_* handle, uint32_t outputUID, const SubstanceTexture_& output);
    // Asked at the start of a computation for each image input set since the last one, with the
    // descriptor pushed for it: the callee fills its pixels before the graph reads them. May be null.
    void (*inputImageLock)(SubstanceHandle_* handle, unsigned inputIndex, const void* descriptor);
};

int substanceLinkerContextInit(SubstanceLinkerContext_** context, unsigned version, unsigned engine);
int substanceLinkerContextSetCallback(SubstanceLinkerContext_* context, int kind,
                                      SubstanceLinkerUIDCollisionCallback callback);
int substanceLinkerHandleInit(SubstanceLinkerHandle_** handle, SubstanceLinkerContext_* context);
int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle_* handle, const uint8_t* bytes, size_t size);
int substanceLinkerHandleCreateOutput(SubstanceLinkerHandle_* handle, uint32_t* uid, int pixelFormat, int mipmaps,
                                      int value, const SubstanceLinkerOutputDesc* description);
int substanceLinkerConstifyInput(SubstanceLinkerHandle_* handle, uint32_t uid, const int32_t values[4]);
// mode 2: deselect all; mode 1: select the output.
int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle_* handle, int mode, uint32_t uid);
// The bytes stay valid until the handle is released.
int substanceLinkerHandleLink(SubstanceLinkerHandle_* handle, const uint8_t** bytes, size_t* size);
int substanceLinkerHandleRelease(SubstanceLinkerHandle_* handle);
int substanceLinkerContextRelease(SubstanceLinkerContext_* context);

int substanceContextInit(SubstanceEngine_** context, const SubstanceCallbacks& callbacks);
int substanceContextRelease(SubstanceEngine_* context);
// size 0: the bytes carry their own length (a graph stored in its package).
int substanceHandleInit(SubstanceHandle_** handle, SubstanceEngine_* context, const uint8_t* bytes, size_t size,
                        void* reserved);
int substanceHandleGetInputDesc(SubstanceHandle_* handle, unsigned index, SubstanceInputDesc* description);
int substanceHandlePushSetInput(SubstanceHandle_* handle, unsigned flags, unsigned index, int type, const void* value,
                                void* reserved);
int substanceHandlePushOutputs(SubstanceHandle_* handle, unsigned flags, const uint32_t* uids, unsigned count,
                               void* reserved);
int substanceHandleStart(SubstanceHandle_* handle, unsigned flags);
int substanceHandleFlush(SubstanceHandle_* handle);
int substanceHandleSwitchHard(SubstanceHandle_* handle, unsigned flags, const void* hardware, void*, void*);
int substanceHandleRelease(SubstanceHandle_* handle);
void substanceHandleSetUserData(SubstanceHandle_* handle, void* data);
void* substanceHandleGetUserData(SubstanceHandle_* handle);

// Outputs computed by every engine handle since start-up (counted per output).
uint64_t substanceComputedOutputCount();
