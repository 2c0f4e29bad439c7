// The whole player on the built data folder, for its canvases: the overlay
// canvas of the first scene sized to the screen, the manager's root list,
// the renderers' event indexes, and a script handler of willRenderCanvases
// that runs once per frame before the canvases schedule their batches, with
// a second handler that throws.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/UI/UIDefaultMaterials.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
int s_HandlerCalls = 0;
// The root canvas's geometry job at the handler's first call: every
// scheduling takes a fresh one.
uint32_t s_JobAtFirstCall = 0;

uint32_t CanvasGeometryJob()
{
    GameObject* go = Named("Canvas");
    UI::Canvas* canvas = go != nullptr ? go->QueryComponent<UI::Canvas>() : nullptr;
    return canvas != nullptr ? canvas->GetBatches().geometryJobID : 0;
}

void OnWillRenderCanvases()
{
    if (s_HandlerCalls++ == 0)
        s_JobAtFirstCall = CanvasGeometryJob();
}

void ThrowOnWillRenderCanvases()
{
    dravik_raise_exception(
        dravik_exception_from_name_msg(dravik_get_corlib(), "System", "InvalidOperationException", "a failing canvas handler"));
}

const DravikMethodDefinition kHandlerMethods[] = {
    {"OnWillRenderCanvases", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&OnWillRenderCanvases>},
    {"ThrowOnWillRenderCanvases", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic,
     DravikThunkFor<&ThrowOnWillRenderCanvases>},
};
const DravikClassDefinition kHandlerClasses[] = {
    {"CanvasTests", "Handlers", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kHandlerMethods},
};

void Subscribe(const char* handlerName)
{
    DravikClass* handlers = dravik_class_from_name(dravik_image_loaded("PlayerCanvasTests.dll"), "CanvasTests", "Handlers");
    DravikImage* ui = dravik_image_loaded("VorlaEngine.UIModule.dll");
    DravikClass* canvas = dravik_class_from_name(ui, "VorlaEngine", "Canvas");
    DravikClass* delegateClass = dravik_class_from_name(ui, "VorlaEngine", "Canvas/WillRenderCanvases");
    DravikObject* handler =
        dravik_delegate_new(delegateClass, nullptr, dravik_class_get_method_from_name(handlers, handlerName, 0));
    void* args[] = {handler};
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(dravik_class_get_method_from_name(canvas, "add_willRenderCanvases", 1), nullptr, args, &exception);
}

int Depth(const char* name)
{
    GameObject* go = Named(name);
    UI::CanvasRenderer* renderer = go != nullptr ? go->QueryComponent<UI::CanvasRenderer>() : nullptr;
    return renderer != nullptr ? renderer->GetAbsoluteDepth() : -99;
}

class CanvasReportingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        if (ticks == 0)
        {
            dravik_image_add_classes(dravik_image_register("PlayerCanvasTests.dll"), kHandlerClasses);
            Subscribe("OnWillRenderCanvases");
            Subscribe("ThrowOnWillRenderCanvases");
        }
        // A drawn element changed every frame, so that every frame's canvas update schedules.
        if (GameObject* a = Named("A"))
        {
            UI::CanvasRenderer* renderer = a->QueryComponent<UI::CanvasRenderer>();
            if (ticks == 0)
                GiveQuad(*renderer);
            renderer->SetColor(ColorRGBAf(1, 1, 1, 0.5f + 0.1f * ticks));
        }
        const int callsBefore = s_HandlerCalls;
        const uint32_t jobBefore = CanvasGeometryJob();
        if (ticks == 0)
            jobAtStart = jobBefore;
        VorlaAppController::repaintDisplayLink();
        onceEveryFrame = onceEveryFrame && s_HandlerCalls == callsBefore + 1;
        const uint32_t jobAfter = CanvasGeometryJob();
        scheduledEveryFrame = scheduledEveryFrame && jobAfter != 0 && jobAfter != jobBefore;
        if (++ticks != 3)
            return;
        GameObject* canvasObject = Named("Canvas");
        UI::RectTransform* rect = canvasObject != nullptr ? canvasObject->QueryComponent<UI::RectTransform>() : nullptr;
        if (rect == nullptr)
            return;
        std::string roots;
        for (UI::Canvas* canvas : UI::GetCanvasManager().GetRootCanvases())
            roots += std::string(roots.empty() ? "" : ",") + canvas->GetGameObject().GetName();
        const Vector3f position = rect->GetPosition();
        std::fprintf(stderr,
                     "size=%gx%g position=%g,%g,%g roots=%s depths A=%d C=%d B=%d D=%d handler once per frame=%d "
                     "first before scheduling=%d scheduled every frame=%d thrown logged=%d\n",
                     rect->GetSizeDelta().x, rect->GetSizeDelta().y, position.x, position.y, position.z, roots.c_str(),
                     Depth("A"), Depth("C"), Depth("B"), Depth("D"), onceEveryFrame ? 1 : 0,
                     s_JobAtFirstCall == jobAtStart ? 1 : 0, scheduledEveryFrame ? 1 : 0,
                     log.Contains("a failing canvas handler") ? 1 : 0);
    }
    LogCapture log;
    int ticks = 0;
    uint32_t jobAtStart = 0;
    bool onceEveryFrame = true;
    bool scheduledEveryFrame = true;
};
} // namespace

TEST(PlayerCanvasDeathTest, TheFirstScenesCanvasesAreLaidOutOrderedAndRebuiltEveryFrame)
{
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new CanvasReportingController(), 3)), ::testing::ExitedWithCode(0),
                "size=1125x2436 position=562.5,1218,0 roots=Canvas,S,WorldCanvas depths A=0 C=1 B=2 D=0 "
                "handler once per frame=1 first before scheduling=1 scheduled every frame=1 thrown logged=1\n");
}
