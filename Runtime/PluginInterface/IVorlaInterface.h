#pragma once
// The interface tables native plug-ins are written against: a registry of
// interfaces keyed by 128-bit GUIDs, and the graphics interface registered in
// it. Plain C-compatible tables of function pointers; their order is fixed.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

struct VorlaInterfaceGUID
{
    uint64_t high;
    uint64_t low;

    bool operator<(const VorlaInterfaceGUID& o) const { return high != o.high ? high < o.high : low < o.low; }
    bool operator==(const VorlaInterfaceGUID& o) const { return high == o.high && low == o.low; }
};

// Every registered interface is one of these.
struct IVorlaInterface
{
};

struct IVorlaInterfaces
{
    // Null when nothing is registered under the GUID.
    IVorlaInterface* (*GetInterface)(VorlaInterfaceGUID guid);
    // A second registration under the same GUID is ignored.
    void (*RegisterInterface)(VorlaInterfaceGUID guid, IVorlaInterface* ptr);
    IVorlaInterface* (*GetInterfaceSplit)(uint64_t guidHigh, uint64_t guidLow);
    void (*RegisterInterfaceSplit)(uint64_t guidHigh, uint64_t guidLow, IVorlaInterface* ptr);
};

enum GfxDeviceEventType : int
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};
typedef GfxDeviceEventType VorlaGfxDeviceEventType;

typedef void (*IVorlaGraphicsDeviceEventCallback)(VorlaGfxDeviceEventType eventType);

struct IVorlaGraphics : IVorlaInterface
{
    // The renderer of the last initialize event; 4 (null) before any.
    GfxDeviceRenderer (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(IVorlaGraphicsDeviceEventCallback callback);
    // Removes the first registration of the callback.
    void (*UnregisterDeviceEventCallback)(IVorlaGraphicsDeviceEventCallback callback);
    // Reserves `count` render-event ids; any thread. Returns the new next id.
    int (*ReserveEventIDRange)(int count);
};

// The rendering events a plug-in's texture-update callback receives.
enum VorlaRenderingEvent : int
{
    kVorlaRenderingExtEventUpdateTextureBegin = 7,
    kVorlaRenderingExtEventUpdateTextureEnd = 8,
};

// What a texture-update callback is told and may answer: at the begin event
// the engine fills the texture's size and format and clears texData; a
// callback that sets texData hands over width x height pixels in that format,
// valid until the end event.
struct VorlaRenderingExtTextureUpdateParams
{
    void* texData;
    uint32_t userData;
    uint32_t textureID;
    uint32_t format;
    uint32_t width;
    uint32_t height;
    uint32_t bpp;
};
static_assert(sizeof(VorlaRenderingExtTextureUpdateParams) == 32, "the record plug-ins see");

// What a custom-blit callback is told (event 6): the source texture (0 for
// none), the destination's colour surface (null for none) and the values the
// command buffer recorded.
struct VorlaRenderingExtCustomBlitParams
{
    uint32_t source;
    void* destination;
    uint32_t command;
    uint32_t commandParam;
    uint32_t commandFlags;
};
static_assert(sizeof(VorlaRenderingExtCustomBlitParams) == 32, "the record plug-ins see");

constexpr VorlaInterfaceGUID kIVorlaGraphicsGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};
