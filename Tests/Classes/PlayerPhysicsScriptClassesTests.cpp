// The player boots on the built data folder and finds the physics module's
// script classes in its own assembly: the module is registered with its
// internal-call entry, its class table fills without a missing-class log and
// with every entry, a contact record becomes a script
// "Collision" naming script colliders, and a script ray cast hands back hit
// records whose colliders are the physics module's classes.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collision.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/ScriptBindings/PhysicsBindings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/PhysicsScripts.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/ChildChecks.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace VorlaEngineScripts;

// This name serves both sides of the run: it is the prefix ClassOf's answers are compared with,
// and the word that picks the module's own lines out of the console text.
constexpr const char* kPhysicsAssembly = "VorlaEngine.PhysicsModule.dll";

// Filled and read inside the death test's child process, so what it gathers ends with that
// process.
std::vector<std::string> s_Console;

bool CaptureConsole(LogType, const char* format, va_list args)
{
    char buffer[2048];
    // A message longer than 2047 characters is cut but still ends in a null, so it can be stored
    // as a string.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    s_Console.push_back(buffer);
    return false;
}

// Gives "image:full name", for example "VorlaEngine.PhysicsModule.dll:VorlaEngine.BoxCollider".
// The image is part of the answer so that a class of the same name from another assembly does not
// pass. A null object gives "null", which fails a comparison with a readable message where a class
// lookup would have nothing to read.
std::string ClassOf(const void* object)
{
    if (object == nullptr)
        return "null";
    DravikClass* klass = dravik_object_get_class(static_cast<DravikObject*>(const_cast<void*>(object)));
    return std::string(dravik_image_get_name(dravik_class_get_image(klass))) + ":" + dravik_class_get_full_name(klass);
}

// The box becomes active last, once its position and all its components are set. The caller has to
// destroy it.
GameObject& NewBox(const char* name, const Vector3f& position, bool withBody)
{
    GameObject& go = CreateGameObjectWithHideFlags(name, false, Object::kHideFlagsNone, "Transform", nullptr);
    go.QueryComponent<Transform>()->SetPosition(position);
    if (withBody)
        AddComponent(go, TypeOf<Rigidbody>());
    AddComponent(go, TypeOf<BoxCollider>());
    go.Activate();
    return go;
}

// On the ninth frame, with the scene running.
class PhysicsClassesController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        // The equality lets the checks run once, on the ninth of the ten frames, before the base
        // class does that frame's work.
        if (++ticks == 9)
            CheckPhysicsClasses();
        VorlaAppController::repaintDisplayLink();
    }

    void CheckPhysicsClasses()
    {
        // Set before any check can return early, so the caller can tell a failed check from a
        // ninth frame that never came.
        reached = true;
        check(ModuleManager::Get()->GetRegisterInternalCallsCallbacks().IsRegistered(&RegisterModuleICalls_Physics),
              "the module's internal-call entry");
        const PhysicsScriptingClasses* classes = GetPhysicsScriptingClassesPtr();
        if (!check(classes != nullptr, "the physics class table"))
            return;
        // Reads the table as a plain array of pointers, which holds as long as
        // PhysicsScriptingClasses has nothing but pointer members. The number in a failure message
        // is the member's position in the struct.
        const void* const* entries = reinterpret_cast<const void* const*>(classes);
        for (size_t i = 0; i < sizeof(PhysicsScriptingClasses) / sizeof(void*); ++i)
            check(entries[i] != nullptr, "physics class table entry " + std::to_string(i));

        // With unit boxes the falling one spans y from 0.5 to 1.5 and the floor from -0.5 to 0.5.
        // They meet at y = 0.5, the height CheckContact gives its contact point.
        GameObject& falling = NewBox("Falling", Vector3f(0, 1, 0), true);
        GameObject& floor = NewBox("Floor", Vector3f(0, 0, 0), false);
        CheckContact(falling, floor);
        CheckRaycastAll(*classes);
        // Both go before the base class carries on with the frame; an early return in either check
        // still leads here.
        DestroyObjectHighLevel(&falling);
        DestroyObjectHighLevel(&floor);
    }

    // Delivered to the floor, the record names the falling box and its body.
    void CheckContact(GameObject& falling, GameObject& floor)
    {
        Collision record;
        record.body0 = falling.QueryComponent<Rigidbody>();
        record.collider0 = falling.QueryComponent<BoxCollider>();
        record.collider1 = floor.QueryComponent<BoxCollider>();
        record.contacts.push_back(ContactPoint{record.collider0, record.collider1, Vector3f(0, 0.5f, 0), Vector3f(0, 1, 0), 0.0f});
        // Both colliders have the same class, so the collider check below can't tell the two sides
        // apart. The body check can, since just the falling box has a Rigidbody: a record read
        // from the wrong side would name no body.
        record.flipped = 1;
        IPhysics* physics = GetIPhysics();
        if (!check(physics != nullptr, "the physics module interface"))
            return;
        auto* script = reinterpret_cast<CollisionScript*>(physics->ConvertContactToMono(&record));
        // A null result is counted as a failure here, as "null" against the expected name, before
        // the return below keeps the field reads from touching it.
        check(ClassOf(script) == std::string(kPhysicsAssembly) + ":VorlaEngine.Collision", "the contact's class " + ClassOf(script));
        if (script == nullptr)
            return;
        check(ClassOf(script->m_Collider) == std::string(kPhysicsAssembly) + ":VorlaEngine.BoxCollider",
              "the contact's collider " + ClassOf(script->m_Collider));
        check(ClassOf(script->m_Rigidbody) == std::string(kPhysicsAssembly) + ":VorlaEngine.Rigidbody",
              "the contact's body " + ClassOf(script->m_Rigidbody));
        check(script->m_Contacts != nullptr && dravik_array_length(script->m_Contacts) == 1, "one contact point");
    }

    // Straight down from above the falling box: both boxes are hit.
    void CheckRaycastAll(const PhysicsScriptingClasses& classes)
    {
        // The ray runs down x = z = 0, through the middle of both boxes. It meets the falling
        // box's top at y = 1.5 after 3.5 units and the floor's at y = 0.5 after 4.5. The count of
        // two also relies on the running scene having no collider of its own on that line.
        DravikArray* hits = PhysicsRaycastAll({0, 5, 0}, {0, -1, 0});
        if (!check(hits != nullptr, "RaycastAll gave an array"))
            return;
        check(dravik_object_get_class(&hits->object) == dravik_array_class_get(classes.raycastHit, 1), "the hits' class");
        check(dravik_array_length(hits) == 2, "two hits, got " + std::to_string(dravik_array_length(hits)));
        // The hits lie in the array as whole structs, not as references, so they are read in
        // place. The loop follows the real length, so a wrong count still gets its colliders
        // checked.
        const RaycastHitScript* hit = dravik_array_data<RaycastHitScript>(hits);
        for (uint32_t i = 0; i < dravik_array_length(hits); ++i)
            check(ClassOf(hit[i].m_Collider) == std::string(kPhysicsAssembly) + ":VorlaEngine.BoxCollider",
                  "hit collider " + ClassOf(hit[i].m_Collider));
    }

    int ticks = 0;
    bool reached = false;
    ChildChecks check;
};

void RunTenFramesAndUseThePhysicsClasses()
{
    shellprocesstest::StartRuntimeOnBuiltBundle();
    // Set after the runtime has started, so s_Console holds what is logged from the shell's set-up
    // onwards and nothing from before.
    SetLogEntryHandler(&CaptureConsole);
    shellprocesstest::InstallShell();
    // Never deleted: its results are read after the run loop returns, and the process ends soon
    // after.
    PhysicsClassesController* controller = new PhysicsClassesController();
    const int status = shellprocesstest::RunApplication(*controller, 10);
    ChildChecks& check = controller->check;
    check(status == 0, "exit status 0");
    check(controller->reached, "the ninth frame ran");
    // A line fails when it holds both texts. "Unable to find" about another assembly passes, and
    // so does a line that merely names the physics module.
    for (const std::string& line : s_Console)
        check(line.find("Unable to find") == std::string::npos || line.find(kPhysicsAssembly) == std::string::npos, line);
    // The child's failures reach the parent test through the exit status alone, so the count is
    // turned into 0 or 1 here.
    std::exit(check.failures == 0 ? 0 : 1);
}

TEST(PlayerPhysicsScriptClassesDeathTest, TenFramesFindThePhysicsClassesInTheirModule)
{
    EXPECT_EXIT(RunTenFramesAndUseThePhysicsClasses(), ::testing::ExitedWithCode(0), "");
}
} // namespace
