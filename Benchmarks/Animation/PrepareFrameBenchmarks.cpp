// One output over a tree of 1000 playables with four inputs each, prepared
// once per iteration, beside the same tree as plain structs walked by a
// plain recursion that carries weights, speeds and times down.
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableOutput.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Times preparing one frame over a tree of 1000 nodes, for a playable graph and for plain structs.
// Both trees follow one rule: node i feeds node (i - 1) / 4, and node 0 is the root. Each
// iteration starts a new frame number, and WalkPlain relies on that, as it turns back at a node
// already marked with the current one.
constexpr int kNodes = 1000;
constexpr int kFanOut = 4;

// Supplies just the overrides needed to construct an output, with empty bodies so that they add no
// work of their own.
class BenchOutput : public PlayableOutput
{
public:
    BenchOutput(uint32_t nameHash, PlayableGraph* graph) : PlayableOutput(nameHash, graph) {}
    DirectorPlayerType GetPlayerType() const override { return 0; }
    void GetStages(dynamic_array<StageDescription>&) const override {}
    void OnConnectionHashChange() override {}
};

void BM_PrepareFrame_Tree1000(benchmark::State& state)
{
    DirectorManager manager;
    PlayableGraph* graph = manager.ConstructPlayableGraph();
    std::vector<Playable*> nodes;
    for (int i = 0; i < kNodes; ++i)
        nodes.push_back(graph->ConstructPlayable<Playable>(0));
    // Nodes 1 to 4 feed node 0 and node 999 feeds node 249, so nodes 250 to 999 are leaves.
    for (int i = 1; i < kNodes; ++i)
        Playable::Connect(nodes[i], nodes[(i - 1) / kFanOut], 0, -1);
    graph->CreateOutput<BenchOutput>("out")->SetSourcePlayable(nodes[0]);
    for (auto _ : state)
    {
        graph->BumpFrameID();
        graph->PrepareFrame(PrepareFrameType::FrameUpdate, 1.0 / 60.0, 0, 0, DirectorThreadContext::MainThread);
    }
    benchmark::DoNotOptimize(nodes[kNodes - 1]->GetTime());
}
BENCHMARK(BM_PrepareFrame_Tree1000);

struct PlainNode
{
    float weight = 1.0f;
    float effectiveWeight = 1.0f;
    double speed = 1.0;
    double time = 0.0;
    // Starts at the largest value, which the counter, beginning at 1, does not reach in practice,
    // so the first walk visits every node.
    uint64_t frame = ~uint64_t(0);
    std::vector<PlainNode*> inputs;
};

void WalkPlain(PlainNode& node, uint64_t frame, double delta, float weight, float speed)
{
    // A node reached twice in a frame would otherwise add delta to its time twice.
    if (node.frame == frame)
        return;
    node.frame = frame;
    node.effectiveWeight = weight;
    node.time += delta * speed;
    for (PlainNode* input : node.inputs)
        WalkPlain(*input, frame, delta, weight * input->weight, speed * (float)input->speed);
}

void BM_StdTreeWalk_Tree1000(benchmark::State& state)
{
    // Full size from the start: inputs hold pointers to the elements, which growth would leave
    // dangling.
    std::vector<PlainNode> nodes(kNodes);
    for (int i = 1; i < kNodes; ++i)
        nodes[(i - 1) / kFanOut].inputs.push_back(&nodes[i]);
    uint64_t frame = 0;
    for (auto _ : state)
        WalkPlain(nodes[0], ++frame, 1.0 / 60.0, 1.0f, (float)nodes[0].speed);
    benchmark::DoNotOptimize(nodes[kNodes - 1].time);
}
BENCHMARK(BM_StdTreeWalk_Tree1000);
} // namespace

BENCHMARK_MAIN();
