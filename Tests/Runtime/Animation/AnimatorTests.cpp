// The animator component: its stored form against an independent writer, its
// own graph and output, triggers by what is bound, output binding, visibility
// of the renderers below it, and its life as a component.
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AnimationPropertyWriters.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/crc32.h"
#include "Tests/Runtime/Animation/AnimatorTestSupport.h"
#include "Tests/Runtime/Animation/AnimatorVersion2.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace animatortests;

// The animator's held bindings and its list of animated renderers.
struct AnimatorTestAccess
{
    // The animator keeps this raw pointer, so a test passing a local constant sets null again
    // before the constant goes out of scope.
    static void SetGenericBindings(Animator& animator, VorlaEngine::Animation::AnimatorGenericBindingConstant* bindings)
    {
        animator.m_BindingsDataSet.m_GenericBindingConstant = bindings;
    }
    static const dynamic_array<PPtr<Renderer>>& AnimatedRenderers(const Animator& animator) { return animator.m_AnimatedRenderers; }
    // Replaces the whole bit mask rather than adding to it, so passing 0 clears every busy bit.
    static void SetBusyBits(Animator& animator, uint32_t bits) { animator.m_BusyBits = bits; }
};

// The controller's set bindings are the ones the animator's bindings data set holds.
static_assert(std::is_same_v<decltype(std::declval<RuntimeAnimatorController&>().GetAnimationSetBindings()),
                             decltype(Animator::BindingsDataSet::m_SetBindings)>);

namespace
{
// The bytes animator_writer.py lays out for the call.
std::vector<uint8_t> PythonStoredForm(const std::string& call)
{
    int status = 0;
    // The script's output is binary data carried in a string. The expression sits between single
    // quotes, so the call text must not contain one.
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR
                                       "/Tests/Runtime/Animation/animator_writer.py' 'animator(out, " + call + ")'",
                                       &status);
    // A failed run is reported with its call text but does not stop here, since a fatal assertion
    // cannot be used in a function that returns a value.
    EXPECT_EQ(0, status) << call;
    return std::vector<uint8_t>(out.begin(), out.end());
}

// Counts the animator's questions to the branch it plays.
class CountingAnimationPlayable : public AnimationPlayable
{
public:
    // Adds nothing to the array, so an output playing this playable is bound to the animator yet
    // contributes no controller playable.
    void CollectAnimatorControllerPlayables(dynamic_array<AnimatorControllerPlayable*>&) override { ++collects; }
    int collects = 0;
};

// Adds a time manager that is made on first use, and a shortcut for binding a script-style output.
// Tests that never ask for the time run without one installed by this fixture.
class AnimatorComponentTest : public AnimatorTest
{
protected:
    // Runs before the base destructor, so the playing flag is set and the time manager is gone by
    // the time the remaining game objects are destroyed.
    ~AnimatorComponentTest() override
    {
        SetIsWorldPlaying(true);
        if (m_Time != nullptr)
        {
            // The context entry is cleared first, so it never points at a destroyed manager.
            SetManagerPtrInContext(kTimeManager, nullptr);
            DestroySingleObject(m_Time);
        }
    }

    // The time manager the animator reads its delta from.
    TimeManager& Time()
    {
        if (m_Time == nullptr)
        {
            m_Time = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemBaseObject,
                                                               kCreateObjectDefault));
            // Reset runs before the manager is installed, so whoever fetches it from the context
            // finds it initialized.
            m_Time->Reset();
            SetManagerPtrInContext(kTimeManager, m_Time);
        }
        return *m_Time;
    }

    // A graph of the test's own whose animation output plays a plain animation playable.
    AnimationPlayableOutput* ScriptOutput(Animator& animator, AnimationPlayable** source = nullptr)
    {
        // Each call makes a new graph, so two outputs from this helper never share one. Source and
        // target are both set before returning, which leaves the output bound to the animator.
        PlayableGraph* graph = MakeGraph();
        AnimationPlayable* playable = graph->ConstructPlayable<CountingAnimationPlayable>();
        AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>("script");
        output->SetSourcePlayable(playable);
        output->SetTargetAnimator(&animator);
        if (source != nullptr)
            *source = playable;
        return output;
    }

private:
    TimeManager* m_Time = nullptr;
};

// A controller of one layer, one state and one trigger parameter "Go".
struct OneStateController
{
    // Builds the description from the inside out, state into layer into controller, then gives the
    // resulting constant to a new asset. The constant is declared before the asset, so the asset
    // is destroyed first and does not outlive the constant it was given.
    OneStateController()
    {
        jorvel_test::ControllerDesc desc;
        jorvel_test::ParameterDesc go;
        go.name = "Go";
        go.type = jorvel::kTriggerType;
        desc.parameters.push_back(go);
        jorvel_test::LayerDesc layer;
        layer.name = "Base";
        jorvel_test::StateDesc idle;
        idle.name = "Idle";
        layer.states.push_back(idle);
        desc.layers.push_back(layer);
        constant.reset(new jorvel_test::TestController(desc));
        asset.reset(CreateAnimationAsset<AnimatorController>());
        asset->SetControllerConstant(constant->constant());
    }
    std::unique_ptr<jorvel_test::TestController> constant;
    jorvel_test::AssetPtr<AnimatorController> asset;
};
} // namespace

// Compares bytes in both directions: what the animator writes against the Python writer, then what
// the animator reads from that writer's output. An error made the same way in the engine's reading
// and writing code would therefore still show.
TEST_F(AnimatorComponentTest, TheStoredFieldsAreLaidOutAsAnIndependentWriterLaysThem)
{
    Animator& animator = NewAnimator("stored");
    jorvel_test::AssetPtr<Avatar> avatar = jorvel_test::NewAnimationAsset<Avatar>();
    jorvel_test::AssetPtr<AnimatorController> controller(CreateAnimationAsset<AnimatorController>());
    // Instance IDs are only known at run time, so they are passed to the writer as part of the
    // call.
    const std::string go = std::to_string(animator.GetGameObject().GetInstanceID());

    // A new animator: the defaults the constructor and Reset give.
    EXPECT_EQ(PythonStoredForm(go), WriteStreamed(animator));

    // Each setting gets a value other than its default, and the two modes differ from each other,
    // so a dropped or swapped field changes the bytes.
    animator.SetAvatar(avatar.get());
    animator.SetRuntimeAnimatorController(controller.get());
    animator.SetCullingMode(2);
    animator.SetUpdateMode(1);
    animator.SetApplyRootMotion(true);
    animator.SetHasTransformHierarchy(false);
    const std::string call = go + ", avatar=" + std::to_string(avatar->GetInstanceID()) + ", controller=" +
                             std::to_string(controller->GetInstanceID()) +
                             ", culling=2, update=1, apply_root_motion=1, has_hierarchy=0";
    const std::vector<uint8_t> expected = PythonStoredForm(call);
    // Three references of 12 bytes and two ints of 4 make 44. The remaining 12 bytes hold the
    // enabled flag and the four bools with their padding.
    EXPECT_EQ(56u, expected.size());
    EXPECT_EQ(expected, WriteStreamed(animator));

    // The same bytes read into another animator give the same fields back.
    Animator& other = NewAnimator("read");
    // Culling and update mode now take 1 and 2, the reverse of the first animator. Root motion and
    // the transform hierarchy are not named in the call, so the checks below expect the writer's
    // defaults for them, off and on.
    ReadStreamed(other, PythonStoredForm(std::to_string(other.GetGameObject().GetInstanceID()) + ", avatar=" +
                                         std::to_string(avatar->GetInstanceID()) + ", controller=" +
                                         std::to_string(controller->GetInstanceID()) +
                                         ", culling=1, update=2, linear_velocity_blending=1, allow_constant=0"));
    EXPECT_EQ(avatar.get(), other.GetAvatar());
    EXPECT_EQ(controller.get(), other.GetRuntimeAnimatorController());
    EXPECT_EQ(1, other.GetCullingMode());
    EXPECT_EQ(2, other.GetUpdateMode());
    EXPECT_FALSE(other.GetApplyRootMotion());
    EXPECT_TRUE(other.GetLinearVelocityBlending());
    EXPECT_TRUE(other.GetHasTransformHierarchy());
    EXPECT_FALSE(other.GetAllowConstantClipSamplingOptimization());
    // Unset references before the animator goes: the assets go first.
    animator.SetAvatar(nullptr);
    animator.SetRuntimeAnimatorController(nullptr);
    other.SetAvatar(nullptr);
    other.SetRuntimeAnimatorController(nullptr);
}

// The type tree tolerant readers match by: version 3, each field's type,
// size and toggle flag, in stored order after the behaviour's own.
TEST_F(AnimatorComponentTest, TheTypeTreeDeclaresTheStoredFieldsWithTheirTypesSizesAndFlags)
{
    Animator& animator = NewAnimator("tree");
    TypeTree tree;
    // The tree is generated from a live animator, so it describes the fields its own transfer code
    // visits.
    GenerateTree(animator, tree);
    EXPECT_EQ(3, tree.Root().GetNode().m_Version);
    struct Field
    {
        const char* name;
        const char* type;
        int32_t size;
        uint32_t toggle;
    };
    // The order of the rows matters, because the loop below walks the tree's children in step with
    // this table.
    const Field expected[] = {{"m_Avatar", "PPtr<Avatar>", 12, 0},
                              {"m_Controller", "PPtr<RuntimeAnimatorController>", 12, 0},
                              {"m_CullingMode", "int", 4, 0},
                              {"m_UpdateMode", "int", 4, 0},
                              {"m_ApplyRootMotion", "bool", 1, 0x800000},
                              {"m_LinearVelocityBlending", "bool", 1, 0x800000},
                              {"m_HasTransformHierarchy", "bool", 1, 0x800000},
                              {"m_AllowConstantClipSamplingOptimization", "bool", 1, 0x800000}};
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    // Two behaviour fields and eight of the animator's own make ten. Checking the total catches an
    // extra field at the end, which the loop over expected fields would not notice.
    ASSERT_EQ(names.size(), 2u + std::size(expected));
    EXPECT_EQ("m_GameObject", names[0]);
    EXPECT_EQ("m_Enabled", names[1]);
    // The two steps skip m_GameObject and m_Enabled, so the walk starts at m_Avatar.
    TypeTreeIterator child = tree.Root().Children().Next().Next();
    for (const Field& field : expected)
    {
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(field.name, child.Name());
        EXPECT_STREQ(field.type, child.Type()) << field.name;
        EXPECT_EQ(field.size, child.GetNode().m_ByteSize) << field.name;
        // Only the one bit is compared, so other bits in the meta flag may take any value.
        EXPECT_EQ(field.toggle, child.GetNode().m_MetaFlag & 0x800000u) << field.name;
        child = child.Next();
    }
}

// The older form has an animate-physics field where the current one has an update mode. When it is
// present its value becomes the mode, 1 or 0; when it is absent the mode becomes 0.
TEST_F(AnimatorComponentTest, AVersionTwoFormTakesTheUpdateModeFromAnimatePhysics)
{
    struct Case
    {
        bool present;
        int animatePhysics;
        int32_t expected;
    };
    const Case cases[] = {{true, 1, 1}, {true, 0, 0}, {false, 0, 0}};
    for (const Case& c : cases)
    {
        Animator& animator = NewAnimator("old");
        // A mode set before the read does not survive a version-2 form.
        animator.SetUpdateMode(2);
        // The same flag decides whether the tree declares the field and whether the writer emits
        // it. The two must agree, since the tree is what tells the reader how the bytes are laid
        // out.
        AnimatorVersion2 old(c.present);
        TypeTree tree;
        GenerateTree(old, tree);
        std::string call = std::to_string(animator.GetGameObject().GetInstanceID()) + ", version=2, culling=1, apply_root_motion=1";
        if (c.present)
            call += ", animate_physics=" + std::to_string(c.animatePhysics);
        SafeReadObjectAs(animator, tree, PythonStoredForm(call), "Animator");
        EXPECT_EQ(c.expected, animator.GetUpdateMode()) << call;
        // Culling mode and root motion are stored in the older form too, so they show that the
        // fields around the converted one still arrive.
        EXPECT_EQ(1, animator.GetCullingMode()) << call;
        EXPECT_TRUE(animator.GetApplyRootMotion()) << call;
    }
}

// All four settings are moved off their defaults first, so a Reset that leaves one of them
// untouched is noticed.
TEST_F(AnimatorComponentTest, ResetRestoresTheFourSettingsItOwns)
{
    Animator& animator = NewAnimator();
    animator.SetCullingMode(2);
    animator.SetUpdateMode(1);
    animator.SetApplyRootMotion(true);
    animator.SetHasTransformHierarchy(false);
    animator.Reset();
    EXPECT_EQ(0, animator.GetCullingMode());
    EXPECT_EQ(0, animator.GetUpdateMode());
    EXPECT_FALSE(animator.GetApplyRootMotion());
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    // Speed, constant sampling and the busy bits were not changed by this test, so these lines
    // check only that they hold their usual values after Reset.
    EXPECT_EQ(1.0f, animator.GetSpeed());
    EXPECT_TRUE(animator.GetAllowConstantClipSamplingOptimization());
    EXPECT_EQ(0u, animator.GetBusyBits());
}

// Checks how the update mode chosen before activation shapes the graph the animator builds for
// itself, and that the graph's only output is wired back to the animator.
TEST_F(AnimatorComponentTest, TheOwnGraphHasOneOutputNamedAnimatorOuputTargetingTheAnimator)
{
    struct Case
    {
        int32_t mode;
        DirectorUpdateMode time;
        DirectorStage prepare;
    };
    // Mode 1 changes only the prepare stage and mode 2 only the clock, so the three rows tell the
    // two decisions apart.
    const Case cases[] = {
        {0, DirectorUpdateMode::GameTime, DirectorStage::AnimationBegin},
        {1, DirectorUpdateMode::GameTime, DirectorStage::FixedUpdate},
        {2, DirectorUpdateMode::UnscaledGameTime, DirectorStage::AnimationBegin},
    };
    for (const Case& c : cases)
    {
        // Set before the animator is enabled, which builds the graph.
        GameObject& go = NewGameObject("own", false);
        Animator& animator = Add<Animator>(go);
        animator.SetUpdateMode(c.mode);
        go.Activate();
        PlayableGraph* graph = animator.GetGraphHandle().Get();
        ASSERT_NE(nullptr, graph);
        ASSERT_EQ(1u, graph->GetOutputs().size());
        AnimationPlayableOutput* output = static_cast<AnimationPlayableOutput*>(animator.GetOutputHandle().Get());
        ASSERT_NE(nullptr, output);
        // Ties the handle to the graph: the output the animator remembers has to be the same
        // object as the graph's single output.
        EXPECT_EQ(&*graph->GetOutputs().begin(), static_cast<PlayableOutput*>(output));
        // The name is compared by its hash, so the spelling must match the animator's letter for
        // letter.
        EXPECT_EQ(jorvel::crc32("AnimatorOuput"), output->GetNameHash());
        EXPECT_EQ(&animator, output->GetTargetAnimator());
        EXPECT_EQ(c.time, graph->GetTimeUpdateMode()) << c.mode;
        EXPECT_EQ(c.prepare, graph->GetPrepareStage()) << c.mode;
        EXPECT_TRUE(graph->IsPlaying());
        // Without a controller the output has no source, so nothing is bound.
        EXPECT_EQ(nullptr, animator.GetInternalControllerPlayable());
        EXPECT_FALSE(animator.HasBoundPlayables());
        EXPECT_TRUE(animator.GetStateMachineBehaviours().empty());
    }
}

// Walks through three situations with different answers: 64 when nothing is bound, 0 when
// something is bound but has no controller playable, and 4 when a controller playable is asked for
// a parameter it does not have.
TEST_F(AnimatorComponentTest, TriggersAnswerByWhatIsBoundAndLogNothing)
{
    // The controller used below has only the parameter Go, so this key matches nothing in it.
    const int missing = int(jorvel::crc32("Missing"));
    // Capturing starts before the first animator is made, so creation and binding have to stay
    // silent as well as the trigger calls.
    LogCapture log;
    // Nothing bound yet: the animator's own output has no source.
    Animator& bare = NewAnimator("bare");
    EXPECT_EQ(64, bare.SetTrigger(missing));
    EXPECT_EQ(64, bare.ResetTrigger(missing));
    // A script's output without a controller: bound, but no controller playable.
    ScriptOutput(bare);
    // The bound playable collects no controller playables, so there is nobody to ask and the
    // combined answer stays 0.
    EXPECT_EQ(0, bare.SetTrigger(missing));
    EXPECT_EQ(0, bare.ResetTrigger(missing));

    // With a controller the internal controller playable is bound and cached.
    OneStateController controller;
    GameObject& go = NewGameObject("controlled", false);
    Animator& animator = Add<Animator>(go);
    // Assigned while the object is inactive, so the graph built on activation already has a
    // controller to play.
    animator.SetRuntimeAnimatorController(controller.asset.get());
    go.Activate();
    ASSERT_NE(nullptr, animator.GetInternalControllerPlayable());
    ASSERT_EQ(1u, animator.GetControllerPlayableCache().size());
    EXPECT_EQ(animator.GetInternalControllerPlayable(), animator.GetControllerPlayableCache()[0]);
    EXPECT_EQ(4, animator.SetTrigger(missing));
    EXPECT_EQ(4, animator.ResetTrigger(missing));
    EXPECT_EQ("", log.Text());
    // The controller is a local and goes away before the fixture's destructor runs, so the
    // animator lets go of it and is destroyed here. The destructor then finds nothing for this ID.
    animator.SetRuntimeAnimatorController(nullptr);
    DestroyObjectHighLevel(&go);
}

// Binding is driven directly here, with repeated, null and foreign outputs, to show that the list
// of bound playables holds one entry per output.
TEST_F(AnimatorComponentTest, BindingAnOutputTwiceKeepsOneEntryAndUnbindingAStrangerChangesNothing)
{
    Animator& animator = NewAnimator();
    AnimationPlayable* source = nullptr;
    AnimationPlayableOutput* output = ScriptOutput(animator, &source);
    // Setting the target in ScriptOutput has already bound the output, so the direct call below is
    // the second binding of the same one.
    ASSERT_EQ(1u, animator.GetBoundPlayables().size());
    animator.OnPlayableBind(output);
    animator.OnPlayableBind(nullptr);
    ASSERT_EQ(1u, animator.GetBoundPlayables().size());
    const BoundPlayable& entry = animator.GetBoundPlayables()[0];
    EXPECT_EQ(output, entry.GetPlayableOutput());
    // The entry keeps the animation playable next to the output, and it has to be the one the
    // output was given as its source.
    EXPECT_EQ(source, entry.GetAnimationPlayable());

    Animator& other = NewAnimator("other");
    AnimationPlayableOutput* stranger = ScriptOutput(other);
    // The foreign output is bound to the other animator. Trying it while this animator still has
    // an entry shows that removal goes by identity and does not just drop what is there.
    animator.OnPlayableUnbind(stranger);
    animator.OnPlayableUnbind(nullptr);
    EXPECT_EQ(1u, animator.GetBoundPlayables().size());
    animator.OnPlayableUnbind(output);
    EXPECT_FALSE(animator.HasBoundPlayables());
}

// Covers the search from an output's source down to the first animation playable, including the
// port numbers that lead nowhere.
TEST_F(AnimatorComponentTest, TheAnimationPlayableIsFoundThroughPlayablesOfOtherTypes)
{
    PlayableGraph* graph = MakeGraph();
    AnimationPlayable* animation = graph->ConstructPlayable<AnimationPlayable>();
    // A playable of another player type feeding from the animation playable at its input 1.
    Playable* relay = graph->ConstructPlayable<Playable>(1);
    relay->SetInputCount(2);
    // Connects the animation playable's output 0 to the relay's input 1 and leaves input 0 empty,
    // so the two ports give different results.
    ASSERT_TRUE(Playable::Connect(animation, relay, 0, 1));
    // A playable that is already an animation playable is returned as it is. The port plays no
    // part, which is why 5 is accepted.
    EXPECT_EQ(animation, FindAnimationPlayable(animation, 5));
    EXPECT_EQ(animation, FindAnimationPlayable(relay, 1));
    // Input 0 exists but has nothing connected. The next two ports lie outside the range 0 to 1,
    // and all three have to give null rather than an invalid access.
    EXPECT_EQ(nullptr, FindAnimationPlayable(relay, 0));
    EXPECT_EQ(nullptr, FindAnimationPlayable(relay, 2));
    EXPECT_EQ(nullptr, FindAnimationPlayable(relay, -1));
    EXPECT_EQ(nullptr, FindAnimationPlayable(nullptr, 0));
}

// With no renderer to report visibility, the culling mode alone decides: mode 0 counts as visible,
// modes 1 and 2 as hidden.
TEST_F(AnimatorComponentTest, OnlyCullingModeZeroIsVisibleWithoutRenderers)
{
    struct Case
    {
        int32_t mode;
        bool visible;
    };
    const Case cases[] = {{0, true}, {1, false}, {2, false}};
    for (const Case& c : cases)
    {
        Animator& animator = NewAnimator("culled");
        animator.SetCullingMode(c.mode);
        // Visibility is worked out again explicitly, because the mode was changed after the
        // animator had been added.
        animator.InitializeVisibilityCulling();
        EXPECT_EQ(c.visible, animator.IsVisible()) << c.mode;
        EXPECT_TRUE(animator.GetContainedRenderers().empty());
    }
}

// Follows the list of watched renderers through its whole life: found by a rebind, extended when a
// component is added, shortened when a renderer is destroyed, and emptied on deactivation.
TEST_F(AnimatorComponentTest, RenderersBelowAreWatchedAndARendererAddedLaterIsTooButNotOtherComponents)
{
    GameObject& root = NewGameObject("root");
    GameObject& child = NewGameObject("child", true, &root);
    // The renderer is there before the animator, so it is found by searching the hierarchy and not
    // through a component-added notice.
    MeshRenderer& below = Add<MeshRenderer>(child);
    Animator& animator = Add<Animator>(root);
    animator.SetCullingMode(1);
    animator.Rebind(false);
    ASSERT_EQ(1u, animator.GetContainedRenderers().size());
    EXPECT_EQ(&below, static_cast<Renderer*>(animator.GetContainedRenderers()[0]));
    // A renderer outside every scene is not visible.
    EXPECT_FALSE(animator.IsVisible());

    // An animator added below the root leaves the count at 1, so the kind of component decides and
    // not merely that one was added.
    Add<Animator>(child);
    EXPECT_EQ(1u, animator.GetContainedRenderers().size());
    // No rebind follows, so the count of 2 comes from the animator reacting to the new component
    // itself.
    Add<MeshRenderer>(root);
    EXPECT_EQ(2u, animator.GetContainedRenderers().size());

    // A destroyed renderer leaves the list through its object event.
    DestroyObjectHighLevel(&below);
    ASSERT_EQ(1u, animator.GetContainedRenderers().size());
    // Deactivation stops watching.
    Renderer* remaining = animator.GetContainedRenderers()[0];
    ASSERT_NE(nullptr, remaining);
    // Being watched has two sides, the entry in the animator's list and the callback registered on
    // the renderer with the animator as its user data. Both have to go on deactivation, or the
    // renderer would still call the animator.
    EXPECT_TRUE(remaining->HasEvent(&Animator::AnimatorVisibilityCallback, &animator));
    root.Deactivate();
    EXPECT_TRUE(animator.GetContainedRenderers().empty());
    EXPECT_FALSE(remaining->HasEvent(&Animator::AnimatorVisibilityCallback, &animator));
}

// Culling mode 2 ties the play state of bound playables to visibility. Being hidden pauses them,
// while being shown starts them only when the time delta is not zero.
TEST_F(AnimatorComponentTest, BecomingVisibleWithAZeroDeltaLeavesThePlayStatesAlone)
{
    // The clock is set before the animator exists, so every visibility change up to the
    // reassignment below sees a delta of zero.
    Time().activeClock.deltaTime = 0.0f;
    SetIsWorldPlaying(true);
    Animator& animator = NewAnimator("hidden");
    // The mode is set and visibility worked out before the output is bound, because binding looks
    // at the current visibility to decide whether the playable starts paused.
    animator.SetCullingMode(2);
    animator.InitializeVisibilityCulling();
    ASSERT_FALSE(animator.IsVisible());
    AnimationPlayable* source = nullptr;
    ScriptOutput(animator, &source);
    // Bound while invisible with culling 2: paused.
    EXPECT_EQ(PlayState::Paused, source->GetPlayState());

    animator.SetVisibleRenderers(true);
    EXPECT_TRUE(animator.IsVisible());
    // The visible flag has changed but the playable has not, so the two have to be checked
    // separately.
    EXPECT_EQ(PlayState::Paused, source->GetPlayState());

    // With time running, becoming visible again plays the bound playables.
    animator.SetVisibleRenderers(false);
    Time().activeClock.deltaTime = 1.0f / 60.0f;
    animator.SetVisibleRenderers(true);
    EXPECT_EQ(PlayState::Playing, source->GetPlayState());
    animator.SetVisibleRenderers(false);
    EXPECT_EQ(PlayState::Paused, source->GetPlayState());
}

// With its transform hierarchy an animator without an avatar makes its own
// default one; without the hierarchy, or inactive, it stays uninitialized.
TEST_F(AnimatorComponentTest, WithoutAvatarTheAnimatorUsesADefaultOneOnlyWithItsHierarchyAndSaysNothing)
{
    // One capture spans the successful and both refused preparations, so a refusal has to be
    // reported by the return value alone.
    LogCapture log;
    Animator& animator = NewAnimator();
    // Nothing was set up by hand, so Prepare itself has to end with an initialized animator.
    EXPECT_TRUE(animator.Prepare());
    EXPECT_TRUE(animator.IsInitialized());
    EXPECT_FALSE(animator.IsHuman());
    const jorvel::animation::AvatarConstant* constant = animator.GetAvatarConstant();
    ASSERT_NE(nullptr, constant);
    // The default avatar has neither skeleton nor human part, and its root motion bone index of -1
    // means that no bone is chosen.
    EXPECT_EQ(nullptr, constant->m_AvatarSkeleton.Get());
    EXPECT_EQ(nullptr, constant->m_Human.Get());
    EXPECT_EQ(-1, constant->m_RootMotionBoneIndex);

    animator.SetHasTransformHierarchy(false);
    // The animator was already initialized with its hierarchy. The rebind drops that setup, so the
    // next Prepare starts from the changed setting.
    animator.Rebind(false);
    EXPECT_FALSE(animator.Prepare());
    EXPECT_FALSE(animator.IsInitialized());
    EXPECT_EQ(nullptr, animator.GetAvatarConstant());
    // An inactive game object builds nothing either.
    Animator& inactive = NewAnimator("inactive", false);
    inactive.Rebind(true);
    EXPECT_FALSE(inactive.Prepare());
    // The graph is built when the animator is enabled, which never happens on an inactive object,
    // so the handle stays invalid even after the rebind.
    EXPECT_FALSE(inactive.GetGraphHandle().IsValid());
    EXPECT_EQ("", log.Text());
}

// The avatar's user list shows whether an animator is set up with it. Later tests count on this
// and read the list's size to tell whether an animator has been cleared.
TEST_F(AnimatorComponentTest, AnAvatarTakesTheAnimatorAsItsUserUntilCleared)
{
    jorvel_test::AssetPtr<Avatar> avatar = jorvel_test::NewAnimationAsset<Avatar>();
    GameObject& go = NewGameObject("with avatar", false);
    Animator& animator = Add<Animator>(go);
    animator.SetAvatar(avatar.get());
    go.Activate();
    EXPECT_EQ(1u, avatar->GetUserList().size());
    // Clearing removes the animator from the list although the avatar is still assigned, so being
    // a user and holding the reference are separate things.
    animator.ClearObject();
    EXPECT_EQ(0u, avatar->GetUserList().size());
    // The avatar is a local and goes away before the fixture destroys the animator, so the
    // reference is dropped first.
    animator.SetAvatar(nullptr);
}

// The class's messages: each clears the animator (it leaves its avatar's
// users); a controller change also drops the controller playable, and a
// motion change or deletion is passed on to the animator's own users.
TEST_F(AnimatorComponentTest, ModifiedAssetMessagesClearTheAnimatorAndPassMotionChangesOn)
{
    jorvel_test::AssetPtr<Avatar> avatar = jorvel_test::NewAnimationAsset<Avatar>();
    OneStateController controller;
    struct Case
    {
        const MessageIdentifier* message;
        bool dropsControllerPlayable;
        bool passedOn;
    };
    // The mesh row is the control: a message that leaves the animator as it was, so the other rows
    // cannot pass merely because any message clears it.
    const Case cases[] = {{&kDidModifyAnimatorController, true, false},
                          {&kDidModifyAvatar, false, false},
                          {&kDidModifyMotion, false, true},
                          {&kDidDeleteMotion, false, true},
                          {&kDidModifyMesh, false, false}};
    for (const Case& c : cases)
    {
        // The first animator receives the message and the second is registered as its user. Both
        // share one avatar, so its user list counts how many of them are still set up.
        Animator* animators[2];
        for (Animator*& animator : animators)
        {
            GameObject& go = NewGameObject(c.message->messageName, false);
            animator = &Add<Animator>(go);
            animator->SetAvatar(avatar.get());
            animator->SetRuntimeAnimatorController(controller.asset.get());
            go.Activate();
        }
        Animator& animator = *animators[0];
        UserListNode user(animators[1]);
        animator.GetObjectUsers().AddUser(user);
        // Both animators must be users at the start, or the counts after the message would prove
        // nothing.
        ASSERT_EQ(2u, avatar->GetUserList().size());
        ASSERT_NE(nullptr, animator.GetInternalControllerPlayable());

        MessageData data;
        SendMessageDirect(animator, *c.message, data);
        const bool cleared = c.message != &kDidModifyMesh;
        // Starts from two users and takes one away for each cleared animator. A mesh message
        // leaves 2, a controller or avatar message 1, and a motion message 0 because it also
        // reaches the second animator.
        EXPECT_EQ(size_t(2 - int(cleared) - int(c.passedOn)), avatar->GetUserList().size()) << c.message->messageName;
        EXPECT_EQ(c.dropsControllerPlayable, animator.GetInternalControllerPlayable() == nullptr) << c.message->messageName;
        // A motion message that is passed on clears the second animator but leaves its controller
        // playable in place, just as it does for the first.
        EXPECT_NE(nullptr, animators[1]->GetInternalControllerPlayable()) << c.message->messageName;
        // Both are released inside the loop, so the next row begins with an avatar that has no
        // users and with the shared controller free.
        for (Animator* each : animators)
        {
            each->SetAvatar(nullptr);
            each->SetRuntimeAnimatorController(nullptr);
            DestroyObjectHighLevel(&each->GetGameObject());
        }
    }
}

// After a script-domain reload every animator is rebound with busy bit 6 set
// around it.
TEST_F(AnimatorComponentTest, ADomainReloadRebindsEveryAnimatorUnderItsBusyBit)
{
    Animator& first = NewAnimator("first");
    Animator& second = NewAnimator("second");
    std::vector<uint32_t> seen;
    // A lambda without captures converts to the plain function pointer an event needs, so the
    // vector travels through the user data.
    auto record = [](void* userData, Object* sender, int kind) {
        // The busy bits are sampled at the moment the bindings are cleared, which lies inside the
        // rebind. Other event kinds are ignored.
        if (kind == kAnimatorClearedBindings)
            static_cast<std::vector<uint32_t>*>(userData)->push_back(static_cast<Animator*>(sender)->GetBusyBits());
    };
    first.AddEvent(record, &seen);
    second.AddEvent(record, &seen);
    GlobalCallbacks::Get().didReloadScriptDomain.Invoke();
    // Bit 6 has the value 64. One entry for each animator shows that both were rebound and that
    // each cleared its bindings once.
    EXPECT_EQ((std::vector<uint32_t>{64u, 64u}), seen);
    // The bit is taken away again afterwards, so later calls on the animators are not held back.
    EXPECT_EQ(0u, first.GetBusyBits());
    EXPECT_EQ(0u, second.GetBusyBits());
    // The vector is a local while the animators live until the fixture's destructor, so the events
    // are removed before a later clear could write into it.
    first.RemoveEvent(record, &seen);
    second.RemoveEvent(record, &seen);
}

// While it writes its properties the animator cannot be cleared, built or
// rebound from a handler it calls.
TEST_F(AnimatorComponentTest, WhileWritingPropertiesClearCreateAndRebindDoNothing)
{
    jorvel_test::AssetPtr<Avatar> avatar = jorvel_test::NewAnimationAsset<Avatar>();
    GameObject& go = NewGameObject("writing", false);
    Animator& animator = Add<Animator>(go);
    animator.SetAvatar(avatar.get());
    go.Activate();
    // Confirms that the animator is set up. Otherwise a call that does nothing would look the same
    // as one with nothing to do.
    ASSERT_EQ(1u, avatar->GetUserList().size());
    int cleared = 0;
    auto count = [](void* userData, Object*, int kind) {
        if (kind == kAnimatorClearedBindings)
            ++*static_cast<int*>(userData);
    };
    animator.AddEvent(count, &cleared);
    // The bit is set by hand to put the animator in the state it has during a property write,
    // without having to evaluate a clip.
    AnimatorTestAccess::SetBusyBits(animator, Animator::kWritingPropertiesBusy);
    animator.ClearObject();
    animator.CreateObject();
    animator.Rebind(false);
    // The event count and the avatar's user list have to agree: no bindings were dropped, and the
    // animator is still set up.
    EXPECT_EQ(0, cleared);
    EXPECT_EQ(1u, avatar->GetUserList().size());
    AnimatorTestAccess::SetBusyBits(animator, 0);
    // The very call that did nothing above works once the bit is gone, so the bit was what held it
    // back.
    animator.ClearObject();
    EXPECT_EQ(1, cleared);
    EXPECT_EQ(0u, avatar->GetUserList().size());
    // The counter is a local and the animator outlives it, so the event has to be removed here.
    animator.RemoveEvent(count, &cleared);
    animator.SetAvatar(nullptr);
}

// Three outputs point at the animator when it is destroyed: a bound one, one without a source, and
// the animator's own. None of them may keep the pointer.
TEST_F(AnimatorComponentTest, DestroyingTheAnimatorLeavesItsOutputsWithoutTarget)
{
    GameObject& go = NewGameObject("doomed");
    Animator& animator = Add<Animator>(go);
    AnimationPlayableOutput* output = ScriptOutput(animator);
    // A script's output with a target but no source yet, so not bound.
    AnimationPlayableOutput* unbound = MakeGraph()->CreateOutput<AnimationPlayableOutput>("waiting");
    unbound->SetTargetAnimator(&animator);
    // Handles are taken before the destruction because the animator can no longer be asked
    // afterwards, and a handle can still be tested once its object is gone.
    HPlayableGraph own = animator.GetGraphHandle();
    HPlayableOutput ownOutput = animator.GetOutputHandle();
    ASSERT_TRUE(own.IsValid());
    DestroyObjectHighLevel(&go);
    EXPECT_EQ(nullptr, output->GetTargetAnimator());
    EXPECT_EQ(nullptr, unbound->GetTargetAnimator());
    // The animator's own output may or may not exist at this point. Both are accepted, as long as
    // an existing one has lost its target.
    if (AnimationPlayableOutput* stillThere = static_cast<AnimationPlayableOutput*>(ownOutput.Get()))
    {
        EXPECT_EQ(nullptr, stillThere->GetTargetAnimator());
    }
    // A source arriving later binds nothing.
    unbound->SetSourcePlayable(unbound->GetGraph()->ConstructPlayable<AnimationPlayable>());
    // The own graph is destroyed with the director's next commands.
    manager->ProcessPlayStateChanges();
    manager->UpdatePlayingGraphs();
    EXPECT_FALSE(own.IsValid());
}

// A bound object can be reached from transform, float and object-reference curves at once.
// Destroying it has to empty all of these while leaving the curves of other objects intact.
TEST_F(AnimatorComponentTest, ADestroyedBoundObjectEmptiesEveryCurveThatReachesIt)
{
    using VorlaEngine::Animation::BoundCurve;
    GameObject& go = NewGameObject("targets");
    MeshRenderer& doomed = Add<MeshRenderer>(go);
    Transform& kept = *go.QueryComponent<Transform>();
    float value = 0.0f;
    // Each curve gives a value address, a bind kind and, last, the bound object. The arrays mix
    // the doomed renderer with the kept transform, so emptying a whole array would be noticed.
    BoundCurve transforms[2] = {{&value, 1, nullptr, &kept}, {&value, 2, nullptr, &doomed}};
    BoundCurve floats[3] = {{&value, kRendererMaterialPropertyBinding, nullptr, &doomed},
                            {&value, VorlaEngine::Animation::kBindFloat, nullptr, &kept},
                            {&value, kRendererMaterialPropertyBinding, nullptr, &doomed}};
    BoundCurve pptrs[1] = {{&value, VorlaEngine::Animation::kBindFloat, nullptr, &doomed}};
    VorlaEngine::Animation::AnimatorGenericBindingConstant bindings;
    bindings.transformBindingsCount = 2;
    bindings.transformBindings = transforms;
    bindings.genericBindingsCount = 3;
    bindings.genericBindings = floats;
    bindings.genericPPtrBindingsCount = 1;
    bindings.genericPPtrBindings = pptrs;
    // Every array is registered with the same bindings constant as user data, which is how one
    // callback can reach all three of them.
    Animator::RegisterBoundCurveArray(transforms, 2, &bindings);
    Animator::RegisterBoundCurveArray(floats, 3, &bindings);
    Animator::RegisterBoundCurveArray(pptrs, 1, &bindings);
    EXPECT_TRUE(doomed.HasEvent(&Animator::GenericBindingCallback, &bindings));
    EXPECT_TRUE(kept.HasEvent(&Animator::GenericBindingCallback, &bindings));
    // Other event kinds leave the curves alone.
    Animator::GenericBindingCallback(&bindings, &doomed, kRendererBecameInvisible);
    // The callback was called by hand with a visibility event, and the curve still holds its
    // object, so only the object's destruction empties it.
    EXPECT_EQ(static_cast<Object*>(&doomed), floats[0].boundObject);

    DestroyObjectHighLevel(&doomed);
    // These are the renderer's float and reference curves. They lose object, address and kind
    // together, so nothing is left through which a value could be written.
    for (const BoundCurve* curve : {&floats[0], &floats[2], &pptrs[0]})
    {
        EXPECT_EQ(nullptr, curve->boundObject);
        EXPECT_EQ(nullptr, curve->valueAddress);
        EXPECT_EQ(0, curve->bindKind);
    }
    // A transform curve keeps its kind, so it keeps its value slot.
    EXPECT_EQ(nullptr, transforms[1].boundObject);
    EXPECT_EQ(2, transforms[1].bindKind);
    // The kept transform still has its curves in both arrays, including the float curve that sits
    // between two emptied ones.
    EXPECT_EQ(static_cast<Object*>(&kept), transforms[0].boundObject);
    EXPECT_EQ(static_cast<Object*>(&kept), floats[1].boundObject);
    // The transform lives on until the fixture's destructor while the bindings are a local, so its
    // callback is removed before they disappear.
    kept.RemoveEvent(&Animator::GenericBindingCallback, &bindings);
}

// After a bound transform (or a float's target) is destroyed, the curves
// after it still get their own slot's value.
TEST_F(AnimatorComponentTest, CurvesAfterADestroyedTargetKeepTheirValueSlots)
{
    using VorlaEngine::Animation::BoundCurve;
    Transform* t[3];
    // The three transforms belong to separate root objects, so destroying the middle one does not
    // take the others with it.
    for (int i = 0; i < 3; ++i)
        t[i] = NewGameObject("t").QueryComponent<Transform>();
    GameObject& doomedFloatOwner = NewGameObject("f");
    float floatValues[2] = {0.0f, 0.0f};
    // Kind 1 is fed from the position values and kind 3 from the scale values. The middle
    // transform has one of each, so both kinds have an emptied curve ahead of the last transform's
    // position.
    BoundCurve transforms[4] = {{nullptr, 1, nullptr, t[0]}, {nullptr, 1, nullptr, t[1]}, {nullptr, 3, nullptr, t[1]},
                                {nullptr, 1, nullptr, t[2]}};
    BoundCurve floats[2] = {{&floatValues[0], VorlaEngine::Animation::kBindFloat, nullptr, &doomedFloatOwner},
                            {&floatValues[1], VorlaEngine::Animation::kBindFloat, nullptr, t[2]}};
    VorlaEngine::Animation::AnimatorGenericBindingConstant bindings;
    bindings.transformBindingsCount = 4;
    bindings.transformBindings = transforms;
    bindings.genericBindingsCount = 2;
    bindings.genericBindings = floats;
    Animator::RegisterBoundCurveArray(transforms, 4, &bindings);
    Animator::RegisterBoundCurveArray(floats, 2, &bindings);
    DestroyObjectHighLevel(&t[1]->GetGameObject());
    DestroyObjectHighLevel(&doomedFloatOwner);

    JorvelAllocator allocator(kMemTempAlloc);
    jorvel::ValueArrayConstant* constant = jorvel::CreateValueArrayConstant(jorvel::kFloatType, 6, allocator);
    // Each value is described by its type and by its slot within that type's own array. Numbering
    // therefore starts again at 0 for the scale and for the floats.
    const jorvel::ValueType types[] = {jorvel::kPositionType, jorvel::kPositionType, jorvel::kPositionType,
                                       jorvel::kScaleType, jorvel::kFloatType, jorvel::kFloatType};
    const uint32_t slots[] = {0, 1, 2, 0, 0, 1};
    for (uint32_t i = 0; i < 6; ++i)
        constant->m_ValueArray.Get()[i] = {i + 1, types[i], slots[i]};
    jorvel::ValueArray* values = jorvel::CreateValueArray(*constant, allocator);
    // Every slot gets its own number, position slot i holding i + 1 in x, so a curve that reads
    // its neighbour's slot gives a recognizably different result.
    for (uint32_t i = 0; i < 3; ++i)
        values->m_PositionValues[i] = math::float4(float(i + 1), 0.0f, 0.0f, 0.0f);
    values->m_ScaleValues[0] = math::float4(5.0f, 5.0f, 5.0f, 1.0f);
    values->m_FloatValues[0] = 7.0f;
    values->m_FloatValues[1] = 8.0f;
    VorlaEngine::Animation::SetGenericTransformPropertyValues(bindings, *values, nullptr, 0);
    VorlaEngine::Animation::SetGenericFloatPropertyValues(bindings, *values);
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), t[0]->GetLocalPosition());
    // The last transform is the third position curve and must read slot 2, which holds 3. If the
    // emptied second curve no longer used up its slot, it would read 2 instead.
    EXPECT_EQ(Vector3f(3.0f, 0.0f, 0.0f), t[2]->GetLocalPosition());
    // The first float curve lost its address when its owner was destroyed, so its variable keeps
    // 0. The second still reads slot 1 and gets 8, not 7.
    EXPECT_EQ(0.0f, floatValues[0]);
    EXPECT_EQ(8.0f, floatValues[1]);
    // The values were created from the constant, so they are destroyed before it, with the
    // allocator that made both.
    jorvel::DestroyValueArray(values, allocator);
    jorvel::DestroyValueArrayConstant(constant, allocator);
    // The middle transform is already gone, so only the two survivors still hold a callback into
    // the local bindings.
    for (Transform* transform : {t[0], t[2]})
        transform->RemoveEvent(&Animator::GenericBindingCallback, &bindings);
}

// The bindings are put in directly, so the collecting step can be checked without a clip or a
// rebind.
TEST_F(AnimatorComponentTest, RenderersWhoseMaterialPropertiesAreBoundAreCollectedOncePerRun)
{
    using VorlaEngine::Animation::BoundCurve;
    Animator& animator = NewAnimator("material");
    GameObject& go = animator.GetGameObject();
    MeshRenderer& first = Add<MeshRenderer>(go);
    GameObject& child = NewGameObject("child", true, &go);
    MeshRenderer& second = Add<MeshRenderer>(child);
    float value = 0.0f;
    // The first two curves name the same renderer in a row and give one entry. The plain float
    // curve on the second renderer is passed over, its material curve gives the second entry, and
    // the curve without an object gives none.
    BoundCurve floats[5] = {{&value, kRendererMaterialPropertyBinding, nullptr, &first},
                            {&value, kRendererMaterialPropertyBinding, nullptr, &first},
                            {&value, VorlaEngine::Animation::kBindFloat, nullptr, &second},
                            {&value, kRendererMaterialPropertyBinding, nullptr, &second},
                            {&value, kRendererMaterialPropertyBinding, nullptr, nullptr}};
    VorlaEngine::Animation::AnimatorGenericBindingConstant bindings;
    bindings.genericBindingsCount = 5;
    bindings.genericBindings = floats;
    AnimatorTestAccess::SetGenericBindings(animator, &bindings);
    animator.CollectAnimatedRenderers();
    const dynamic_array<PPtr<Renderer>>& collected = AnimatorTestAccess::AnimatedRenderers(animator);
    ASSERT_EQ(2u, collected.size());
    EXPECT_EQ(static_cast<Renderer*>(&first), static_cast<Renderer*>(collected[0]));
    EXPECT_EQ(static_cast<Renderer*>(&second), static_cast<Renderer*>(collected[1]));
    // Clearing the property blocks also empties the list, so the next collection starts from
    // nothing.
    animator.ClearRelatedPropertyBlocks();
    EXPECT_TRUE(AnimatorTestAccess::AnimatedRenderers(animator).empty());
    // The bindings are about to go out of scope, and the animator must not be left pointing at
    // them when it is destroyed.
    AnimatorTestAccess::SetGenericBindings(animator, nullptr);
}

// The animator's own graph and a script's graph play the same controller asset, each through a
// playable of its own. A trigger set on the animator has to reach both.
TEST_F(AnimatorComponentTest, EveryCachedControllerPlayableGetsTheTriggerAndTheAnswersAreCombined)
{
    OneStateController controller;
    GameObject& go = NewGameObject("two controllers", false);
    Animator& animator = Add<Animator>(go);
    animator.SetRuntimeAnimatorController(controller.asset.get());
    go.Activate();
    // A script's graph playing the same controller through a second output.
    PlayableGraph* graph = MakeGraph();
    AnimatorControllerPlayable* second = graph->ConstructPlayable<AnimatorControllerPlayable>();
    // The controller is set before the playable is connected, so it is ready by the time the
    // binding collects controller playables.
    second->SetAnimatorController(controller.asset.get());
    AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>("script");
    output->SetSourcePlayable(second);
    output->SetTargetAnimator(&animator);
    // Held by reference, so the later check sees the cache after the unbinding without fetching it
    // again.
    const dynamic_array<AnimatorControllerPlayable*>& cache = animator.GetControllerPlayableCache();
    ASSERT_EQ(2u, cache.size());
    // The order is also fixed: the internal playable was bound on activation and comes first, the
    // script's follows.
    EXPECT_EQ(animator.GetInternalControllerPlayable(), cache[0]);
    EXPECT_EQ(second, cache[1]);

    const uint32_t goKey = jorvel::crc32("Go");
    // Both playables know the parameter, and their two answers combine into the single result 1.
    EXPECT_EQ(1, animator.SetTrigger(int(goKey)));
    for (AnimatorControllerPlayable* playable : cache)
    {
        bool value = false;
        // Each playable is read separately, because the combined answer alone would not show that
        // the second one received the trigger.
        EXPECT_EQ(kParameterIsOk, playable->GetBool(goKey, value));
        EXPECT_TRUE(value);
    }
    EXPECT_EQ(1, animator.ResetTrigger(int(goKey)));
    // Starts as true, so the check below passes only if the playable really wrote false into it.
    bool value = true;
    second->GetBool(goKey, value);
    EXPECT_FALSE(value);

    // Unbinding the script's output leaves the internal playable alone in the cache.
    output->SetSourcePlayable(nullptr);
    ASSERT_EQ(1u, cache.size());
    EXPECT_EQ(animator.GetInternalControllerPlayable(), cache[0]);
    // The controller is a local that goes away before the fixture's cleanup, so the animator
    // releases it and is destroyed while it still exists.
    animator.SetRuntimeAnimatorController(nullptr);
    DestroyObjectHighLevel(&go);
}
