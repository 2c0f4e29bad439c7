// The whole player on the built data folder, for the custom animation
// bindings: the renderers, script behaviours and rect transforms have handed
// theirs to the animation module when the classes started, and a curve on a
// rect transform of the running scene reaches it through the binding cache.
#include "Runtime/Animation/BoundCurve.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Utilities/CRC32.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace playerscene;
using namespace VorlaEngine::Animation;

namespace
{
class BindingController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 2)
            return;
        GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
        int registered = 0;
        for (int number : {21, 22, 24, 26, 28})
            registered += cache.GetCustomBinding(number) != nullptr ? 1 : 0;

        dynamic_array<Object*> rects(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<UI::RectTransform>(), rects);
        float moved = -1.0f;
        if (!rects.empty())
        {
            UI::RectTransform& rect = *static_cast<UI::RectTransform*>(rects[0]);
            GenericBinding binding;
            binding.persistentTypeID = TypeOf<UI::RectTransform>()->GetPersistentTypeID();
            binding.customBindingType = 28;
            const char* name = "m_AnchoredPosition.x";
            binding.attribute = CRCDone(CRCFeed(CRCBegin(), name, std::strlen(name)));
            BoundCurve bound;
            if (cache.BindGeneric(binding, rect, bound) != nullptr)
            {
                const float before = GetBoundCurveFloatValue(bound);
                SetBoundCurveFloatValue(bound, before + 7.0f);
                moved = rect.GetAnchoredPosition().x - before;
                SetBoundCurveFloatValue(bound, before);
            }
        }
        std::fprintf(stderr, "registered=%d rects=%d moved=%.1f\n", registered, rects.empty() ? 0 : 1, moved);
    }
};

int RunBindingPlayer()
{
    return RunBuiltPlayerHere(*new BindingController(), 4);
}

TEST(PlayerAnimationBindingDeathTest, ClassesRegisterTheirCustomBindingsAndARectTransformTakesACurve)
{
    EXPECT_EXIT(std::exit(RunBindingPlayer()), ::testing::ExitedWithCode(0), "registered=5 rects=1 moved=7.0\n");
}
} // namespace
