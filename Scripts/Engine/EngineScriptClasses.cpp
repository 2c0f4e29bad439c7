/*
 * Registers the engine's script classes with the managed runtime, each group under the assembly
 * name where it will be looked up. The core groups are collected into one list and go into the
 * core module, while the animation, physics and social platform classes go into images of their
 * own. That part runs once per process; the stack trace utility and the registrations of the
 * remaining modules follow it on each call. Registration has to come before code that looks these
 * classes up by name.
 */
#include "Scripts/Engine/EngineScriptClasses.h"

#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ModuleScriptClasses.h"
#include "Scripts/Engine/NetworkingScripts.h"
#include "Scripts/Engine/BitStreamScripts.h"
#include "Scripts/Engine/SocialPlatforms/GameCenterScripts.h"
#include "Scripts/Engine/TextRenderingModuleScripts.h"
#include "Scripts/Engine/UIModuleScripts.h"
#include "Scripts/Engine/UISystemProfilerApiScripts.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"

namespace VorlaEngineScripts
{
namespace
{
// VorlaEngine.ISerializationCallbackReceiver: script classes implement it to
// hear before their fields are saved and after they were loaded.
constexpr uint32_t kInterfaceMethod = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodVirtual | kDravikMethodNewSlot |
                                      kDravikMethodAbstract;
// Interface methods have no body, hence the null thunks; the implementing script class supplies
// the code.
const DravikMethodDefinition kSerializationCallbackReceiverMethods[] = {
    {"OnBeforeSerialize", "System.Void", "", kInterfaceMethod, nullptr},
    {"OnAfterDeserialize", "System.Void", "", kInterfaceMethod, nullptr},
};

const DravikClassDefinition kEngineScriptClasses[] = {
    {"VorlaEngine", "ISerializationCallbackReceiver", nullptr, kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract, 0, {},
     kSerializationCallbackReceiverMethods},
};
} // namespace

// The list is built on the first call and then kept, so the outer span stays valid after return. A
// new group of core classes has to be added here to be registered.
std::span<const std::span<const DravikClassDefinition>> GetEngineScriptClassGroups()
{
    static const std::span<const DravikClassDefinition> groups[] = {
        kEngineScriptClasses,        GetLoggingScriptClasses(), GetObjectScriptClasses(), GetGameObjectScriptClasses(),
        GetCoroutineScriptClasses(), GetAttributeScriptClasses(), GetEventScriptClasses(), GetMathScriptClasses(),
        GetGeometryScriptClasses(),  GetVorlaStringScriptClasses(), GetApplicationScriptClasses(), GetTransformScriptClasses(), GetInputScriptClasses(), GetPlayerConnectionScriptClasses(),
        GetTextureScriptClasses(), GetImageConversionScriptClasses(), GetRenderingScriptClasses(), GetMeshScriptClasses(), GetPlayableScriptClasses(), GetMouseEventScriptClasses(), GetJavaBridgeScriptClasses(),
        GetNetworkingScriptClasses(), GetBitStreamScriptClasses(),
    };
    return groups;
}
} // namespace VorlaEngineScripts

void RegisterEngineScriptClasses()
{
    // The initializer of a function-local static runs only once, even when threads arrive
    // together, so repeated calls do not add the classes a second time.
    static const bool registered = [] {
        using namespace VorlaEngineScripts;
        // Registered by name only; no classes are added to it here.
        dravik_image_register("VorlaEngine.dll");
        DravikImage* core = dravik_image_register("VorlaEngine.CoreModule.dll");
        // Stays true only if each group is accepted. In the lines below the call stands before "&&
        // added", so a later group is still added after an earlier one failed; with the operands
        // swapped, short-circuiting would skip it.
        bool added = true;
        for (std::span<const DravikClassDefinition> group : GetEngineScriptClassGroups())
            added = dravik_image_add_classes(core, group) && added;
        // The animation module's own assembly, where its class table looks.
        DravikImage* animation = dravik_image_register("VorlaEngine.AnimationModule.dll");
        added = dravik_image_add_classes(animation, GetAnimatorScriptClasses()) && added;
        added = dravik_image_add_classes(animation, GetAnimationPlayableScriptClasses()) && added;
        added = dravik_image_add_classes(animation, GetStateMachineBehaviourScriptClasses()) && added;
        added = dravik_image_add_classes(animation, GetAnimationModuleAttributeClasses()) && added;
        // The physics module's, where its class table and the wrappers of its
        // native types look.
        DravikImage* physics = dravik_image_register("VorlaEngine.PhysicsModule.dll");
        added = dravik_image_add_classes(physics, GetPhysicsScriptClasses()) && added;
        // The social platform's, where the native module finds the class it
        // calls back and the records it fills.
        DravikImage* gameCenter = dravik_image_register(kGameCenterAssembly);
        // Both groups share this one image, so the social platform classes and the Game Center
        // classes are found under the same assembly name.
        added = dravik_image_add_classes(gameCenter, GetSocialPlatformScriptClasses()) && added;
        added = dravik_image_add_classes(gameCenter, GetGameCenterScriptClasses()) && added;
        return added;
    }();
    (void)registered;
    // From here on the calls stand outside the one-time initializer and are repeated whenever this
    // function is called. The core, animation, physics and social platform images have been set up
    // by then.
    VorlaEngineScripts::InstallNativeStackTraceUtility();
    RegisterModuleScriptClasses();
    RegisterTextRenderingModuleScriptClasses();
    RegisterUIModuleScriptClasses();
    RegisterUIModuleUtilityScriptClasses();
}
