#pragma once
// Shader tags: tag names and values ("LightMode", "ForwardBase") as ids from
// one case-insensitive, process-wide registry. Lookups from any thread;
// Initialize and Cleanup in the shader layer's start-up and shutdown.

#include "Runtime/Core/String.h"

#include <cstdint>

// 0 is the empty text.
struct ShaderTagID
{
    int32_t id = 0;

    bool operator==(const ShaderTagID& o) const { return id == o.id; }
    bool operator!=(const ShaderTagID& o) const { return id != o.id; }
    bool operator<(const ShaderTagID& o) const { return id < o.id; }
};

namespace shadertag
{
enum { kPassLightModeCount = 15 };

extern ShaderTagID kLightMode;
extern ShaderTagID kShadowCaster;
extern ShaderTagID kShadowCollector;
extern ShaderTagID kVertex;
extern ShaderTagID kVertexLM;
extern ShaderTagID kVertexLMRGBM;
extern ShaderTagID kTrue;
extern ShaderTagID kQueue;
extern ShaderTagID kRequireOptions;
extern ShaderTagID kForceNoShadowCasting;
extern ShaderTagID kIgnoreProjector;
extern ShaderTagID kShadowSupport;
extern ShaderTagID kPassFlags;
extern ShaderTagID kRenderType;
extern ShaderTagID kDisableBatching;
extern ShaderTagID kLodFading;
extern ShaderTagID kRenderPipeline;
// The pass light modes by light-mode number.
extern ShaderTagID kPassLightModeTagNameIDs[kPassLightModeCount];

// Registers the text when new; the empty text is 0 and is not registered.
ShaderTagID GetShaderTagID(const core::string& text);
// The text first registered for the id; "" for 0, "<unknown tag>" for an id
// nobody holds.
core::string GetShaderTagName(ShaderTagID id);
void Initialize();
void Cleanup();
} // namespace shadertag
