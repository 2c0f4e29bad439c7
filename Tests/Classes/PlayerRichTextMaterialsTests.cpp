// The whole player on the built data folder, for the rich-text material
// cache: a fallback material for the built bold font's atlas with the
// regular font's look, taken by a sub-mesh, released and taken again within
// one frame, survives the next frame's clean-up; released alone it is still
// there until the next frame's camera pre-render or canvas will-render
// destroys it.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Core/MaterialManager.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace playerscene;

namespace
{
using Scrivo::SCV_MaterialManager;

class FallbackTakingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        ++ticks;
        if (ticks == 2)
            TakeReleaseAndTakeAgain();
        else if (ticks == 3)
            CheckKeptThenReleaseAlone();
        else if (ticks == 4)
            CheckDestroyed();
    }

private:
    void TakeReleaseAndTakeAgain()
    {
        DravikMethod* getter = dravik_class_get_method_from_name(Scrivo::RichTextClass("SCV_FontAsset"), "get_defaultFontAsset", 0);
        auto* font = reinterpret_cast<Scrivo::FontAssetScript*>(dravik_runtime_invoke(getter, nullptr, nullptr, nullptr));
        if (font == nullptr || font->fontWeights == nullptr)
            return;
        Scrivo::FontAssetScript* bold = dravik_array_data<Scrivo::FontWeightsScript>(font->fontWeights)[7].regularTypeface;
        if (bold == nullptr)
            return;
        made = SCV_MaterialManager::GetFallbackMaterial(font->asset.material, bold->asset.material);
        madeID = made->m_CachedPtr != nullptr ? made->m_CachedPtr->GetInstanceID() : 0;
        // Kept alive for the next frames as a sub-mesh's field would keep it.
        dravik_gchandle_new(&made->header, false);
        SCV_MaterialManager::AddFallbackMaterialReference(made);
        SCV_MaterialManager::ReleaseFallbackMaterial(made);
        SCV_MaterialManager::AddFallbackMaterialReference(made);
        std::fprintf(stderr, "made=%d pending=%d\n", madeID != 0 ? 1 : 0, SCV_MaterialManager::State().m_isFallbackListDirty ? 1 : 0);
    }
    void CheckKeptThenReleaseAlone()
    {
        Scrivo::MaterialManagerStatics& s = SCV_MaterialManager::State();
        std::fprintf(stderr, "taken again: alive=%d entries=%d pending=%d\n", Alive(), dravik_dictionary_count(s.m_fallbackMaterials),
                     s.m_isFallbackListDirty ? 1 : 0);
        SCV_MaterialManager::ReleaseFallbackMaterial(made);
        std::fprintf(stderr, "released alone: alive=%d\n", Alive());
    }
    void CheckDestroyed()
    {
        std::fprintf(stderr, "a frame later: alive=%d entries=%d\n", Alive(),
                     dravik_dictionary_count(SCV_MaterialManager::State().m_fallbackMaterials));
    }
    int Alive() const { return madeID != 0 && Object::IDToPointer(madeID) != nullptr ? 1 : 0; }

    int ticks = 0;
    VorlaEngineScripts::ObjectScript* made = nullptr;
    int32_t madeID = 0;
};
} // namespace

TEST(PlayerRichTextMaterialsDeathTest, AFallbackTakenAgainWithinAFrameSurvivesAndOneReleasedAloneGoesAFrameLater)
{
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new FallbackTakingController(), 5)), ::testing::ExitedWithCode(0),
                "made=1 pending=1\ntaken again: alive=1 entries=1 pending=0\nreleased alone: alive=1\na frame later: alive=0 entries=0\n");
}
