#include "Scripts/Engine/UISystemProfilerApiScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"

void UISystemProfilerApiBeginSample(int32_t) {}

void UISystemProfilerApiEndSample(int32_t) {}

void UISystemProfilerApiAddMarker(DravikString*, VorlaEngineScripts::ObjectScript*) {}

namespace VorlaEngineScripts
{
namespace
{
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr const char* kSampleType = "VorlaEngine.UISystemProfilerApi/SampleType";

const DravikFieldDefinition kSampleTypeFields[] = {
    VORLA_ENUM_MEMBER(kSampleType, "Layout", kUISampleLayout),
    VORLA_ENUM_MEMBER(kSampleType, "Render", kUISampleRender),
};
const DravikMethodDefinition kMethods[] = {
    {"BeginSample", "System.Void", kSampleType, kPublicStatic, DravikThunkFor<&UISystemProfilerApiBeginSample>},
    {"EndSample", "System.Void", kSampleType, kPublicStatic, DravikThunkFor<&UISystemProfilerApiEndSample>},
    {"AddMarker", "System.Void", "System.String,VorlaEngine.Object", kPublicStatic, DravikThunkFor<&UISystemProfilerApiAddMarker>},
};
const DravikClassDefinition kClasses[] = {
    {"VorlaEngine", "UISystemProfilerApi", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), {},
     kMethods},
    {"VorlaEngine", "SampleType", "System.Enum", kDravikClassNestedPublic | kDravikClassSealed, 0, kSampleTypeFields, {}, {}, {},
     "VorlaEngine.UISystemProfilerApi", 0, "System.Int32"},
};
} // namespace

std::span<const DravikClassDefinition> GetUISystemProfilerApiScriptClasses()
{
    return kClasses;
}
} // namespace VorlaEngineScripts

void RegisterUIModuleUtilityScriptClasses()
{
    static const bool registered = [] {
        DravikImage* image = dravik_image_register("VorlaEngine.UIModule.dll");
        const bool profiler = dravik_image_add_classes(image, VorlaEngineScripts::GetUISystemProfilerApiScriptClasses());
        return dravik_image_add_classes(image, VorlaEngineScripts::GetRectTransformUtilityScriptClasses()) && profiler;
    }();
    (void)registered;
}
