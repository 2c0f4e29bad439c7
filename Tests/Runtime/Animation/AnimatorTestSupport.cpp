/*
 * Gets the engine's types ready for animator tests and builds the objects and graphs those tests
 * share. Class registration runs from a global test environment, while the object model is started
 * on demand by the fixture's constructor, in the order classes, asset classes,
 * post-initialization, batch delete. The fixture hands out game objects and remembers the
 * parentless ones by instance ID; its destructor destroys them newest first and then lets the
 * director update its graphs. A separate helper fills an avatar set by hand from the set's own
 * allocator.
 */
#include "Tests/Runtime/Animation/AnimatorTestSupport.h"

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/jorvel/animation/Avatar.h"

namespace animatortests
{
namespace
{
template<void (*Register)()>
void RegisterOnce(int32_t persistentTypeID)
{
    // A persistent ID that is already known is left alone, so a class is not registered a second
    // time here.
    if (TypeManager::Get().FindTypeByPersistentTypeID(persistentTypeID) == nullptr)
        Register();
}

void RegisterAnimatorClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    // Creates the type manager; the object model's start repeats nothing.
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // Base classes go ahead of the classes derived from them: Renderer before MeshRenderer,
    // RuntimeAnimatorController before AnimatorController.
    RegisterOnce<&RegisterClass_Renderer>(25);
    RegisterOnce<&RegisterClass_MeshRenderer>(23);
    RegisterOnce<&RegisterClass_RuntimeAnimatorController>(93);
    RegisterOnce<&RegisterClass_AnimatorController>(91);
    RegisterOnce<&RegisterClass_Animator>(95);
}

// Registers before any test, so the classes are in place when the object
// model starts, whichever test of the program starts it; starting it is
// left to the tests that need it.
class AnimatorClasses : public ::testing::Environment
{
public:
    void SetUp() override { RegisterAnimatorClasses(); }
};
// GoogleTest takes ownership of the environment. The variable exists only so that its initializer
// runs before main.
[[maybe_unused]] ::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new AnimatorClasses);
} // namespace

void EnsureAnimatorClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterAnimatorClasses();
    jorvel_test::EnsureAnimationAssetClasses();
    // Comes after both registration calls, so the classes they add are already known to the type
    // manager.
    TypeManager::Get().CallPostInitializeTypes();
    if (!IsBatchDeleteInitialized())
        InitializeBatchDelete();
}

void SetGenericAvatar(Animator::AvatarDataSet& set, const jorvel::ValueArrayConstant* values, bool rootMotion)
{
    JorvelAllocator& allocator = set.m_Allocator;
    set.Reset();
    // The workspace and the output are both created from this constant, so it has to exist before
    // them.
    set.m_AvatarConstant = jorvel::animation::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::trsX(), allocator);
    set.m_OwnsAvatarConstant = true;
    set.m_AvatarInput = jorvel::animation::CreateAvatarInput(allocator);
    set.m_AvatarMemory = jorvel::animation::CreateAvatarMemory(allocator);
    set.m_AvatarWorkspace = jorvel::animation::CreateAvatarWorkspace(set.m_AvatarConstant, allocator);
    set.m_AvatarOutput = jorvel::animation::CreateAvatarOutput(set.m_AvatarConstant, true, rootMotion, allocator);
    jorvel::animation::AllocateAvatarOuputForBindings(set.m_AvatarOutput, rootMotion, values, allocator);
    set.m_IsInitialized = true;
}

AnimatorTest::AnimatorTest()
{
    EnsureAnimatorClasses();
}

// Works from IDs, so an object the test already destroyed resolves to null and is skipped.
AnimatorTest::~AnimatorTest()
{
    // Children were made after their parents; a parent takes its children with it.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (GameObject* go = PPtr<GameObject>(*it))
            DestroyObjectHighLevel(go);
    m_Objects.clear();
    // Graphs the animators left are destroyed with the director.
    manager->UpdatePlayingGraphs();
}

AnimatorTest::ClipOutput AnimatorTest::PlayClip(Animator& animator, AnimationClip* clip)
{
    PlayableGraph* graph = MakeGraph();
    AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>("clip");
    AnimationClipPlayable* playable = graph->ConstructPlayable<AnimationClipPlayable>();
    playable->SetClip(clip);
    output->SetSourcePlayable(playable);
    output->SetTargetAnimator(&animator);
    return {output, playable};
}

// The parent is set while the object is still inactive, so activation happens in its final place
// in the hierarchy.
GameObject& AnimatorTest::NewGameObject(const char* name, bool active, GameObject* parent)
{
    GameObject& go = CreateGameObjectWithHideFlags(core::string(name), false, Object::kHideFlagsNone, "Transform", nullptr);
    if (parent != nullptr)
        go.QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    else
        m_Objects.push_back(go.GetInstanceID());
    if (active)
        go.Activate();
    return go;
}

// With active set, the animator is added to an object that is already active. Tests that must
// configure it first create an inactive object and activate it later.
Animator& AnimatorTest::NewAnimator(const char* name, bool active)
{
    GameObject& go = NewGameObject(name, active);
    return Add<Animator>(go);
}
} // namespace animatortests
