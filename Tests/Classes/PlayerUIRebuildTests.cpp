// The whole player on the built data folder, for the UI script library: an
// element registered for layout and graphic rebuild in one frame runs the
// layout phases, its layout completion, the graphic phases and its graphic
// completion within that frame's will-render event, before the canvases
// schedule their batches (registered again, it runs again in the next frame
// only); and a graphic added under the first scene's canvas gives its canvas
// renderer the default quad of its rectangle.
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIDefaultMaterials.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;

namespace
{
struct PlayerElement
{
    DravikObject header;
};

std::string s_Events;
bool s_PhaseRan = false;
// The root canvas's geometry job when the frame's first phase ran: every
// scheduling of the canvas takes a fresh one.
uint32_t s_JobAtFirstPhase = 0;

uint32_t CanvasGeometryJob()
{
    GameObject* go = Named("Canvas");
    UI::Canvas* canvas = go != nullptr ? go->QueryComponent<UI::Canvas>() : nullptr;
    return canvas != nullptr ? canvas->GetBatches().geometryJobID : 0;
}

void Rebuild(PlayerElement*, int32_t phase)
{
    if (!s_PhaseRan)
        s_JobAtFirstPhase = CanvasGeometryJob();
    s_PhaseRan = true;
    s_Events += std::to_string(phase);
}

DravikObject* NoTransform(PlayerElement*)
{
    return nullptr;
}

void LayoutComplete(PlayerElement*)
{
    s_Events += "L";
}

void GraphicUpdateComplete(PlayerElement*)
{
    s_Events += "G";
}

bool NotDestroyed(PlayerElement*)
{
    return false;
}

constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
const DravikMethodDefinition kElementMethods[] = {
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kInterfaceMember, DravikInstanceThunkFor<&Rebuild>},
    {"get_transform", "VorlaEngine.Transform", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&NoTransform>},
    {"LayoutComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&LayoutComplete>},
    {"GraphicUpdateComplete", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&GraphicUpdateComplete>},
    {"IsDestroyed", "System.Boolean", "", kInterfaceMember, DravikInstanceThunkFor<&NotDestroyed>},
};
const char* const kElementInterfaces[] = {"VorlaEngine.UI.ICanvasElement"};
const DravikClassDefinition kClasses[] = {
    {"PlayerUITests", "Element", nullptr, kDravikClassPublic, sizeof(PlayerElement), {}, kElementMethods, {}, kElementInterfaces},
};
// A graphic keeping every default, in a loaded assembly of the player.
const DravikClassDefinition kGraphicClasses[] = {
    {"", "PlayerTestGraphic", "VorlaEngine.UI.Graphic", kDravikClassPublic, sizeof(UIScripts::GraphicScript)},
};

class RebuildReportingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        if (ticks == 0)
        {
            dravik_image_add_classes(dravik_image_register("PlayerUITests.dll"), kClasses);
            element = dravik_object_new(dravik_class_from_name(dravik_image_loaded("PlayerUITests.dll"), "PlayerUITests", "Element"));
            handle = dravik_gchandle_new(element, false);
            UIScripts::TryRegisterCanvasElementForLayoutRebuild(element);
            UIScripts::TryRegisterCanvasElementForGraphicRebuild(element);
        }
        if (ticks == 1)
            UIScripts::TryRegisterCanvasElementForGraphicRebuild(element);
        // A drawn element changed every frame, so that every frame's canvas schedules.
        if (GameObject* a = Named("A"))
        {
            UI::CanvasRenderer* renderer = a->QueryComponent<UI::CanvasRenderer>();
            if (ticks == 0)
                GiveQuad(*renderer);
            renderer->SetColor(ColorRGBAf(1, 1, 1, 0.5f + 0.1f * ticks));
        }
        s_Events.clear();
        s_PhaseRan = false;
        const uint32_t jobBefore = CanvasGeometryJob();
        VorlaAppController::repaintDisplayLink();
        const uint32_t jobAfter = CanvasGeometryJob();
        const bool before = !s_PhaseRan || (s_JobAtFirstPhase == jobBefore && jobAfter != 0 && jobAfter != jobBefore);
        report += std::string(ticks == 0 ? "" : " ") + "frame" + std::to_string(ticks) + "=" + s_Events + (before ? "" : "(late)");
        if (++ticks != 3)
            return;
        dravik_gchandle_free(handle);
        std::fprintf(stderr, "%s\n", report.c_str());
    }
    int ticks = 0;
    DravikObject* element = nullptr;
    uint32_t handle = 0;
    std::string report;
};

// At the first frame a graphic 100 by 50 at (100, 200) joins the canvas; after
// three frames its renderer holds one quad around its pivot.
class GraphicReportingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        if (ticks == 0)
        {
            dravik_image_add_classes(dravik_image_loaded(BleMeter::kBleMeterAssembly), kGraphicClasses);
            GameObject* canvas = Named("Canvas");
            if (canvas != nullptr)
            {
                graphic = &CreateGameObject("Graphic", "RectTransform", nullptr);
                auto* rect = static_cast<UI::RectTransform*>(graphic->QueryComponent<Transform>());
                rect->SetParent(canvas->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
                rect->SetSizeDelta(Vector2f(100, 50));
                rect->SetAnchoredPosition(Vector2f(100, 200));
                DravikClass* klass = dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", "PlayerTestGraphic");
                VorlaEngineScripts::AddComponent(reinterpret_cast<VorlaEngineScripts::GameObjectScript*>(Scripting::ScriptingWrapperFor(graphic)),
                                                 dravik_class_get_type_object(klass));
            }
        }
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 3)
            return;
        UI::CanvasRenderer* renderer = graphic != nullptr ? graphic->QueryComponent<UI::CanvasRenderer>() : nullptr;
        SharedMeshData* data = renderer != nullptr ? renderer->GetMeshData() : nullptr;
        std::string indices;
        for (uint32_t i = 0; data != nullptr && i < data->GetTotalIndexCount(); ++i)
            indices += std::to_string(data->GetIndex(i));
        const MinMaxAABB bounds = renderer != nullptr ? renderer->GetMeshBounds() : MinMaxAABB();
        std::fprintf(stderr, "renderer=%d indices=%s bounds=%g,%g..%g,%g\n", renderer != nullptr ? 1 : 0, indices.c_str(), bounds.m_Min.x,
                     bounds.m_Min.y, bounds.m_Max.x, bounds.m_Max.y);
    }
    int ticks = 0;
    GameObject* graphic = nullptr;
};
} // namespace

TEST(PlayerUIGraphicDeathTest, AGraphicUnderTheFirstScenesCanvasGivesItsRendererTheDefaultQuad)
{
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new GraphicReportingController(), 3)), ::testing::ExitedWithCode(0), "renderer=1 indices=012230 bounds=-50,-25..50,25\n");
}

TEST(PlayerUIRebuildDeathTest, ARegisteredElementRebuildsInPhaseOrderWithinItsFrameBeforeTheCanvasesSchedule)
{
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new RebuildReportingController(), 3)), ::testing::ExitedWithCode(0), "frame0=012L34G frame1=34G frame2=\n");
}
