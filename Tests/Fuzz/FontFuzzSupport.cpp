#include "Tests/Fuzz/FontFuzzSupport.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Tests/Fuzz/FuzzObjectModel.h"

namespace
{
void RegisterFontClasses()
{
    RegisterAllClasses();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    TextRendering::RegisterClass_Font();
}
} // namespace

void PrepareFontFuzzing()
{
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterFontClasses);
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        return true;
    }();
    (void)ready;
}

TextRendering::Font* NewFuzzFont()
{
    TextRendering::Font* font = static_cast<TextRendering::Font*>(Object::Produce(
        TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault));
    font->Reset();
    return font;
}
