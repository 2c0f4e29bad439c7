// The renderer update of 10 000 mesh renderers with 1 000 moved per
// iteration (transforms read back, world matrices and boxes rebuilt, the scene
// boxes written) against the same matrix and box work in glm in one loop.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <vector>

namespace
{
// Moves a tenth of the renderers per iteration and times bringing the scene up to date, beside a
// glm loop with matching arithmetic. RendererField starts the object model, creates one mesh that
// all the game objects share and keeps their transforms. RunRendererUpdate is the common body of
// the engine cases: it creates the job queue, moves a sliding window of transforms, calls
// UpdateAll and destroys the queue. The glm loop keeps its own poses but follows the same window
// and positions.
constexpr int kRenderers = 10000;
constexpr int kMovedPerIteration = 1000;

void PrepareObjectModel()
{
    // The initialiser of a static runs once, so later calls do nothing. Its order matters: the
    // classes are registered before the TypeManager passes that work over them.
    static const bool ready = [] {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        RegisterAllClasses();
        RegisterClass_Shader();
        RegisterClass_Material();
        RegisterClass_Mesh();
        RegisterClass_Renderer();
        RegisterClass_MeshRenderer();
        RegisterClass_MeshFilter();
        TypeManager::Get().InitializeAllTypes();
        InitializeStdConverters();
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        TypeManager::Get().CallPostInitializeTypes();
        // Skips the call if an earlier step has already set up batch deletion.
        if (!IsBatchDeleteInitialized())
            InitializeBatchDelete();
        return true;
    }();
    (void)ready;
}

struct RendererField
{
    std::vector<Transform*> transforms;
    Mesh* mesh = nullptr;

    RendererField()
    {
        // Has to come first, because Produce below needs the types registered.
        PrepareObjectModel();
        mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject,
                                                  kCreateObjectDefault));
        mesh->Reset();
        // The corners reach from -1 to 1 on each axis, so the local box has centre 0 and half
        // extents of 1, the same values the glm loop uses.
        const Vector3f corners[4] = {Vector3f(-1, -1, -1), Vector3f(1, -1, 0), Vector3f(-1, 1, 0.5f),
                                     Vector3f(1, 1, 1)};
        mesh->SetVertices(corners, 4);
        const uint32_t triangles[6] = {0, 1, 2, 1, 3, 2};
        mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
        for (int i = 0; i < kRenderers; ++i)
        {
            GameObject& go = CreateGameObjectWithHideFlags(core::string("r"), true, Object::kHideFlagsNone,
                                                           "Transform", nullptr);
            static_cast<MeshFilter*>(AddComponentUnchecked(go, TypeOf<MeshFilter>()))->SetSharedMesh(mesh);
            AddComponentUnchecked(go, TypeOf<MeshRenderer>());
            Transform* transform = go.QueryComponent<Transform>();
            // A field of 100 columns and 100 rows: renderer 4321 goes to (21, 43, 0).
            transform->SetPosition(Vector3f(float(i % 100), float(i / 100), 0));
            transforms.push_back(transform);
        }
        // Takes in the newly created renderers here, so that this first, full update does not fall
        // into a timed iteration.
        GetRendererUpdateManager().UpdateAll(GetRendererScene());
    }
};

RendererField& GetField()
{
    static RendererField field;
    return field;
}

// Each iteration moves renderers, then updates them all; timeMoves false
// stops the clock for the moves, so the figure is the update alone.
void RunRendererUpdate(benchmark::State& state, bool timeMoves)
{
    // The first call builds the whole field, which here happens before the timed loop.
    RendererField& field = GetField();
    // The benchmark's argument sets the workers; the queue lives for this run only and is
    // destroyed after the loop.
    CreateJobQueue("Renderer Jobs", "Renderer Worker", int(state.range(0)));
    int frame = 0;
    for (auto _ : state)
    {
        if (!timeMoves)
            state.PauseTiming();
        ++frame;
        for (int i = 0; i < kMovedPerIteration; ++i)
        {
            // Frame 1 covers renderers 1000 to 1999 and frame 10 wraps round to 0 to 999, so a
            // renderer moves once in ten frames.
            const int index = (frame * kMovedPerIteration + i) % kRenderers;
            // x and y stay at the starting place and only z moves. A renderer comes up again ten
            // frames later, and 10 % 7 is 3, so its z differs from the visit before and the write
            // is a real change.
            field.transforms[size_t(index)]->SetPosition(
                Vector3f(float(index % 100), float(index / 100), float(frame % 7)));
        }
        if (!timeMoves)
            state.ResumeTiming();
        GetRendererUpdateManager().UpdateAll(GetRendererScene());
        benchmark::DoNotOptimize(GetRendererScene().GetBoundingBoxes());
    }
    DestroyJobQueue();
    // Counts the renderers moved, not all those in the scene, as the glm loop does too.
    state.SetItemsProcessed(state.iterations() * kMovedPerIteration);
}

void BM_RendererUpdateAll(benchmark::State& state)
{
    RunRendererUpdate(state, true);
}
// Wall-clock time includes waiting for the workers, which the calling thread's CPU time would
// miss.
BENCHMARK(BM_RendererUpdateAll)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The update alone: the same moves, made with the clock stopped.
void BM_RendererUpdateAll_UpdateOnly(benchmark::State& state)
{
    RunRendererUpdate(state, false);
}
BENCHMARK(BM_RendererUpdateAll_UpdateOnly)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The update alone with the collection on the calling thread: the renderers'
// own work, without the hand-offs to the workers and their wake-ups.
void BM_RendererUpdateAll_CallingThread(benchmark::State& state)
{
    // Called only for its side effect: the engine start-up has to run before the global dispatch
    // is used.
    GetField();
    TransformChangeDispatch::gTransformChangeDispatch->SetCollectOnCallingThread(true);
    RunRendererUpdate(state, false);
    // The switch is global, so it is put back for benchmarks that run later in the process.
    TransformChangeDispatch::gTransformChangeDispatch->SetCollectOnCallingThread(false);
}
BENCHMARK(BM_RendererUpdateAll_CallingThread)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same work in glm: for each moved renderer the world matrix from its
// pose and the world box of the local box, written into a box array.
void BM_Glm_BoundsLoop(benchmark::State& state)
{
    struct Pose
    {
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    // glm takes w first, so this quaternion is the identity rotation.
    std::vector<Pose> poses(kRenderers, Pose{glm::vec3(0), glm::quat(1, 0, 0, 0), glm::vec3(1)});
    std::vector<glm::vec3> centers(kRenderers), extents(kRenderers);
    const glm::vec3 localCenter(0, 0, 0), localExtent(1, 1, 1);
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        for (int i = 0; i < kMovedPerIteration; ++i)
        {
            const int index = (frame * kMovedPerIteration + i) % kRenderers;
            Pose& pose = poses[size_t(index)];
            pose.position = glm::vec3(float(index % 100), float(index / 100), float(frame % 7));
            // glm matrices are stored by column: scaling columns 0 to 2 applies the scale before
            // the rotation, and column 3 holds the translation.
            glm::mat4 world = glm::mat4_cast(pose.rotation);
            world[0] *= pose.scale.x;
            world[1] *= pose.scale.y;
            world[2] *= pose.scale.z;
            world[3] = glm::vec4(pose.position, 1);
            const glm::vec3 center = glm::vec3(world * glm::vec4(localCenter, 1));
            glm::vec3 extent(0);
            // The half extent along a world axis is the sum of the absolute matrix entries in that
            // row times the local extents. The identity gives 1 + 0 + 0 = 1; a turn of 45 degrees
            // about z would give 0.707 + 0.707 = 1.414 in x and y.
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    extent[row] += std::fabs(world[column][row]) * localExtent[column];
            centers[size_t(index)] = center;
            extents[size_t(index)] = extent;
        }
        benchmark::DoNotOptimize(centers.data());
        benchmark::DoNotOptimize(extents.data());
    }
    state.SetItemsProcessed(state.iterations() * kMovedPerIteration);
}
BENCHMARK(BM_Glm_BoundsLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
