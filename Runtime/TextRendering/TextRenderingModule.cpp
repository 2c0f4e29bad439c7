/*
 * Connects the text mesh cache and a font query to the rest of the engine through one interface
 * object. RegisterModule_TextRendering gives the module manager the callbacks; its initialize
 * callback creates the object, publishes it with SetITextRendering and hooks garbage collection
 * and flushing into the player loop, graphics clean-up and load clean-up. The object has no state
 * of its own: the entries live in the static cache of TextMeshGeneratorImpl, which the hooks reach
 * directly.
 */
#include "Runtime/TextRendering/TextRenderingModule.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/PlayerGraphicsHooks.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

namespace
{
using TextRenderingPrivate::TextMeshGeneratorImpl;

class TextRenderingModule : public TextRendering::ITextRendering
{
public:
    TextRendering::TextMeshGenerator* TMGenGet(const UTF16String& text, TextRendering::Font* font, int anchor,
                                               int alignment, float wrapWidth, float tabSize, float lineSpacing,
                                               bool richText, bool pixelCorrect, ColorRGBA32 color,
                                               float pixelsPerUnit, int fontSize, int fontStyle) override
    {
        return TextMeshGeneratorImpl::Get(text, font != nullptr ? &font->GetImpl() : nullptr, anchor, alignment,
                                          wrapWidth, tabSize, lineSpacing, richText, pixelCorrect, color,
                                          pixelsPerUnit, fontSize, fontStyle);
    }
    // The cast is unchecked: the entry must come from TMGenGet and must not have been collected or
    // flushed since. The same holds for the index query below.
    Vector2f TMGenGetCursorPosition(TextRendering::TextMeshGenerator* entry, const Rectf& rect, int index) override
    {
        return static_cast<TextMeshGeneratorImpl*>(entry)->GetCursorPosition(rect, index);
    }
    int TMGenGetCursorIndexAtPosition(TextRendering::TextMeshGenerator* entry, const Rectf& rect, Vector2f point) override
    {
        return static_cast<TextMeshGeneratorImpl*>(entry)->GetCursorIndexAtPosition(rect, point);
    }
    void TMGenFlush() override { TextMeshGeneratorImpl::Flush(); }
    int FontGetNumCharactersThatFitWithinWidth(TextRendering::Font& font, const UTF16String& text, float width,
                                               int size, int style) override
    {
        return int(font.GetImpl().GetNumCharactersThatFitWithinWidth(text, width, size, uint32_t(style)));
    }
};

// Doubles as the mark that start-up has run; InitializeTextRenderingModule returns early while it
// is set.
TextRenderingModule* gModule = nullptr;

void GarbageCollectTextMeshes()
{
    TextMeshGeneratorImpl::GarbageCollect();
}

// Hooked up in three places, so it can run several times in a row; on an empty cache it does
// nothing.
void FlushTextMeshes()
{
    TextMeshGeneratorImpl::Flush();
}

// Registers nothing: the script Font's internal calls are added by InstallTextRenderingLayerHooks.
void RegisterModuleICalls_TextRendering() {}
void InitializeModule_TextRendering()
{
    InitializeTextRenderingModule();
}
void CleanupModule_TextRendering()
{
    CleanupTextRenderingModule();
}
} // namespace

namespace TextRenderingPrivate
{
// The flush comes first because text meshes take their layout from the cache; without it,
// ApplyToMesh could get an entry laid out earlier. Entry pointers held elsewhere become invalid.
void ApplyToMeshes()
{
    TextMeshGeneratorImpl::Flush();
    dynamic_array<Object*> meshes(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<TextMesh>(), meshes, false);
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}
} // namespace TextRenderingPrivate

void RegisterModule_TextRendering()
{
    ModuleManager* manager = ModuleManager::Get();
    manager->GetRegisterInternalCallsCallbacks().Register(&RegisterModuleICalls_TextRendering);
    manager->GetInitializeModuleCallbacks().Register(&InitializeModule_TextRendering);
    manager->GetCleanupModuleCallbacks().Register(&CleanupModule_TextRendering);
}

void InitializeTextRenderingModule()
{
    if (gModule != nullptr)
        return;
    gModule = VORLA_NEW(TextRenderingModule, kMemFont)();
    TextRendering::SetITextRendering(gModule);
    gPlayerLoopCallbacks.CleanUp.TextRenderingGarbageCollect = &GarbageCollectTextMeshes;
    // The hooks are read, changed in one member and written back, so the members set by others
    // survive.
    PlayerGraphicsHooks graphics = GetPlayerGraphicsHooks();
    graphics.textRenderingCleanup = &FlushTextMeshes;
    SetPlayerGraphicsHooks(graphics);
    // CleanupTextRenderingModule leaves this callback registered, so the check keeps a later start
    // from adding it twice.
    if (!GlobalCallbacks::Get().cleanupAfterLoad.IsRegistered(&FlushTextMeshes))
        GlobalCallbacks::Get().cleanupAfterLoad.Register(&FlushTextMeshes);
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Register(&TextRenderingPrivate::FontImpl::LoadAllFonts);
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Register(&FlushTextMeshes);
}

void CleanupTextRenderingModule()
{
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Unregister(&TextRenderingPrivate::FontImpl::LoadAllFonts);
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Unregister(&FlushTextMeshes);
    if (gModule != nullptr)
        VORLA_DELETE(gModule, kMemFont);
    TextRendering::SetITextRendering(nullptr);
    // The device clean-up callback is already unregistered here, so entries still in the cache are
    // destroyed directly.
    TextMeshGeneratorImpl::Flush();
}
