/*
 * Runs the splash as a hand-written enumerator that the coroutine machinery drives. SplashStart
 * passes the object from SplashFadeOut to StartCoroutine; each MoveNext does one stage, leaves a
 * wait in current and returns true until the last. The step field alone tells the next call where
 * to resume: 0 starts the hold, 1 to 20 set a colour, 21 destroys the game object and 22 means
 * finished.
 */
#include "Scripts/App/Splash.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/App/AppScreenSupport.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/UI/Core/Graphic.h"

namespace App
{
namespace
{
using namespace VorlaEngineScripts;

constexpr float kHoldSeconds = 5.0f;
constexpr float kStepSeconds = 0.05f;
constexpr int kSteps = 20;

bool MoveNext(SplashFadeScript* self)
{
    if (self->step > kSteps + 1)
        return false;
    if (self->step == 0)
    {
        self->current = reinterpret_cast<DravikObject*>(NewWaitForSeconds(kHoldSeconds));
        self->step = 1;
        return true;
    }
    const int k = self->step - 1;
    if (k < kSteps)
    {
        // The alpha is 1 - 0.05k: k = 0 gives 1.0, k = 10 gives 0.5 and k = 19 gives 0.05. The
        // factor is 1 / kSteps and not kStepSeconds, so a change of kSteps needs a new factor.
        // Without an image the waits still run and the game object is destroyed at the same time.
        if (!IsNull(self->splash->splashImage))
            UIScripts::GraphicSetColor(self->splash->splashImage, {1.0f, 1.0f, 1.0f, 1.0f - 0.05f * static_cast<float>(k)});
        self->current = reinterpret_cast<DravikObject*>(NewWaitForSeconds(kStepSeconds));
        ++self->step;
        return true;
    }
    self->current = nullptr;
    // Marked finished before Destroy, so a further MoveNext returns false and does not destroy a
    // second time.
    self->step = kSteps + 2;
    Destroy(reinterpret_cast<ObjectScript*>(GetGameObject(&self->splash->base.base.base)));
    return false;
}

DravikObject* Current(SplashFadeScript* self)
{
    return self->current;
}

void Reset(SplashFadeScript*)
{
    // C# iterators also raise NotSupportedException from Reset.
    dravik_raise_exception(dravik_get_exception_not_supported("The splash fade cannot be restarted."));
}

// The flags a C# compiler gives to methods that implement an interface: virtual for the dispatch,
// final against overriding, with a slot of their own.
constexpr uint32_t kEnumeratorMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
const DravikFieldDefinition kFields[] = {
    {"splashImage", "VorlaEngine.UI.Graphic", offsetof(SplashScript, splashImage), kDravikFieldPublic},
};
const DravikMethodDefinition kMethods[] = {
    {"Start", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&SplashStart>},
    {"FadeOut", "System.Collections.IEnumerator", "", kDravikMethodPrivate, DravikInstanceThunkFor<&SplashFadeOut>},
};
const DravikFieldDefinition kFadeFields[] = {
    {"splash", "Splash", offsetof(SplashFadeScript, splash), kDravikFieldPrivate},
    {"current", "System.Object", offsetof(SplashFadeScript, current), kDravikFieldPrivate},
    {"step", "System.Int32", offsetof(SplashFadeScript, step), kDravikFieldPrivate},
};
const DravikMethodDefinition kFadeMethods[] = {
    {"MoveNext", "System.Boolean", "", kEnumeratorMember, DravikInstanceThunkFor<&MoveNext>},
    {"get_Current", "System.Object", "", kEnumeratorMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&Current>},
    {"Reset", "System.Void", "", kEnumeratorMember, DravikInstanceThunkFor<&Reset>},
};
const char* const kEnumerator[] = {"System.Collections.IEnumerator"};
// The iterator is nested in Splash, which is why SplashFadeOut asks for "Splash/FadeOutIterator";
// kEnumerator declares the interface that FadeOut returns.
const DravikClassDefinition kClasses[] = {
    {"", "Splash", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(SplashScript), kFields, kMethods},
    {"", "FadeOutIterator", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(SplashFadeScript), kFadeFields, kFadeMethods, {},
     kEnumerator, "Splash"},
};
} // namespace

void SplashStart(SplashScript* self)
{
    StartCoroutine(&self->base, SplashFadeOut(self));
}

DravikObject* SplashFadeOut(SplashScript* self)
{
    // No constructor runs. The fade depends on new objects being zeroed, which gives step 0 and a
    // null current, so only the splash is set. Each call makes an independent fade.
    auto* fade = reinterpret_cast<SplashFadeScript*>(dravik_object_new(AppClass("Splash/FadeOutIterator")));
    fade->splash = self;
    return &fade->header;
}

std::span<const DravikClassDefinition> GetSplashScriptClasses()
{
    return kClasses;
}
} // namespace App
