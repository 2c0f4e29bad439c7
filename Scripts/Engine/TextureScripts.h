#pragma once
// Script side of textures and sprites: Texture with Texture2D and
// RenderTexture, Sprite, the sprite geometry queries of DataUtility and the
// atlas requests of SpriteAtlasManager, which hand a native request to the
// script event and give the handlers a cached action back into native code.
// Main thread.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"

#include <cstdint>

namespace VorlaEngineScripts
{
struct TextureScript
{
    ObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Texture";
};

struct Texture2DScript
{
    TextureScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Texture2D";
};

struct RenderTextureScript
{
    TextureScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.RenderTexture";
};

struct SpriteScript
{
    ObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Sprite";
};

// SpriteAtlasManager's statics: the atlasRequested event
// (SpriteAtlasManager/RequestAtlasCallback) and the cached action bound to
// Register, made on first need.
struct SpriteAtlasManagerStatics
{
    DravikObject* atlasRequested;
    DravikObject* s_RegisterDelegate;
};
SpriteAtlasManagerStatics& SpriteAtlasRequests();

int32_t TextureWidth(TextureScript* self);
int32_t TextureHeight(TextureScript* self);
void Texture2DConstruct(Texture2DScript* self, int32_t width, int32_t height);
void Texture2DApply(Texture2DScript* self);
SpriteScript* SpriteCreate(Texture2DScript* texture, RectScript rect, Vector2Script pivot);
// Whether a handler heard the request.
bool SpriteAtlasManagerRequestAtlas(DravikString* tag);

std::span<const DravikClassDefinition> GetTextureScriptClasses();
} // namespace VorlaEngineScripts
