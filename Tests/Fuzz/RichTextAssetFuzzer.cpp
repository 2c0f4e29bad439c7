// Stored rich-text assets: a type tree and the data of a font asset, sprite
// asset, style sheet or settings object, read through the class's command
// queue, then turned into the records the searches use, whose lookups are
// built and searched. Byte 0: its low two bits pick the class, bit 7 swaps
// the tree blob's byte order; then the tree's blob, then the data.
// Seeds: each class's own tree with its fields as the streamed writer stores
// them, filled (glyphs, a repeated kerning pair, sprites, styles) and empty.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Mono/DravikInitialization.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntimeHooks.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Core/FontUtilities.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

namespace
{
using namespace Scrivo;

// Both entry points get their class from AssetClass, whose first call boots the engine, and both
// wrap the script object in a ScriptObject, so seeds are written and inputs are read by the same
// field walk. An input goes from the tree blob through a SafeBinaryRead into a new object, and Use
// then turns that object into a record and searches it. Seed writing runs the other way, from an
// object to a generated tree and its bytes. An index into this table also picks the branch in Use
// and NewFilled, so the three must keep the same order.
const char* const kClassNames[] = {"SCV_FontAsset", "SCV_SpriteAsset", "SCV_StyleSheet", "SCV_Settings"};

ScriptingClassPtr AssetClass(int which)
{
    // The static's initialiser runs the boot once per process; later calls only look up the class.
    // The steps depend on their order: types are registered before they are initialised, and the
    // manager has its assembly names and its place in the context before it loads.
    static const bool started = [] {
        InitializeFuzzObjectModel([] {
            RegisterAllClasses();
            RegisterScriptingClasses();
        });
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        const char* argv[] = {"vorla_fuzz_richtextasset"};
        InitializeDravikFromMain("Data/Managed", "Data/Managed", 1, argv);
        RegisterEngineScriptClasses();
        RegisterRichTextScriptClasses();
        ManagerContextInitializeClasses();
        MonoManager* manager = static_cast<MonoManager*>(
            Object::Produce(TypeOf<MonoManager>(), TypeOf<MonoManager>(), 0, kMemManager, kCreateObjectDefault));
        dynamic_array<core::string> names;
        for (const char* name : {"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.UI.dll", "Scrivo.dll"})
            names.push_back(core::string(name));
        manager->SetAssemblyNames(names);
        SetManagerPtrInContext(kMonoManager, manager);
        manager->LoadAssemblies();
        manager->RebuildCommonScriptingClasses();
        AddCommonTransferFunctionsToScriptingTraitsCache();
        QuietFuzzLog();
        return true;
    }();
    (void)started;
    // The mask keeps the index inside the four names: 5 & 3 gives 1, the sprite asset.
    return RichTextClass(kClassNames[which & 3]);
}

struct ScriptObject
{
    ScriptingObjectPtr object;
    ScriptingClassPtr klass;
    // The root's type string, also passed to BeginTransfer and TransferWithTypeString; all three
    // have to agree for a seed's tree to match on reading.
    static const char* GetTypeString() { return "MonoBehaviour"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    template<class T>
    void Transfer(T& transfer)
    {
        // One body serves reading, tree generation and writing, so a seed's tree and its data come
        // from the same walk over the fields.
        TransferScriptingObject(transfer, object, klass, nullptr);
    }
};

// Builds the records and runs their lookups, then drops them.
void Use(int which, DravikObject* asset)
{
    switch (which & 3)
    {
        case 0:
            if (SCV_FontAsset* font = FontAssetOf(reinterpret_cast<FontAssetScript*>(asset)))
            {
                // Comes before the queries, so that they search what was built from this input's
                // data.
                font->ReadFontDefinition();
                // 65 is the id two glyphs of the filled seed share, so it can be found there; -1
                // is no valid code point.
                for (int32_t code : {0, 9, 32, 65, 0x25A1, -1})
                    (void)font->HasCharacter(code, true);
            }
            break;
        case 1:
            if (SCV_SpriteAsset* sprites = SpriteAssetOf(reinterpret_cast<SpriteAssetScript*>(asset)))
            {
                int32_t index = 0;
                (void)SCV_SpriteAsset::SearchForSpriteByUnicode(sprites, 65, true, index);
                (void)SCV_SpriteAsset::SearchForSpriteByHashCode(sprites, 0, true, index);
            }
            break;
        case 2:
            if (SCV_StyleSheet* sheet = StyleSheetOf(reinterpret_cast<StyleSheetScript*>(asset)))
                (void)sheet->GetStyleInternal(0);
            break;
        default:
            if (SCV_Settings* settings = SettingsOf(reinterpret_cast<SettingsScript*>(asset)))
                (void)settings->linebreakingRules();
            break;
    }
    // Each case breaks to here instead of returning, so the record is dropped even when a lookup
    // was skipped for a null record.
    DestroyAssetRecord(asset);
}

template<class T>
T* NewRecord(const char* name)
{
    // The cast is unchecked: T has to be the layout of the class that name finds, or the callers'
    // field writes land in the wrong place.
    return reinterpret_cast<T*>(dravik_object_new(RichTextClass(name)));
}

DravikObject* NewFilled(int which)
{
    auto* asset = reinterpret_cast<DravikObject*>(scripting_object_new(AssetClass(which)));
    if (which == 0)
    {
        auto* font = reinterpret_cast<FontAssetScript*>(asset);
        font->m_fontInfo = NewRecord<FaceInfoScript>("FaceInfo");
        font->m_fontInfo->pointSize = 48;
        font->m_fontInfo->ascender = 44;
        font->m_fontInfo->descender = -11;
        font->m_glyphInfoList = dravik_list_new(RichTextClass("SCV_Glyph"), 0);
        // 65 appears twice, so building the glyph lookup meets a duplicate id.
        for (int32_t code : {65, 86, 65})
        {
            auto* glyph = NewRecord<TextElementScript>("SCV_Glyph");
            glyph->id = code;
            glyph->xAdvance = 30;
            dravik_list_add(font->m_glyphInfoList, glyph);
        }
        font->m_kerningInfo = NewRecord<KerningTableScript>("KerningTable");
        font->m_kerningInfo->kerningPairs = dravik_list_new(RichTextClass("KerningPair"), 0);
        // Both passes add the same pair, 65 then 86 with offset -3, so the second repeats a key
        // already in the table. Both ids are in the glyph list above.
        for (int i = 0; i < 2; ++i)
        {
            auto* pair = NewRecord<KerningPairScript>("KerningPair");
            pair->m_FirstGlyph = 65;
            pair->m_SecondGlyph = 86;
            pair->xOffset = -3;
            dravik_list_add(font->m_kerningInfo->kerningPairs, pair);
        }
        font->fontWeights = dravik_array_new(RichTextClass("SCV_FontWeights"), 10);
        font->tabSize = 10;
    }
    else if (which == 1)
    {
        auto* sprites = reinterpret_cast<SpriteAssetScript*>(asset);
        sprites->spriteInfoList = dravik_list_new(RichTextClass("SCV_Sprite"), 0);
        auto* sprite = NewRecord<SpriteScript>("SCV_Sprite");
        sprite->name = dravik_string_new("Square");
        // The value Use searches for, so this seed holds a matching sprite.
        sprite->unicode = 65;
        dravik_list_add(sprites->spriteInfoList, sprite);
    }
    else if (which == 2)
    {
        auto* sheet = reinterpret_cast<StyleSheetScript*>(asset);
        sheet->m_StyleList = dravik_list_new(RichTextClass("SCV_Style"), 0);
        auto* style = NewRecord<StyleScript>("SCV_Style");
        style->m_Name = dravik_string_new("H1");
        style->m_OpeningDefinition = dravik_string_new("<b>");
        dravik_list_add(sheet->m_StyleList, style);
    }
    else
    {
        auto* settings = reinterpret_cast<SettingsScript*>(asset);
        settings->m_defaultFontAssetPath = dravik_string_new("Fonts & Materials/");
        settings->m_fallbackFontAssets = dravik_list_new(RichTextClass("SCV_FontAsset"), 0);
    }
    return asset;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Byte 0 is read next, so an empty input ends here, before the boot.
    if (size < 1)
        return 0;
    // For example, 0x82 picks class 2, the style sheet, with the blob's bytes swapped; bits 2 to 6
    // have no effect.
    const int which = data[0] & 3;
    ScriptingClassPtr klass = AssetClass(which);
    TypeTree tree(kMemTempAlloc);
    const uint8_t* cursor = data + 1;
    // Moves cursor past the blob. A tree that can't be read ends the input before an object is
    // created.
    if (!tree.BlobRead(cursor, data + size, 17, (data[0] & 0x80) != 0))
        return 0;
    // What the tree left: with 500 bytes and a 300-byte blob, cursor stands at offset 301 and 199
    // bytes remain. It may be zero.
    const size_t length = static_cast<size_t>(data + size - cursor);
    ScriptObject target{scripting_object_new(klass), klass};
    MemoryCacheReader reader(cursor, length, 64);
    SafeBinaryRead transfer;
    CachedReader& cache = transfer.Init(tree.Root(), 0, length, 0u, kMemTempAlloc);
    cache.InitRead(reader, 0, length);
    ConversionFunction* converter = nullptr;
    // Zero means the root was not matched: nothing is read, EndTransfer is not called, and Use
    // gets the object as it was created.
    if (transfer.BeginTransfer("Base", "MonoBehaviour", &converter, true) != 0)
    {
        target.Transfer(transfer);
        transfer.EndTransfer();
    }
    cache.End();
    Use(which, reinterpret_cast<DravikObject*>(target.object));
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    for (int which = 0; which < 4; ++which)
        for (bool filled : {true, false})
        {
            ScriptingClassPtr klass = AssetClass(which);
            ScriptObject value{filled ? reinterpret_cast<ScriptingObjectPtr>(NewFilled(which)) : scripting_object_new(klass), klass};
            TypeTree tree(kMemTempAlloc);
            GenerateTypeTreeTransfer generate(tree, 0, nullptr, 0);
            generate.TransferWithTypeString(value, "Base", "MonoBehaviour");
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            // The class index alone leaves bit 7 clear, which agrees with the unswapped blob
            // written next.
            bytes.push_back(uint8_t(which));
            tree.BlobWrite(bytes, false);
            dynamic_array<uint8_t> stored(kMemTempAlloc);
            MemoryCacheWriter writer(stored);
            StreamedBinaryWrite<false> write;
            write.Init(0).InitWrite(writer);
            value.Transfer(write);
            // Has to come before the copy below, as the cached writer may still hold bytes that
            // have not reached stored.
            write.GetCachedWriter().CompleteWriting();
            // Follows the blob with no length or padding, because the reader takes its data from
            // wherever BlobRead stopped.
            bytes.insert(bytes.end(), stored.begin(), stored.end());
            const std::string name = std::string("seed-") + kClassNames[which] + (filled ? "-filled" : "-empty");
            if (!SaveFuzzSeed(folder, name, bytes.data(), bytes.size()))
                return false;
        }
    return true;
}
