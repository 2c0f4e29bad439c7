#pragma once
// Animation assets built in memory for tests of the animation core, the
// playables and the animator: Jorvel clips laid out as their stored form
// (streamed cubic keys, dense samples, constants), engine clips over them
// with a muscle constant, generic bindings and events, controllers (layers,
// state machines, states playing clips or 1D blend trees, transitions with
// conditions, parameters with defaults) wrapped in engine controllers, and
// avatars (generic and a small humanoid).
// Root-path clips move a root in straight lines through the root-motion slots.
//
// A clip blob's sizes may be set to lie about its arrays, as a damaged file
// would. Engine objects need the object model: call
// EnsureAnimationAssetClasses first in a process that has not started it.

#include "Runtime/Animation/AnimationAssetObjects.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/jorvel/Controller.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/animation/BlendTree.h"
#include "Runtime/jorvel/animation/Clip.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"
#include "Runtime/jorvel/animation/ClipMuscleTables.h"
#include "Runtime/jorvel/crc32.h"
#include "Runtime/jorvel/human/Human.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"
#include "Runtime/jorvel/statemachine/StateMachine.h"

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace jorvel_test
{
struct StreamedKey
{
    uint32_t curve;
    float a, b, c, d;
};

class ClipBlob
{
public:
    jorvel::animation::Clip& clip() const { return *reinterpret_cast<jorvel::animation::Clip*>(m_Storage.get()); }
    std::unique_ptr<std::max_align_t[]> m_Storage;
};

struct ClipBuilder
{
    std::vector<uint32_t> stream;
    uint32_t streamedCurves = 0;
    std::optional<uint32_t> streamSize;

    uint32_t denseFrames = 0;
    uint32_t denseCurves = 0;
    float denseRate = 0.0f;
    float denseBegin = 0.0f;
    std::vector<float> denseSamples;
    std::optional<uint32_t> denseSampleSize;

    std::vector<float> constants;

    static uint32_t Bits(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        return word;
    }

    // One key of a Hermite curve: value and the slopes on either side.
    struct HermiteKey
    {
        float time, value, inSlope, outSlope;
    };

    // The curves as streamed cubic keys, one curve each, in their order: a
    // frame at every key time, each key the cubic of its segment to the next
    // key (the last one holds its value). Replaces the stream.
    ClipBuilder& StreamCurves(const std::vector<std::vector<HermiteKey>>& curves)
    {
        stream.clear();
        streamedCurves = uint32_t(curves.size());
        std::map<float, std::vector<StreamedKey>> frames;
        for (size_t c = 0; c < curves.size(); ++c)
            for (size_t k = 0; k < curves[c].size(); ++k)
            {
                const HermiteKey& a = curves[c][k];
                StreamedKey key{uint32_t(c), 0.0f, 0.0f, 0.0f, a.value};
                if (k + 1 < curves[c].size())
                {
                    const HermiteKey& b = curves[c][k + 1];
                    const float dt = b.time - a.time;
                    const float rise = (b.value - a.value) / dt;
                    key.a = (a.outSlope + b.inSlope - 2.0f * rise) / (dt * dt);
                    key.b = (3.0f * rise - 2.0f * a.outSlope - b.inSlope) / dt;
                    key.c = a.outSlope;
                }
                frames[a.time].push_back(key);
            }
        for (const auto& [time, keys] : frames)
            Frame(time, keys);
        return *this;
    }

    ClipBuilder& Frame(float time, const std::vector<StreamedKey>& keys)
    {
        stream.push_back(Bits(time));
        stream.push_back(static_cast<uint32_t>(keys.size()));
        for (const StreamedKey& k : keys)
            for (uint32_t w : {k.curve, Bits(k.a), Bits(k.b), Bits(k.c), Bits(k.d)})
                stream.push_back(w);
        return *this;
    }

    template<class T>
    static void Put(T* to, const std::vector<T>& from)
    {
        if (!from.empty())
            std::memcpy(to, from.data(), sizeof(T) * from.size());
    }

    ClipBlob Build() const
    {
        using jorvel::animation::Clip;
        const size_t header = (sizeof(Clip) + 15) & ~size_t(15);
        const size_t bytes = header + 4 * (stream.size() + denseSamples.size() + constants.size()) + 16;
        ClipBlob blob;
        blob.m_Storage.reset(new std::max_align_t[(bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]());
        char* base = reinterpret_cast<char*>(blob.m_Storage.get());
        Clip* clip = new (base) Clip;
        char* at = base + header;
        uint32_t* words = reinterpret_cast<uint32_t*>(at);
        Put(words, stream);
        at += 4 * stream.size();
        float* dense = reinterpret_cast<float*>(at);
        Put(dense, denseSamples);
        at += 4 * denseSamples.size();
        float* constant = reinterpret_cast<float*>(at);
        Put(constant, constants);

        clip->m_StreamedClip.m_Size = streamSize ? *streamSize : static_cast<uint32_t>(stream.size());
        clip->m_StreamedClip.m_Data.Set(stream.empty() ? nullptr : words);
        clip->m_StreamedClip.m_CurveCount = streamedCurves;
        clip->m_DenseClip.m_FrameCount = denseFrames;
        clip->m_DenseClip.m_CurveCount = denseCurves;
        clip->m_DenseClip.m_SampleRate = denseRate;
        clip->m_DenseClip.m_BeginTime = denseBegin;
        clip->m_DenseClip.m_SampleArraySize = denseSampleSize ? *denseSampleSize : static_cast<uint32_t>(denseSamples.size());
        clip->m_DenseClip.m_SampleArray.Set(denseSamples.empty() ? nullptr : dense);
        clip->m_ConstantClip.m_CurveCount = static_cast<uint32_t>(constants.size());
        clip->m_ConstantClip.m_Data.Set(constants.empty() ? nullptr : constant);
        return blob;
    }
};

// ---- Engine objects -------------------------------------------------------

// The object model with the engine's classes and the animation assets
// registered and numbered; once per process, and not at all where the
// classes are numbered already (in a running player, whose start-up
// registers the animation assets itself).
inline void EnsureAnimationAssetClasses()
{
    static bool s_Done = false;
    if (s_Done || TypeOf<Object>()->HasValidRuntimeTypeIndex())
        return;
    s_Done = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    RegisterAnimationAssetClasses();
    TypeManager::Get().InitializeAllTypes();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();
    MessageHandler::Get().ResolveCallbacks();
}

template<class T>
struct AssetDeleter
{
    void operator()(T* object) const { DestroySingleObject(object); }
};
template<class T>
using AssetPtr = std::unique_ptr<T, AssetDeleter<T>>;

template<class T>
AssetPtr<T> NewAnimationAsset()
{
    EnsureAnimationAssetClasses();
    return AssetPtr<T>(CreateAnimationAsset<T>());
}

inline AnimationEvent MakeEvent(float time, const char* method)
{
    AnimationEvent event;
    event.eventTime = time;
    event.methodName = method;
    return event;
}

// ---- Clips ------------------------------------------------------------------

// What a test clip holds besides its curves.
struct ClipDesc
{
    ClipBuilder curves;
    float start = 0.0f;
    float stop = 1.0f;
    bool loop = false;
    // Entries of the muscle constant's index array: clip-muscle slot, curve.
    std::vector<std::pair<int, int32_t>> muscleSlots;
    // Start and stop values, one pair per curve; none when empty.
    std::vector<jorvel::animation::ValueDelta> deltas;
    std::vector<VorlaEngine::Animation::GenericBinding> bindings;
    std::vector<AnimationEvent> events;
    std::string name;
};

// An engine clip and the data it refers to, which it does not own.
struct TestClip
{
    ClipBlob blob;
    std::unique_ptr<jorvel::animation::ClipMuscleConstant> muscle;
    std::vector<jorvel::animation::ValueDelta> deltas;
    AssetPtr<AnimationClip> clip;

    AnimationClip* get() const { return clip.get(); }
    AnimationClip* operator->() const { return clip.get(); }
};

inline TestClip BuildClip(const ClipDesc& desc)
{
    TestClip result;
    result.blob = desc.curves.Build();
    result.muscle = std::make_unique<jorvel::animation::ClipMuscleConstant>();
    result.deltas = desc.deltas;
    jorvel::animation::ClipMuscleConstant& muscle = *result.muscle;
    muscle.m_Clip.Set(&result.blob.clip());
    muscle.m_StartTime = desc.start;
    muscle.m_StopTime = desc.stop;
    muscle.m_LoopTime = desc.loop ? 1 : 0;
    for (const auto& [slot, curve] : desc.muscleSlots)
        muscle.m_CurveIndexArray[slot] = curve;
    muscle.m_ValueArrayDeltaCount = uint32_t(result.deltas.size());
    muscle.m_StartStopValues.Set(result.deltas.empty() ? nullptr : result.deltas.data());
    result.clip = NewAnimationAsset<AnimationClip>();
    result.clip->SetRuntimeAsset(&muscle);
    result.clip->SetName(desc.name.c_str());
    result.clip->SetEvents(desc.events.data(), desc.events.size());
    for (const VorlaEngine::Animation::GenericBinding& binding : desc.bindings)
        result.clip->GetGenericBindings().push_back(binding);
    return result;
}

// A clip of the given length with one constant curve: enough for the state
// machines, which read only lengths and loop flags.
inline TestClip BuildPlainClip(float length, bool loop, const char* name = "")
{
    ClipDesc desc;
    desc.curves.constants = {0.0f};
    desc.stop = length;
    desc.loop = loop;
    desc.name = name;
    return BuildClip(desc);
}

// ---- Controllers ----------------------------------------------------------

struct ParameterDesc
{
    std::string name;
    jorvel::ValueType type = jorvel::kFloatType;
    // The default: the float, or the int or bool it converts to.
    float value = 0.0f;
};

struct ConditionDesc
{
    uint32_t mode = jorvel::statemachine::kConditionModeIf;
    std::string parameter;
    float threshold = 0.0f;
};

struct TransitionDesc
{
    // A state index of the layer; -1 for a transition from any state.
    int from = 0;
    int to = 0;
    float duration = 0.0f;
    bool fixedDuration = false;
    bool usesExitTime = false;
    float exitTime = 0.0f;
    float offset = 0.0f;
    uint32_t interruptionSource = jorvel::statemachine::kInterruptionSourceNone;
    bool allowSelf = false;
    std::vector<ConditionDesc> conditions;
};

struct BlendChildDesc
{
    int clip = 0;
    float threshold = 0.0f;
};

struct StateDesc
{
    std::string name;
    // The controller clip it plays; -1 for none (unless it blends).
    int clip = -1;
    // A 1D blend over the parameter when it has children.
    std::string blendParameter;
    std::vector<BlendChildDesc> blend;
    float speed = 1.0f;
    bool loop = true;
    bool writeDefaults = true;
};

struct LayerDesc
{
    std::string name = "Base Layer";
    std::vector<StateDesc> states;
    std::vector<TransitionDesc> transitions;
    uint32_t defaultState = 0;
    float weight = 1.0f;
    bool ikPass = false;
};

struct ControllerDesc
{
    std::vector<ParameterDesc> parameters;
    std::vector<LayerDesc> layers;
};

// Keys as the controller's records hold them: the CRC-32 of the name.
inline uint32_t NameKey(const std::string& name) { return jorvel::crc32(name.c_str()); }
// A state's full path: "<layer>.<state>".
inline uint32_t StatePathKey(const std::string& layer, const std::string& state) { return NameKey(layer + "." + state); }

// A looping state playing one controller clip at speed 1.
inline StateDesc ClipState(const std::string& name, int clip)
{
    StateDesc state;
    state.name = name;
    state.clip = clip;
    return state;
}

// A controller constant whose records all live in blocks of this object; the
// parameters come from the Jorvel create functions. Not movable: the records
// point into each other.
class TestController
{
public:
    explicit TestController(const ControllerDesc& desc) { Build(desc); }
    ~TestController()
    {
        jorvel::DestroyValueArray(m_Defaults, m_Allocator);
        jorvel::DestroyValueArrayConstant(m_Values, m_Allocator);
    }
    TestController(const TestController&) = delete;
    TestController& operator=(const TestController&) = delete;

    jorvel::animation::ControllerConstant* constant() const { return m_Constant; }

private:
    template<class T>
    T* Make(size_t count = 1)
    {
        const size_t words = (sizeof(T) * count + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
        m_Blocks.emplace_back(new std::max_align_t[words]());
        T* items = reinterpret_cast<T*>(m_Blocks.back().get());
        for (size_t i = 0; i < count; ++i)
            new (items + i) T();
        return items;
    }
    template<class T>
    OffsetPtr<T>* Refs(const std::vector<T*>& records)
    {
        OffsetPtr<T>* refs = Make<OffsetPtr<T>>(records.empty() ? 1 : records.size());
        for (size_t i = 0; i < records.size(); ++i)
            refs[i].Set(records[i]);
        return refs;
    }

    void Build(const ControllerDesc& desc)
    {
        using namespace jorvel;
        using namespace jorvel::statemachine;
        m_Values = CreateValueArrayConstant(kFloatType, uint32_t(desc.parameters.size()), m_Allocator);
        uint32_t next[16] = {};
        for (size_t i = 0; i < desc.parameters.size(); ++i)
        {
            const ParameterDesc& parameter = desc.parameters[i];
            const uint32_t kind = parameter.type == kTriggerType ? uint32_t(kBoolType) : uint32_t(parameter.type);
            m_Values->m_ValueArray.Get()[i] = {NameKey(parameter.name), parameter.type, next[kind]++};
        }
        m_Defaults = CreateValueArray(*m_Values, m_Allocator);
        for (size_t i = 0; i < desc.parameters.size(); ++i)
        {
            const ParameterDesc& parameter = desc.parameters[i];
            const uint32_t slot = m_Values->m_ValueArray[uint32_t(i)].m_Index;
            if (parameter.type == kFloatType)
                m_Defaults->m_FloatValues[slot] = parameter.value;
            else if (parameter.type == kInt32Type)
                m_Defaults->m_IntValues[slot] = int32_t(parameter.value);
            else
                m_Defaults->m_BoolValues[slot] = parameter.value != 0.0f ? 1 : 0;
        }

        std::vector<animation::LayerConstant*> layers;
        std::vector<StateMachineConstant*> machines;
        for (size_t l = 0; l < desc.layers.size(); ++l)
        {
            const LayerDesc& layerDesc = desc.layers[l];
            animation::LayerConstant* layer = Make<animation::LayerConstant>();
            layer->m_StateMachineIndex = uint32_t(l);
            layer->m_DefaultWeight = layerDesc.weight;
            layer->m_IKPass = layerDesc.ikPass ? 1 : 0;
            layers.push_back(layer);
            machines.push_back(BuildMachine(layerDesc));
        }
        m_Constant = Make<animation::ControllerConstant>();
        m_Constant->m_LayerCount = uint32_t(layers.size());
        m_Constant->m_LayerArray.Set(Refs(layers));
        m_Constant->m_StateMachineCount = uint32_t(machines.size());
        m_Constant->m_StateMachineArray.Set(Refs(machines));
        m_Constant->m_Values.Set(m_Values);
        m_Constant->m_DefaultValues.Set(m_Defaults);
    }

    jorvel::animation::BlendTreeConstant* BuildTree(const StateDesc& state)
    {
        using namespace jorvel::animation;
        std::vector<BlendTreeNodeConstant*> nodes;
        if (state.blend.empty())
        {
            BlendTreeNodeConstant* leaf = Make<BlendTreeNodeConstant>();
            leaf->m_ClipIndex = state.clip;
            nodes.push_back(leaf);
        }
        else
        {
            BlendTreeNodeConstant* root = Make<BlendTreeNodeConstant>();
            root->m_BlendType = kSimple1D;
            root->m_BlendEventID = NameKey(state.blendParameter);
            root->m_ChildCount = uint32_t(state.blend.size());
            uint32_t* children = Make<uint32_t>(state.blend.size());
            Blend1dDataConstant* data = Make<Blend1dDataConstant>();
            float* thresholds = Make<float>(state.blend.size());
            data->m_ChildCount = root->m_ChildCount;
            data->m_ChildThresholdArray.Set(thresholds);
            root->m_ChildIndices.Set(children);
            root->m_Blend1dData.Set(data);
            nodes.push_back(root);
            for (size_t c = 0; c < state.blend.size(); ++c)
            {
                BlendTreeNodeConstant* leaf = Make<BlendTreeNodeConstant>();
                leaf->m_ClipIndex = state.blend[c].clip;
                children[c] = uint32_t(c + 1);
                thresholds[c] = state.blend[c].threshold;
                nodes.push_back(leaf);
            }
        }
        BlendTreeConstant* tree = Make<BlendTreeConstant>();
        tree->m_NodeCount = uint32_t(nodes.size());
        tree->m_NodeArray.Set(Refs(nodes));
        return tree;
    }

    jorvel::statemachine::StateMachineConstant* BuildMachine(const LayerDesc& layer)
    {
        using namespace jorvel::statemachine;
        std::vector<StateConstant*> states;
        std::vector<std::vector<TransitionConstant*>> outgoing(layer.states.size());
        std::vector<TransitionConstant*> anyState;
        for (const StateDesc& stateDesc : layer.states)
        {
            StateConstant* state = Make<StateConstant>();
            state->m_NameKey = NameKey(stateDesc.name);
            state->m_PathID = StatePathKey(layer.name, stateDesc.name);
            state->m_FullPathKey = state->m_PathID;
            state->m_StateSpeed = stateDesc.speed;
            state->m_Looping = stateDesc.loop ? 1 : 0;
            state->m_WriteDefaults = stateDesc.writeDefaults ? 1 : 0;
            if (stateDesc.clip >= 0 || !stateDesc.blend.empty())
            {
                int32_t* index = Make<int32_t>();
                *index = 0;
                state->m_BlendTreeConstantIndexCount = 1;
                state->m_BlendTreeConstantIndexArray.Set(index);
                state->m_BlendTreeCount = 1;
                state->m_BlendTreeConstantArray.Set(Refs(std::vector<jorvel::animation::BlendTreeConstant*>{BuildTree(stateDesc)}));
            }
            states.push_back(state);
        }
        for (const TransitionDesc& transitionDesc : layer.transitions)
        {
            TransitionConstant* transition = Make<TransitionConstant>();
            transition->m_Destination = uint32_t(transitionDesc.to);
            transition->m_Duration = transitionDesc.duration;
            transition->m_FixedDuration = transitionDesc.fixedDuration ? 1 : 0;
            transition->m_UsesExitTime = transitionDesc.usesExitTime ? 1 : 0;
            transition->m_ExitTime = transitionDesc.exitTime;
            transition->m_Offset = transitionDesc.offset;
            transition->m_InterruptionSource = transitionDesc.interruptionSource;
            transition->m_AllowSelf = transitionDesc.allowSelf ? 1 : 0;
            std::vector<ConditionConstant*> conditions;
            for (const ConditionDesc& conditionDesc : transitionDesc.conditions)
            {
                ConditionConstant* condition = Make<ConditionConstant>();
                *condition = ConditionConstant{conditionDesc.mode, NameKey(conditionDesc.parameter), conditionDesc.threshold};
                conditions.push_back(condition);
            }
            transition->m_ConditionConstantCount = uint32_t(conditions.size());
            transition->m_ConditionConstantArray.Set(Refs(conditions));
            (transitionDesc.from < 0 ? anyState : outgoing[size_t(transitionDesc.from)]).push_back(transition);
        }
        for (size_t s = 0; s < states.size(); ++s)
        {
            states[s]->m_TransitionConstantCount = uint32_t(outgoing[s].size());
            states[s]->m_TransitionConstantArray.Set(Refs(outgoing[s]));
        }
        StateMachineConstant* machine = Make<StateMachineConstant>();
        machine->m_StateConstantCount = uint32_t(states.size());
        machine->m_StateConstantArray.Set(Refs(states));
        machine->m_AnyStateTransitionConstantCount = uint32_t(anyState.size());
        machine->m_AnyStateTransitionConstantArray.Set(Refs(anyState));
        machine->m_DefaultState = layer.defaultState;
        machine->m_MotionSetCount = 1;
        return machine;
    }

    JorvelAllocator m_Allocator{kMemAnimation};
    std::vector<std::unique_ptr<std::max_align_t[]>> m_Blocks;
    jorvel::ValueArrayConstant* m_Values = nullptr;
    jorvel::ValueArray* m_Defaults = nullptr;
    jorvel::animation::ControllerConstant* m_Constant = nullptr;
};


// An engine controller over the built records and the clips their states
// index, in that order; the records and clips must outlive it.
inline AssetPtr<AnimatorController> WrapController(const TestController& records, const std::vector<AnimationClip*>& clips)
{
    AssetPtr<AnimatorController> controller = NewAnimationAsset<AnimatorController>();
    controller->SetControllerConstant(records.constant());
    dynamic_array<AnimationClip*> table(kMemAnimation);
    for (AnimationClip* clip : clips)
        table.push_back(clip);
    controller->SetAnimationClips(table);
    return controller;
}

// ---- Avatars ----------------------------------------------------------------

// An engine avatar over an avatar constant made with CreateAvatarConstant,
// with the skeleton, pose and human it was made from. Not movable: the
// constant's human points at the member.
class TestAvatar
{
public:
    // A generic character: one node per parent entry (-1 the root), node i
    // 0.1 above its parent.
    explicit TestAvatar(const std::vector<int32_t>& parents) { Build(parents, false); }
    // A small humanoid: node 0 the avatar root, node b + 1 body bone b with
    // its parent's node as parent, the hips 1 above the root and every other
    // bone 0.1 above its parent; no muscle axes.
    static std::unique_ptr<TestAvatar> Humanoid() { return std::unique_ptr<TestAvatar>(new TestAvatar()); }
    ~TestAvatar()
    {
        jorvel::animation::DestroyAvatarConstant(m_Constant, m_Allocator);
        jorvel::skeleton::DestroySkeletonPose(m_Pose, m_Allocator);
        jorvel::skeleton::DestroySkeleton(m_Skeleton, m_Allocator);
    }
    TestAvatar(const TestAvatar&) = delete;
    TestAvatar& operator=(const TestAvatar&) = delete;

    Avatar* get() const { return m_Avatar.get(); }
    Avatar* operator->() const { return m_Avatar.get(); }
    const jorvel::animation::AvatarConstant* constant() const { return m_Constant; }
    jorvel::skeleton::Skeleton* skeleton() const { return m_Skeleton; }

private:
    TestAvatar()
    {
        std::vector<int32_t> parents(jorvel::human::kBoneCount + 1, -1);
        for (int b = 0; b < jorvel::human::kBoneCount; ++b)
            parents[size_t(b + 1)] = jorvel::human::BoneParent[b] + 1;
        Build(parents, true);
    }

    void Build(const std::vector<int32_t>& parents, bool humanoid)
    {
        m_Skeleton = jorvel::skeleton::CreateSkeleton(uint32_t(parents.size()), 0, m_Allocator);
        for (size_t i = 0; i < parents.size(); ++i)
        {
            m_Skeleton->m_Node[i].m_ParentId = parents[i];
            m_Skeleton->m_ID[i] = NameKey("node" + std::to_string(i));
        }
        m_Pose = jorvel::skeleton::CreateSkeletonPose<math::trsX>(m_Skeleton, m_Allocator);
        for (size_t i = 1; i < parents.size(); ++i)
            m_Pose->m_X[i].t = math::float4(0.0f, humanoid && i == 1 ? 1.0f : 0.1f, 0.0f, 0.0f);
        jorvel::human::Human* human = nullptr;
        if (humanoid)
        {
            m_Human.m_Skeleton.Set(m_Skeleton);
            m_Human.m_DefaultPose.Set(m_Pose);
            for (int b = 0; b < jorvel::human::kBoneCount; ++b)
            {
                m_Human.m_BoneIndices[b] = b + 1;
                m_Human.m_BoneMasses[b] = 1.0f / float(jorvel::human::kBoneCount);
            }
            m_Human.m_Scale = 1.0f;
            human = &m_Human;
        }
        m_Constant = jorvel::animation::CreateAvatarConstant(m_Skeleton, m_Pose, nullptr, human, nullptr, -1, math::trsX(), m_Allocator);
        m_Avatar = NewAnimationAsset<Avatar>();
        m_Avatar->SetAsset(m_Constant);
    }

    JorvelAllocator m_Allocator{kMemAnimation};
    jorvel::skeleton::Skeleton* m_Skeleton = nullptr;
    jorvel::skeleton::SkeletonPose* m_Pose = nullptr;
    jorvel::human::Human m_Human;
    jorvel::animation::AvatarConstant* m_Constant = nullptr;
    AssetPtr<Avatar> m_Avatar;
};

// ---- Root motion ------------------------------------------------------------

// A point of a root's path: a time and the position there.
struct RootPathKey
{
    float time;
    float x, y, z;
};

// A clip whose root moves in straight lines from key to key and does not
// turn: curves 0, 1 and 2 are the position's x, y and z as streamed keys, in
// the position slots of the motion (kClipMuscleMotionSlot) or of the body
// root (kClipMuscleRootSlot), named by muscle bindings on the animator, with
// the first and last keys' values as their start and stop values. The clip
// runs from the first key's time to the last's.
inline ClipDesc RootPathClipDesc(const std::vector<RootPathKey>& keys, int32_t firstSlot = jorvel::animation::kClipMuscleMotionSlot)
{
    ClipDesc desc;
    if (keys.empty())
        return desc;
    std::vector<std::vector<ClipBuilder::HermiteKey>> curves(3);
    for (size_t k = 0; k < keys.size(); ++k)
    {
        const RootPathKey& key = keys[k];
        const float values[3] = {key.x, key.y, key.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            // Each side's slope is its segment's rise: straight segments.
            float in = 0.0f, out = 0.0f;
            if (k > 0)
            {
                const RootPathKey& before = keys[k - 1];
                const float was[3] = {before.x, before.y, before.z};
                in = (values[axis] - was[axis]) / (key.time - before.time);
            }
            if (k + 1 < keys.size())
            {
                const RootPathKey& after = keys[k + 1];
                const float next[3] = {after.x, after.y, after.z};
                out = (next[axis] - values[axis]) / (after.time - key.time);
            }
            curves[size_t(axis)].push_back({key.time, values[axis], in, out});
        }
    }
    desc.curves.StreamCurves(curves);
    desc.start = keys.front().time;
    desc.stop = keys.back().time;
    const bool root = firstSlot == jorvel::animation::kClipMuscleRootSlot;
    const char* const names[3] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis)
    {
        desc.muscleSlots.push_back({firstSlot + axis, axis});
        const float first[3] = {keys.front().x, keys.front().y, keys.front().z};
        const float last[3] = {keys.back().x, keys.back().y, keys.back().z};
        desc.deltas.push_back({first[axis], last[axis]});
        VorlaEngine::Animation::GenericBinding binding;
        binding.persistentTypeID = VorlaEngine::Animation::kAnimatorPersistentTypeID;
        binding.customBindingType = VorlaEngine::Animation::kBindMuscle;
        binding.attribute = NameKey(std::string(root ? "RootT." : "MotionT.") + names[axis]);
        desc.bindings.push_back(binding);
    }
    return desc;
}

} // namespace jorvel_test
