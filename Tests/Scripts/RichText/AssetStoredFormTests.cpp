// Font assets, sprite assets, style sheets and settings as stored script
// objects: written by the Tools writer, their type tree read by an independent
// decoder, loaded back from the file and turned into the records the searches use.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Core/TextUtilities.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/RichTextAssets/ScriptAssets.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

using namespace Scrivo;

namespace
{
// Returns the plain object pointer. Callers cast it to the struct that mirrors the class, and
// nothing checks the pairing, so the name passed here and the cast at the call must agree.
DravikObject* NewRecord(const char* className)
{
    return dravik_object_new(RichTextClass(className));
}

DravikObject* NewList(const char* elementClass)
{
    return dravik_list_new(RichTextClass(elementClass), 0);
}

// Each test gets its own file and its own persistent manager. WriteAssets has to succeed before
// Load is used, since Load finds objects only through the file at m_Path.
class AssetStoredForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs before every test, but a function-local static is initialised once per
        // process, so these two calls are not repeated for the second test.
        static const bool once = [] {
            AddCommonTransferFunctionsToScriptingTraitsCache();
            InitializeAsyncReadManager();
            return true;
        }();
        (void)once;
        RegisterRichTextScriptClasses();
        // Nested records are stored only for classes of listed images.
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "ScriptingTests.dll",
                                            "VorlaEngine.UI.dll", "Scrivo.dll"});
        InitializeBatchDelete();
        InitPathNamePersistentManager();
        m_Path = MakeTestFolder("richtext-assets") + "/assets";
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the persistent manager, then batch deletion, then the
        // script manager. The one-time initialisation and the class registration stay in place for
        // later tests.
        CleanupPersistentManager();
        CleanupBatchDelete();
        ScriptingTests::RestoreStandardMonoManager();
    }

    // Font A (two glyphs, the (A, V) pair, B as fallback and as weight 7),
    // font B, a sheet with one style and settings naming A and the sheet.
    bool WriteAssets()
    {
        // Three scripts serve four assets, because both fonts share fontScript. An asset's script
        // decides which struct its fields may be viewed as further down.
        MonoScript* fontScript = RichTextAssets::NewScript("Scrivo", "SCV_FontAsset", "Scrivo.dll");
        MonoScript* sheetScript = RichTextAssets::NewScript("Scrivo", "SCV_StyleSheet", "Scrivo.dll");
        MonoScript* settingsScript = RichTextAssets::NewScript("Scrivo", "SCV_Settings", "Scrivo.dll");
        MonoBehaviour* a = RichTextAssets::NewScriptAsset(*fontScript, "Font A");
        MonoBehaviour* b = RichTextAssets::NewScriptAsset(*fontScript, "Font B");
        MonoBehaviour* sheet = RichTextAssets::NewScriptAsset(*sheetScript, "Sheet");
        MonoBehaviour* settings = RichTextAssets::NewScriptAsset(*settingsScript, "Settings");
        if (a == nullptr || b == nullptr || sheet == nullptr || settings == nullptr)
            return false;
        // FieldsOf gives the script object behind the asset, and these casts lay the mirror struct
        // over it. Writing through fa therefore changes what the writer stores for Font A.
        auto* fa = reinterpret_cast<FontAssetScript*>(RichTextAssets::FieldsOf(*a));
        auto* fb = reinterpret_cast<FontAssetScript*>(RichTextAssets::FieldsOf(*b));
        fa->m_fontInfo = reinterpret_cast<FaceInfoScript*>(NewRecord("FaceInfo"));
        fa->m_fontInfo->name = dravik_string_new("DejaVu Sans");
        fa->m_fontInfo->pointSize = 48;
        fa->m_fontInfo->ascender = 44.5f;
        fa->m_fontInfo->descender = -11.3f;
        fa->m_fontInfo->padding = 8;
        fa->m_glyphInfoList = NewList("SCV_Glyph");
        // V (86) goes in before A (65), so the list is deliberately not in code order. The loading
        // test expects 86 at index 0 and would notice a list sorted on the way.
        for (int32_t code : {86, 65})
        {
            auto* glyph = reinterpret_cast<TextElementScript*>(NewRecord("SCV_Glyph"));
            glyph->id = code;
            // The two advances differ, so reading 32.8 at index 1 after loading shows that the
            // values stayed with their own glyphs.
            glyph->xAdvance = code == 65 ? 32.8f : 32.0f;
            glyph->width = 30;
            dravik_list_add(fa->m_glyphInfoList, glyph);
        }
        fa->m_kerningInfo = reinterpret_cast<KerningTableScript*>(NewRecord("KerningTable"));
        fa->m_kerningInfo->kerningPairs = NewList("KerningPair");
        auto* pair = reinterpret_cast<KerningPairScript*>(NewRecord("KerningPair"));
        pair->m_FirstGlyph = 65;
        pair->m_SecondGlyph = 86;
        // The offset is written to xOffset, yet the loading test reads it back as the first
        // glyph's xAdvance adjustment. Changing this number means changing that check too.
        pair->xOffset = -3.07f;
        dravik_list_add(fa->m_kerningInfo->kerningPairs, pair);
        fa->fallbackFontAssets = NewList("SCV_FontAsset");
        // The list holds the script object of Font B itself. It must come back as a reference to
        // the asset stored under id 11, not as a copy of its fields.
        dravik_list_add(fa->fallbackFontAssets, fb);
        fa->fontWeights = dravik_array_new(RichTextClass("SCV_FontWeights"), 10);
        // Of the ten slots only index 7 gets a typeface. Index 0 is left empty, and the loading
        // test expects it to read null.
        dravik_array_data<FontWeightsScript>(fa->fontWeights)[7].regularTypeface = fb;
        fa->tabSize = 4;
        fa->boldSpacing = 7;

        auto* ss = reinterpret_cast<StyleSheetScript*>(RichTextAssets::FieldsOf(*sheet));
        ss->m_StyleList = NewList("SCV_Style");
        auto* style = reinterpret_cast<StyleScript*>(NewRecord("SCV_Style"));
        style->m_Name = dravik_string_new("Title");
        // Three characters long, which is the size the loading test expects of the opening tag
        // array.
        style->m_OpeningDefinition = dravik_string_new("<b>");
        dravik_list_add(ss->m_StyleList, style);

        auto* st = reinterpret_cast<SettingsScript*>(RichTextAssets::FieldsOf(*settings));
        st->m_defaultFontAsset = fa;
        st->m_defaultStyleSheet = ss;
        st->m_warningsDisabled = 1;
        st->m_defaultFontAssetPath = dravik_string_new("Fonts & Materials/");

        SerializedFileWriter writer(true);
        // The numbers are the ids by which objects are found in the file: 1 to 3 for the scripts,
        // 10 to 13 for the assets. The loading test uses the same numbers, so both places have to
        // change together.
        writer.AddObject(*fontScript, 1);
        writer.AddObject(*sheetScript, 2);
        writer.AddObject(*settingsScript, 3);
        writer.AddObject(*a, 10);
        writer.AddObject(*b, 11);
        writer.AddObject(*sheet, 12);
        writer.AddObject(*settings, 13);
        // The result is held back until the objects are destroyed, so a failed write cleans up in
        // the same way as a successful one.
        const bool written = writer.WriteToFile(core::string(m_Path.c_str()));
        // The objects go only after the file is written, and the assets go before the scripts they
        // use. What Load returns afterwards therefore comes from the file and not from these
        // instances.
        for (Object* object : std::initializer_list<Object*>{a, b, sheet, settings, fontScript, sheetScript, settingsScript})
            DestroySingleObject(object);
        return written;
    }

    template<class T>
    T* Load(int64_t pathID)
    {
        // Goes from path and file id to an instance id, and the PPtr then resolves that id to the
        // object. An object that is not a MonoBehaviour gives null. T itself is not checked, so it
        // must match the script of the asset behind pathID.
        const int32_t id = GetPersistentManager().GetInstanceIDFromPathAndFileID(core::string(m_Path.c_str()), pathID);
        MonoBehaviour* asset = dynamic_pptr_cast<MonoBehaviour>(PPtr<Object>(id));
        return asset != nullptr ? reinterpret_cast<T*>(asset->GetInstance()) : nullptr;
    }

    std::string m_Path;
};
} // namespace

TEST_F(AssetStoredForm, FontAssetFieldsAreStoredInDeclarationOrder)
{
    ASSERT_TRUE(WriteAssets());
    int status = -1;
    // Error output is merged into the captured text, so a Python failure shows its message in the
    // assertion below. The test needs python3 on the path.
    const std::string out = RunCommand("python3 '" VORLA_SOURCE_DIR "/Tests/Tools/decode_script_behaviour.py' '" + m_Path + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    // Only the first line is examined, and the checks at the end need it to be Font A, the one
    // font given a point size and a face name. Without a line break the whole output is taken.
    const std::string first = out.substr(0, out.find('\n'));
    size_t at = 0;
    // The quotes are part of each search text. Without the closing one, "material" would also
    // match "materialHashCode" and the order check would say little.
    for (const char* field : {"\"hashCode\"", "\"material\"", "\"materialHashCode\"", "\"fontAssetKind\"", "\"m_fontInfo\"", "\"atlas\"",
                              "\"m_glyphInfoList\"", "\"m_kerningInfo\"", "\"m_kerningPair\"", "\"fallbackFontAssets\"",
                              "\"fontCreationSettings\"", "\"fontWeights\"", "\"m_characterSet\"", "\"normalStyle\"",
                              "\"normalSpacingOffset\"", "\"boldStyle\"", "\"boldSpacing\"", "\"italicStyle\"", "\"tabSize\"",
                              "\"m_oldTabSize\""})
    {
        // The search starts where the previous field was found, so a field stored earlier than its
        // predecessor is not seen and the assertion fails, even if its name occurs in the line.
        const size_t found = first.find(field, at);
        ASSERT_NE(found, std::string::npos) << field << " after offset " << at << "\n" << first;
        at = found;
    }
    // The value was assigned as the integer 48 but is decoded as 48.0, so this also pins the
    // stored type as floating point.
    EXPECT_NE(first.find("\"pointSize\": 48.0"), std::string::npos) << first;
    EXPECT_NE(first.find("\"name\": \"DejaVu Sans\""), std::string::npos) << first;
}

TEST_F(AssetStoredForm, LoadedAssetsBecomeTheRecordsTheSearchesUse)
{
    ASSERT_TRUE(WriteAssets());
    // Scripts first, then each asset after those it names, as a resources
    // load preloads them: a reference to an asset not yet loaded reads null.
    for (int64_t script : {1, 2, 3, 11, 12})
        ASSERT_NE(nullptr, static_cast<Object*>(PPtr<Object>(GetPersistentManager().GetInstanceIDFromPathAndFileID(
                               core::string(m_Path.c_str()), script))));
    FontAssetScript* b = Load<FontAssetScript>(11);
    FontAssetScript* a = Load<FontAssetScript>(10);
    SettingsScript* settingsScript = Load<SettingsScript>(13);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(settingsScript, nullptr);
    SCV_FontAsset* font = FontAssetOf(a);
    ASSERT_NE(font, nullptr);
    // Asking twice must give the same record. The later checks compare record pointers for the
    // fallback, the weight and the default font, which works only if each asset has a single
    // record.
    EXPECT_EQ(font, FontAssetOf(a));
    EXPECT_EQ(font->GetInstanceID(), a->asset.base.base.m_CachedPtr->GetInstanceID());
    EXPECT_EQ(font->name, "Font A");
    ASSERT_NE(font->fontInfo(), nullptr);
    EXPECT_EQ(font->fontInfo()->pointSize, 48);
    EXPECT_EQ(font->fontInfo()->name, "DejaVu Sans");
    ASSERT_EQ(font->glyphInfoList().size(), 2u);
    EXPECT_EQ(font->glyphInfoList()[0]->id, 86);   // stored order is kept
    EXPECT_FLOAT_EQ(font->glyphInfoList()[1]->xAdvance, 32.8f);
    ASSERT_EQ(font->fallbackFontAssets.size(), 1u);
    EXPECT_EQ(font->fallbackFontAssets[0], FontAssetOf(b));
    // The fallback entry and the weight slot both lead to the one record of Font B, just as both
    // were stored from the same object.
    EXPECT_EQ(font->fontWeights[7].regularTypeface, FontAssetOf(b));
    EXPECT_EQ(font->fontWeights[0].regularTypeface, nullptr);
    EXPECT_EQ(font->tabSize, 4);

    SCV_Settings* settings = SettingsOf(settingsScript);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->defaultFontAsset, font);
    EXPECT_TRUE(settings->warningsDisabled);
    EXPECT_EQ(settings->defaultFontAssetPath, "Fonts & Materials/");
    // No line-breaking assets: both maps are empty.
    EXPECT_TRUE(settings->linebreakingRules().leadingCharacters.empty());
    ASSERT_NE(settings->defaultStyleSheet, nullptr);
    // GetStyle takes no sheet and searches the installed one, so the loaded sheet must be
    // installed before the lookup.
    SCV_StyleSheet::SetInstance(settings->defaultStyleSheet);
    const int32_t titleHash = GetSimpleHashCode(u"Title");
    SCV_Style* title = SCV_StyleSheet::GetStyle(titleHash);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->m_OpeningTagArray.size(), 3u);
    {
        // The sheet's script entry points: the script style by hash, a key
        // moved to a new hash, and the dictionary rebuilt from the names.
        DravikClass* sheetClass = RichTextClass("SCV_StyleSheet");
        DravikMethod* getStyle = dravik_class_get_method_from_name(sheetClass, "GetStyle", 1);
        DravikMethod* updateKey = dravik_class_get_method_from_name(sheetClass, "UpdateStyleDictionaryKey", 2);
        DravikMethod* refresh = dravik_class_get_method_from_name(sheetClass, "RefreshStyles", 0);
        ASSERT_TRUE(getStyle != nullptr && updateKey != nullptr && refresh != nullptr);
        // The hash is taken by value and its address passed on, which is valid for the length of
        // the call. A hash without a style gives null, as the lookup of titleHash + 1 shows.
        auto styleOf = [getStyle](int32_t hash) {
            void* arguments[] = {&hash};
            return reinterpret_cast<StyleScript*>(dravik_runtime_invoke(getStyle, nullptr, arguments, nullptr));
        };
        StyleScript* titleScript = styleOf(titleHash);
        ASSERT_NE(titleScript, nullptr);
        EXPECT_EQ(dravik_string_to_utf8(titleScript->m_Name), "Title");
        EXPECT_EQ(styleOf(titleHash + 1), nullptr);
        int32_t from = titleHash, to = 12345;
        void* keys[] = {&from, &to};
        // This method is called on the installed sheet's script object, whereas GetStyle and
        // RefreshStyles are called without an instance. The two keys are passed by address, old
        // key first.
        dravik_runtime_invoke(updateKey, SCV_StyleSheet::Installed()->m_Script, keys, nullptr);
        EXPECT_EQ(styleOf(titleHash), nullptr);
        EXPECT_EQ(styleOf(12345), titleScript);
        // A key moved onto one the dictionary holds fails as the dictionary's add does.
        int32_t same = 12345;
        // Old and new key are both 12345, so the add finds that key still taken. The lookup after
        // the failure checks that the entry was not lost on the way.
        void* taken[] = {&same, &same};
        DravikObject* failure = nullptr;
        dravik_runtime_invoke(updateKey, SCV_StyleSheet::Installed()->m_Script, taken, &failure);
        ASSERT_NE(failure, nullptr);
        EXPECT_STREQ(dravik_class_get_name(dravik_object_get_class(failure)), "ArgumentException");
        EXPECT_EQ(styleOf(12345), titleScript);
        // The rebuild works from the style's name, so the moved key 12345 disappears and the hash
        // of "Title" leads to the same script object again.
        dravik_runtime_invoke(refresh, nullptr, nullptr, nullptr);
        EXPECT_EQ(styleOf(titleHash), titleScript);
        EXPECT_EQ(styleOf(12345), nullptr);
    }
    // The installed sheet is shared state that outlasts this test, so it is cleared before the
    // fixture tears the assets down.
    SCV_StyleSheet::SetInstance(nullptr);

    // The script queries: presence by code, char and text, the missing units
    // listed, and the glyph codes in list order.
    DravikClass* fontClass = RichTextClass("SCV_FontAsset");
    // HasCharacter has an Int32 and a Char form with the same number of parameters, so name and
    // count cannot tell them apart. This compares the full parameter type names instead, joined by
    // commas without spaces.
    auto query = [&](const char* name, const char* parameters, std::vector<void*> arguments, bool isStatic = false) {
        for (DravikMethod* m : dravik_class_get_methods(fontClass))
        {
            std::string signature;
            for (int i = 0; i < dravik_method_get_param_count(m); ++i)
                signature += (i > 0 ? "," : "") + std::string(dravik_type_get_name(dravik_method_get_param_type(m, i)));
            if (std::string(dravik_method_get_name(m)) == name && signature == parameters)
                return dravik_runtime_invoke(m, isStatic ? nullptr : &a->asset.base.base.header, arguments.data(), nullptr);
        }
        // The null returned here would read as false in truth and satisfy an EXPECT_FALSE, so an
        // unmatched signature has to be reported as a failure of its own.
        ADD_FAILURE() << name << "(" << parameters << ")";
        return static_cast<DravikObject*>(nullptr);
    };
    auto truth = [](DravikObject* boxed) { return boxed != nullptr && *static_cast<bool*>(dravik_object_unbox(boxed)); };
    int32_t codeA = 65;
    // The check applies only while the dictionary is not yet built. HasCharacter then answers
    // false even for a stored glyph, because asking does not build it; the characterDictionary
    // call below does.
    if (!font->HasCharacterDictionary())
    {
        EXPECT_FALSE(truth(query("HasCharacter", "System.Int32", {&codeA}))) << "before the definition is read";
    }
    const auto* characters = font->characterDictionary();
    ASSERT_NE(characters, nullptr);
    // Only 65 and 86 were stored. The other seven codes, among them space, tab and the line
    // breaks, are present because reading the definition adds them, which is also why "AV \t"
    // passes below.
    for (int32_t code : {65, 86, 32, 160, 8203, 8288, 10, 13, 9})
        EXPECT_EQ(characters->count(code), 1u) << code;
    char16_t letterB = u'B';
    EXPECT_TRUE(truth(query("HasCharacter", "System.Int32", {&codeA})));
    EXPECT_FALSE(truth(query("HasCharacter", "System.Char", {&letterB})));
    EXPECT_TRUE(truth(query("HasCharacters", "System.String", {dravik_string_new("AV \t")})));
    DravikObject* missing = nullptr;
    // An argument slot points at the argument's value, and the value of a by-reference parameter
    // is itself an address. That is why the slot receives the address of missingOut and not of
    // missing.
    DravikObject** missingOut = &missing;
    EXPECT_FALSE(truth(query("HasCharacters", "System.String,System.Collections.Generic.List`1<System.Char>&",
                             {dravik_string_new("AxVxy"), &missingOut})));
    ASSERT_NE(missing, nullptr);
    // A and V are found, which leaves x, x and y: a character missing twice is listed twice, in
    // text order.
    ASSERT_EQ(dravik_list_count(missing), 3);
    EXPECT_EQ(*static_cast<char16_t*>(dravik_list_element_addr(missing, 1)), u'x');
    EXPECT_EQ(*static_cast<char16_t*>(dravik_list_element_addr(missing, 2)), u'y');
    EXPECT_EQ(dravik_string_to_utf8(reinterpret_cast<DravikString*>(query("GetCharacters", "Scrivo.SCV_FontAsset", {a}, true))), "VA");
    auto* codes = reinterpret_cast<DravikArray*>(query("GetCharactersArray", "Scrivo.SCV_FontAsset", {a}, true));
    ASSERT_NE(codes, nullptr);
    ASSERT_EQ(dravik_array_length(codes), 2u);
    EXPECT_EQ(dravik_array_data<int32_t>(codes)[0], 86);
    ASSERT_NE(font->kerningDictionary(), nullptr);
    // Both codes are combined into one key in the order first, second, so the pair is looked up
    // exactly as it was stored, A before V.
    auto kerning = font->kerningDictionary()->find(KerningPairKey(65, 86).key);
    ASSERT_NE(kerning, font->kerningDictionary()->end());
    EXPECT_FLOAT_EQ(kerning->second->m_FirstGlyphAdjustments.xAdvance, -3.07f);

    // Destroying an asset takes its record with it; references to it read null.
    DestroyObjectHighLevel(b->asset.base.base.m_CachedPtr);
    EXPECT_EQ(b->native, nullptr);
    EXPECT_EQ(font->fallbackFontAssets[0], nullptr);
    EXPECT_EQ(font->fontWeights[7].regularTypeface, nullptr);
}
