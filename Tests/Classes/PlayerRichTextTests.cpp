// The whole player on the built data folder, for the rich-text library: its
// script image is registered at start-up beside the UI library's, and a name
// hash asked of it through the managed runtime in a running frame is the one
// the hashing rule gives ("abc" is 108832); its settings asset comes
// through Resources.Load from the built container, with the fonts, sprites,
// style sheet and line-breaking texts it names, and the classes' own
// defaults loaded by their paths are those same assets.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/Core/TextUtilities.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace playerscene;

namespace
{
// Goes the way a script call goes: image, class, method, invocation, unboxing. Each step depends
// on the one before having succeeded, so a failure shows as a zero in the printed line instead of
// a crash.
class HashAskingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        // True on the second call only, so the line is printed once, from a frame after the first.
        if (++ticks != 2)
            return;
        const bool loaded = dravik_image_loaded("Scrivo.dll") != nullptr;
        int32_t hash = 0;
        DravikClass* utilities = loaded ? Scrivo::RichTextClass("SCV_TextUtilities") : nullptr;
        // The last argument is the parameter count, which picks the overload taking one argument.
        DravikMethod* method = utilities != nullptr ? dravik_class_get_method_from_name(utilities, "GetSimpleHashCode", 1) : nullptr;
        if (method != nullptr)
        {
            // A reference type such as this string goes into the array as its own pointer; a value
            // type would go in as the address of its value.
            void* arguments[] = {dravik_string_new("abc")};
            DravikObject* exception = nullptr;
            DravikObject* result = dravik_runtime_invoke(method, nullptr, arguments, &exception);
            // The integer comes back boxed, and unboxing gives the address of the value inside.
            // After an exception the hash stays 0.
            if (result != nullptr && exception == nullptr)
                hash = *static_cast<int32_t*>(dravik_object_unbox(result));
        }
        std::fprintf(stderr, "rich text image=%d hash=%d\n", loaded ? 1 : 0, hash);
    }
    int ticks = 0;
};

// Asks SCV_Settings.instance as a script does, then reads what it installed.
class SettingsAskingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 2)
            return;
        // The managed getter comes before the native instance() below, so the load is the one a
        // script would set off.
        DravikMethod* getter = dravik_class_get_method_from_name(Scrivo::RichTextClass("SCV_Settings"), "get_instance", 0);
        DravikObject* exception = nullptr;
        DravikObject* loaded = getter != nullptr ? dravik_runtime_invoke(getter, nullptr, nullptr, &exception) : nullptr;
        Scrivo::SCV_Settings* settings = Scrivo::SCV_Settings::instance();
        // Compares identity, not contents: the object the getter returned must be the script side
        // of the very settings the native accessor gives. Every later use of settings depends on
        // this flag, since the pointer may otherwise be null.
        const bool installed = loaded != nullptr && settings == Scrivo::SettingsOf(reinterpret_cast<Scrivo::SettingsScript*>(loaded));
        // Stays -1 when the settings were not installed, which tells that apart from 0, where none
        // of the styles was found.
        int styles = -1;
        size_t leading = 0, following = 0;
        if (installed)
        {
            styles = 0;
            // Looks styles up by the hash of their names; one is counted for each that is found,
            // so 3 means all of them.
            for (const char16_t* name : {u"H1", u"Quote", u"Link"})
                styles += Scrivo::SCV_StyleSheet::GetStyle(Scrivo::GetSimpleHashCode(name)) != nullptr ? 1 : 0;
            leading = settings->linebreakingRules().leadingCharacters.size();
            following = settings->linebreakingRules().followingCharacters.size();
        }
        std::fprintf(stderr, "settings=%d path=%s styles=%d leading=%zu following=%zu\n", installed ? 1 : 0,
                     installed ? settings->defaultFontAssetPath.c_str() : "", styles, leading, following);
        // The default font's definition: the built characters and the white space it adds.
        Scrivo::SCV_FontAsset* font = installed ? settings->defaultFontAsset : nullptr;
        const auto* characters = font != nullptr ? font->characterDictionary() : nullptr;
        // Ellipsis, white square and the white space come first, then the two printable ranges.
        // 127 to 159 are left out as control codes, while 32 and 160 are already in this list.
        // That makes 9 + 94 + 95 = 198 codes.
        std::vector<int32_t> codes = {0x2026, 0x25A1, 32, 160, 8203, 8288, 10, 13, 9};
        for (int32_t code = 33; code <= 126; ++code)
            codes.push_back(code);
        for (int32_t code = 161; code <= 255; ++code)
            codes.push_back(code);
        // -1 stands for no dictionary at all; the loop then leaves it alone, so it cannot be
        // mistaken for 0, nothing missing.
        int missing = characters != nullptr ? 0 : -1;
        for (int32_t code : codes)
            if (characters != nullptr && characters->count(code) == 0)
                ++missing;
        // Entry 7 of the weight table is the bold one. It is checked by the name of the typeface
        // it leads to, after both pointers are known to be set.
        const bool bold = font != nullptr && font->fontWeights[7].regularTypeface != nullptr &&
                          font->fontWeights[7].regularTypeface->name == "DejaVuSans-Bold SDF";
        std::fprintf(stderr, "font=%s missing=%d bold=%d\n", font != nullptr ? font->name.c_str() : "", missing, bold ? 1 : 0);
        // The classes' own defaults, loaded by their resources paths, are the settings' ones.
        auto ask = [](const char* className, const char* getter) {
            // Serves static methods without parameters, hence the null target and null arguments.
            // A missing method gives null, which the callers check for.
            DravikMethod* method = dravik_class_get_method_from_name(Scrivo::RichTextClass(className), getter, 0);
            DravikObject* thrown = nullptr;
            return method != nullptr ? dravik_runtime_invoke(method, nullptr, nullptr, &thrown) : nullptr;
        };
        auto* defaultFont = reinterpret_cast<Scrivo::FontAssetScript*>(ask("SCV_FontAsset", "get_defaultFontAsset"));
        auto* defaultSprites = reinterpret_cast<Scrivo::SpriteAssetScript*>(ask("SCV_SpriteAsset", "get_defaultSpriteAsset"));
        auto* sheet = reinterpret_cast<Scrivo::StyleSheetScript*>(ask("SCV_StyleSheet", "get_instance"));
        // Each script object is turned into its native counterpart and compared by address, so an
        // equal copy loaded a second time would not pass.
        const bool same = installed && defaultFont != nullptr && Scrivo::FontAssetOf(defaultFont) == settings->defaultFontAsset &&
                          defaultSprites != nullptr && Scrivo::SpriteAssetOf(defaultSprites) == settings->defaultSpriteAsset &&
                          sheet != nullptr && Scrivo::StyleSheetOf(sheet) == settings->defaultStyleSheet;
        std::fprintf(stderr, "defaults=%d sprites=%zu\n", same ? 1 : 0,
                     installed && settings->defaultSpriteAsset != nullptr ? settings->defaultSpriteAsset->spriteInfoList.size() : 0);
        // The static properties read the instance's fields as scripts see them.
        auto unboxed = [&](const char* getter, auto zero) {
            // The second argument gives both the type to read from the box and the value to fall
            // back on when the getter returns nothing.
            DravikObject* boxed = ask("SCV_Settings", getter);
            return boxed != nullptr ? *static_cast<decltype(zero)*>(dravik_object_unbox(boxed)) : zero;
        };
        const auto uiSize = unboxed("get_defaultScrivaneUITextContainerSize", VorlaEngineScripts::Vector2Script{});
        // The installed flag is tested first because the rest reads settings and loaded. The
        // kerning fallback is the opposite of the expected value, so a getter that returns nothing
        // cannot pass.
        const bool properties = installed && unboxed("get_defaultFontSize", 0.0f) == settings->defaultFontSize &&
                                unboxed("get_warningsDisabled", true) == settings->warningsDisabled &&
                                unboxed("get_enableKerning", !settings->enableKerning) == settings->enableKerning &&
                                uiSize.x == settings->defaultUITextContainerSize[0] && uiSize.y == settings->defaultUITextContainerSize[1] &&
                                reinterpret_cast<DravikObject*>(ask("SCV_Settings", "GetStyleSheet")) ==
                                    reinterpret_cast<DravikObject*>(reinterpret_cast<Scrivo::SettingsScript*>(loaded)->m_defaultStyleSheet) &&
                                reinterpret_cast<DravikObject*>(ask("SCV_Settings", "GetSettings")) == loaded;
        std::fprintf(stderr, "properties=%d\n", properties ? 1 : 0);
        // The sprite asset as scripts use it: lookups by name and hash, the
        // search answering the script asset, and its default material.
        bool sprites = false;
        // The second sprite is used below, so the list needs at least two entries.
        if (installed && defaultSprites != nullptr && settings->defaultSpriteAsset != nullptr &&
            settings->defaultSpriteAsset->spriteInfoList.size() > 1)
        {
            // The second sprite rather than the first, so that the expected index is 1 and a
            // result left at zero does not pass.
            const Scrivo::SCV_Sprite& second = settings->defaultSpriteAsset->spriteInfoList[1];
            DravikClass* spriteClass = Scrivo::RichTextClass("SCV_SpriteAsset");
            // Takes the parameter count apart from the arguments because lookup goes by name and
            // count. The target is null for a static method and the asset for an instance one.
            // Null comes back if the call threw.
            auto call = [&](const char* name, int count, void* target, std::vector<void*> arguments) {
                DravikObject* thrown = nullptr;
                DravikObject* result = dravik_runtime_invoke(dravik_class_get_method_from_name(spriteClass, name, count), target,
                                                             arguments.empty() ? nullptr : arguments.data(), &thrown);
                return thrown == nullptr ? result : nullptr;
            };
            // -2 marks a call without a result and can never equal the expected index.
            auto intOf = [](DravikObject* boxed) { return boxed != nullptr ? *static_cast<int32_t*>(dravik_object_unbox(boxed)) : -2; };
            DravikString* name = dravik_string_new(second.name.c_str());
            // The index starts at -1, so a 1 in it can only have been written by the search.
            int32_t hash = second.hashCode, index = -1;
            int32_t* indexOut = &index;   // a by-reference argument is passed as the address it refers to
            bool include = false;
            // The asset is passed as itself, the hash and the flag by address, and the index
            // through one more level of pointer.
            DravikObject* found = call("SearchForSpriteByHashCode", 4, nullptr, {defaultSprites, &hash, &include, &indexOut});
            auto* material = reinterpret_cast<VorlaEngineScripts::ObjectScript*>(call("GetDefaultSpriteMaterial", 0, defaultSprites, {}));
            Material* native = material != nullptr ? dynamic_pptr_cast<Material>(material->m_CachedPtr) : nullptr;
            // The lookups by name and by hash and the search must agree on index 1, and the search
            // must answer with the asset it was given. The native material is checked for null
            // before its shader, texture and flags are read.
            sprites = intOf(call("GetSpriteIndexFromName", 1, defaultSprites, {name})) == 1 &&
                      intOf(call("GetSpriteIndexFromHashcode", 1, defaultSprites, {&hash})) == 1 &&
                      found == reinterpret_cast<DravikObject*>(defaultSprites) && index == 1 && native != nullptr &&
                      native->GetShader() != nullptr && std::string(native->GetShader()->GetName()) == "Scrivane/Sprite" &&
                      native->GetTexture(Lumaq::FastPropertyName("_MainTex")) == settings->defaultSpriteAsset->spriteSheet &&
                      native->GetHideFlags() == 1;
        }
        std::fprintf(stderr, "sprite lookups=%d\n", sprites ? 1 : 0);
    }
    int ticks = 0;
};
} // namespace

TEST(PlayerRichTextDeathTest, TheRunningPlayerHashesNamesThroughTheRichTextLibrary)
{
    // The child's exit code is what the player run returns. The hash can be followed by hand,
    // multiplying by 33 and xoring in the next character: 97 for a, 97 * 33 ^ 98 = 3299, then 3299
    // * 33 ^ 99 = 108832.
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new HashAskingController(), 3)), ::testing::ExitedWithCode(0),
                "rich text image=1 hash=108832\n");
}

TEST(PlayerRichTextDeathTest, SettingsComeThroughResourcesLoad)
{
    // The text is a regular expression sought within the child's error output. Other output may
    // come before or after, but the five lines must follow one another directly, so nothing else
    // may be logged between them.
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new SettingsAskingController(), 3)), ::testing::ExitedWithCode(0),
                "settings=1 path=Fonts & Materials/ styles=3 leading=36 following=21\nfont=DejaVuSans SDF missing=0 bold=1\ndefaults=1 sprites=4\nproperties=1\nsprite lookups=1\n");
}
