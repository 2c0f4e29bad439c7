// The light probes asset: its stored form against an independent Python
// writer, the index check after reads, the change callbacks, the realtime
// coefficients, and the tetrahedral walk against numpy's solve and roots;
// the light probe context that samples through it.
#include "Runtime/Camera/LightProbes.h"

#include "Runtime/Camera/RenderLoops/LightProbeContext.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/TextureRef.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Camera/LightProbeGrid.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> StoredFixture(const char* mode = "")
{
    // The string serves only as a byte buffer. It is copied from begin to end, so zero bytes in
    // the binary output do not cut it short.
    const std::string stored =
        RunCommand(std::string("python3 " VORLA_SOURCE_DIR "/Tests/Runtime/Camera/write_light_probes.py ") + mode);
    return std::vector<uint8_t>(stored.begin(), stored.end());
}

// What each light-probes-changed call saw of the asset being read.
const LightProbes* s_Watched = nullptr;
// Gets one entry for each call: the number of occlusion records the watched asset held at that
// moment. Its length therefore counts the calls, and its values show how far a read had got when
// the call came.
std::vector<size_t> s_OcclusionSeen;

void RecordChange()
{
    // With no asset watched the call still adds a 0, so it is counted all the same.
    s_OcclusionSeen.push_back(s_Watched != nullptr ? s_Watched->GetBakedLightOcclusion().size() : 0);
}

// Owns the assets a test makes and records each light-probes-changed call between SetUp and
// TearDown.
class LightProbesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphicstests::EnsureGraphicsObjectClasses();
        // The record is a global that outlives each test, so entries from an earlier test would
        // spoil the counts.
        s_OcclusionSeen.clear();
        GlobalCallbacks::Get().lightProbesChanged.Register(&RecordChange);
    }
    void TearDown() override
    {
        // The recorder goes first, so a change call made while the assets are being destroyed
        // cannot reach it and read one of them through s_Watched.
        GlobalCallbacks::Get().lightProbesChanged.Unregister(&RecordChange);
        s_Watched = nullptr;
        for (LightProbes* probes : m_Probes)
            DestroySingleObject(probes);
    }
    // The returned asset belongs to the fixture, which destroys it in TearDown, so a test must not
    // destroy it itself. The newest asset becomes the watched one: after a second Make, recorded
    // sizes refer to that one and no longer to the first.
    LightProbes* Make()
    {
        m_Probes.push_back(NewPlayerTestObject<LightProbes>());
        s_Watched = m_Probes.back();
        return m_Probes.back();
    }
    // The fixture through the streamed reader, or the typed reader with the asset's own tree.
    LightProbes* Read(const std::vector<uint8_t>& bytes, bool typed, size_t* consumed = nullptr)
    {
        LightProbes* probes = Make();
        size_t used;
        if (typed)
        {
            TypeTree tree;
            GenerateTree(*probes, tree);
            // Drops whatever was recorded up to here, so that only calls made by the read itself
            // are left to check.
            s_OcclusionSeen.clear();
            used = SafeReadValue(*probes, tree, bytes);
        }
        else
            used = ReadValue(*probes, bytes);
        if (consumed != nullptr)
            *consumed = used;
        return probes;
    }
    std::vector<LightProbes*> m_Probes;
};

// Checks picked values rather than the whole asset, mostly from later elements, where a read that
// slipped by a few bytes would show. A failed ASSERT leaves only this helper; the calling test
// goes on.
void ExpectFixtureContent(const LightProbes& probes)
{
    const LightProbes::LightProbeData& data = probes.GetData();
    EXPECT_STREQ("Probes", probes.GetName());
    ASSERT_EQ(5u, data.m_Tetrahedralization.m_Tetrahedra.size());
    const Tetrahedron& outer = data.m_Tetrahedralization.m_Tetrahedra[2];
    // The fourth corner holds -2, which is no probe index, yet the fixture counts as valid:
    // HasValidIndices accepts it in the index test below.
    EXPECT_EQ(-2, outer.indices[3]);
    EXPECT_EQ(4, outer.neighbors[2]);
    // Stored row by row: e01 is the second stored float, e10 the fifth.
    EXPECT_EQ(0.25f, outer.matrix.Get(0, 1));
    EXPECT_EQ(1.0f, outer.matrix.Get(1, 0));
    EXPECT_EQ(2.75f, outer.matrix.Get(2, 3));
    ASSERT_EQ(4u, data.m_Tetrahedralization.m_HullRays.size());
    EXPECT_EQ(-0.5f, data.m_Tetrahedralization.m_HullRays[3].z);
    ASSERT_EQ(2u, data.m_ProbeSets.size());
    EXPECT_EQ(16, data.m_ProbeSets[1].m_Hash.hashData.bytes[0]);
    // Offset 3 and size 1 make this set end at 4, which is the probe count checked two lines down.
    EXPECT_EQ(3, data.m_ProbeSets[1].m_Offset);
    EXPECT_EQ(1, data.m_ProbeSets[1].m_Size);
    EXPECT_EQ(4, data.GetNumProbes());
    EXPECT_EQ(1.0f, data.m_Positions[3].z);
    ASSERT_EQ(2u, data.m_NonTetrahedralizedProbeSetIndexMap.size());
    EXPECT_EQ(9, data.m_NonTetrahedralizedProbeSetIndexMap.begin()[1].second);
    ASSERT_EQ(4u, probes.GetBakedCoefficients().size());
    // Coefficient k of probe p is stored as p + 0.01 * k, so the last one of probe 2 is 2 + 0.26.
    // The context test relies on the same ramp.
    EXPECT_FLOAT_EQ(2.26f, probes.GetBakedCoefficients()[2].sh[26]);
    ASSERT_EQ(4u, probes.GetBakedLightOcclusion().size());
    const LightProbeOcclusion& second = probes.GetBakedLightOcclusion()[1];
    // This record holds two light indices but three mask channels, so each static vector must be
    // read with its own stored length.
    ASSERT_EQ(2u, second.m_ProbeOcclusionLightIndex.size());
    EXPECT_EQ(6, second.m_ProbeOcclusionLightIndex[1]);
    ASSERT_EQ(3u, second.m_OcclusionMaskChannel.size());
    EXPECT_EQ(3, second.m_OcclusionMaskChannel[2]);
    // After the record that ends off a 4-byte boundary.
    const LightProbeOcclusion& last = probes.GetBakedLightOcclusion()[3];
    ASSERT_EQ(1u, last.m_Occlusion.size());
    EXPECT_EQ(0.0f, last.m_Occlusion[0]);
    EXPECT_EQ(2, last.m_ProbeOcclusionLightIndex[0]);
}
} // namespace

// Reads the same bytes through both readers and writes each result back, which covers reading,
// writing and the moment of the callback in one pass. The type tree is then checked by node names
// and types.
TEST_F(LightProbesTest, StoredFormIsTheIndependentWritersBothWaysAndReadsCallBackOnceAtTheEnd)
{
    const std::vector<uint8_t> bytes = StoredFixture();
    // A fixed size stops the test here when the script gives no output or another layout, before a
    // reader works on the wrong bytes.
    ASSERT_EQ(1204u, bytes.size());
    for (bool typed : {false, true})
    {
        SCOPED_TRACE(typed ? "typed reader" : "streamed reader");
        s_OcclusionSeen.clear();
        size_t consumed = 0;
        LightProbes* probes = Read(bytes, typed, &consumed);
        EXPECT_EQ(bytes.size(), consumed);
        ExpectFixtureContent(*probes);
        // One call, with the last field already read.
        EXPECT_EQ(std::vector<size_t>{4u}, s_OcclusionSeen);
        EXPECT_EQ(bytes, WriteValue(*probes));
    }

    // The map out of hash order reads back as stored.
    const std::vector<uint8_t> unsorted = StoredFixture("unsorted-map");
    for (bool typed : {false, true})
    {
        LightProbes* probes = Read(unsorted, typed);
        // In the regular fixture the value 9 sits in the second entry. Finding it first here shows
        // that the read kept the stored order and did not sort the map.
        EXPECT_EQ(9, probes->GetData().m_NonTetrahedralizedProbeSetIndexMap.begin()[0].second);
        EXPECT_EQ(unsorted, WriteValue(*probes));
    }

    TypeTree tree;
    GenerateTree(*m_Probes[0], tree);
    EXPECT_STREQ("LightProbeData", FindNode(tree, "m_Data").Type());
    EXPECT_STREQ("vector", FindNode(tree, "m_Data/m_Tetrahedralization/m_Tetrahedra").Type());
    // The node after indices[3] is neighbors[0], so the two arrays appear as single named fields
    // laid end to end, without an array node around them.
    EXPECT_STREQ("neighbors[0]",
                 FindNode(tree, "m_Data/m_Tetrahedralization/m_Tetrahedra/Array/data/indices[3]").Next().Name());
    TypeTreeIterator matrix = FindNode(tree, "m_Data/m_Tetrahedralization/m_Tetrahedra/Array/data/matrix");
    EXPECT_STREQ("Matrix3x4f", matrix.Type());
    // The second child being e01 gives the row by row order that the content check sees in the
    // values.
    EXPECT_STREQ("e01", matrix.Children().Next().Name());
    EXPECT_STREQ("map", FindNode(tree, "m_Data/m_NonTetrahedralizedProbeSetIndexMap").Type());
    EXPECT_STREQ("Hash128", FindNode(tree, "m_Data/m_ProbeSets/Array/data/m_Hash").Type());
    // Indices below ten are padded with a space inside the brackets, so the name is "sh[ 9]" and
    // is followed by "sh[10]". A lookup without the space would ask for another name.
    EXPECT_STREQ("sh[10]", FindNode(tree, "m_BakedCoefficients/Array/data/sh[ 9]").Next().Name());
    TypeTreeIterator record = FindNode(tree, "m_BakedLightOcclusion/Array/data");
    EXPECT_STREQ("staticvector", FindNode(tree, "m_BakedLightOcclusion/Array/data/m_ProbeOcclusionLightIndex").Type());
    EXPECT_STREQ("SInt8", FindNode(tree, "m_BakedLightOcclusion/Array/data/m_OcclusionMaskChannel/Array/data").Type());
    EXPECT_STREQ("LightProbeOcclusion", record.Type());
}

TEST_F(LightProbesTest, AStaticVectorAboveFourKeepsFourAndTheReadGoesOn)
{
    const std::vector<uint8_t> bytes = StoredFixture("surplus");
    for (bool typed : {false, true})
    {
        SCOPED_TRACE(typed ? "typed reader" : "streamed reader");
        size_t consumed = 0;
        LightProbes* probes = Read(bytes, typed, &consumed);
        // Consuming every byte shows that the surplus elements are skipped. Left in the stream,
        // they would be taken for the start of the next field.
        EXPECT_EQ(bytes.size(), consumed);
        ASSERT_EQ(4u, probes->GetBakedLightOcclusion().size());
        const LightProbeOcclusion& first = probes->GetBakedLightOcclusion()[0];
        ASSERT_EQ(4u, first.m_ProbeOcclusionLightIndex.size());
        EXPECT_EQ(3, first.m_ProbeOcclusionLightIndex[3]);
        EXPECT_EQ(1.0f, first.m_Occlusion[3]);
        // Still holds for this fixture, because the surplus sits in record 0 and the helper looks
        // at occlusion records 1 and 3.
        ExpectFixtureContent(*probes);
    }
}

TEST_F(LightProbesTest, AnIndexOutsideItsArraysDropsTheTetrahedraWithAnErrorNamingTheAsset)
{
    const std::vector<uint8_t> bytes = StoredFixture("bad-neighbour");
    for (bool typed : {false, true})
    {
        // A new capture for each reader, so the single line expected below is the one logged by
        // this read.
        LogCapture capture;
        LightProbes* probes = Read(bytes, typed);
        // Only the cells are dropped. The positions and the coefficients read from the same asset
        // stay usable.
        EXPECT_TRUE(probes->GetData().m_Tetrahedralization.m_Tetrahedra.empty());
        EXPECT_EQ(4, probes->GetData().GetNumProbes());
        EXPECT_EQ(4u, probes->GetBakedCoefficients().size());
        ASSERT_EQ(1u, capture.Lines().size());
        EXPECT_EQ(LogType_Error, capture.Lines()[0].channel);
        EXPECT_NE(std::string::npos, capture.Text().find("Light probes 'Probes'")) << capture.Text();
    }
    // Each kind of index, one at a time, on the valid fixture.
    struct Case
    {
        const char* what;
        // Fields 0 to 3 select a corner and 4 to 7 a neighbour. For example {4, 7, 5} sets
        // neighbors[3] of cell 4 to 5, one past the five cells 0 to 4, and {0, 3, 4} sets the last
        // corner of cell 0 to 4, one past the four probes.
        int cell, field, value;
    };
    const Case cases[] = {{"neighbour -1", 1, 4, -1},
                          {"neighbour past the cells", 4, 7, 5},
                          {"inner corner past the probes", 0, 3, 4},
                          {"outer corner negative", 1, 0, -1}};
    LightProbes* valid = Read(StoredFixture(), false);
    for (const Case& c : cases)
    {
        // A fresh copy for each case, so that exactly one index is wrong when the check runs.
        LightProbes::LightProbeData data = valid->GetData();
        Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra[c.cell];
        (c.field < 4 ? cell.indices[c.field] : cell.neighbors[c.field - 4]) = c.value;
        EXPECT_FALSE(data.HasValidIndices()) << c.what;
    }
    // The outer cells name probe 3, which then has no hull ray.
    LightProbes::LightProbeData data = valid->GetData();
    data.m_Tetrahedralization.m_HullRays.resize(3);
    EXPECT_FALSE(data.HasValidIndices());
    // The asset itself is unaltered and valid, so each refusal above comes from the one change
    // made to its copy.
    EXPECT_TRUE(valid->GetData().HasValidIndices());
}

TEST_F(LightProbesTest, RealtimeCoefficientsOfTheWrongLengthChangeNothingAndDetachingAlwaysCalls)
{
    LightProbes* probes = Read(StoredFixture(), false);
    s_OcclusionSeen.clear();
    // The asset has four probes, so only the second array has a fitting length.
    dynamic_array<SphericalHarmonicsL2> three(3, kMemTempAlloc), four(4, kMemTempAlloc);
    probes->SetRealtimeCoefficients(&three);
    EXPECT_EQ(nullptr, probes->GetRealtimeCoefficients());
    EXPECT_TRUE(s_OcclusionSeen.empty());
    probes->SetRealtimeCoefficients(&four);
    // The same address comes back, so the asset refers to the caller's array instead of copying
    // it. The array has to outlive its use, and here it is detached before the locals go out of
    // scope.
    EXPECT_EQ(&four, probes->GetRealtimeCoefficients());
    probes->SetRealtimeCoefficients(&three);
    EXPECT_EQ(&four, probes->GetRealtimeCoefficients());
    // Three attempts gave one call: the refused arrays, both before and after the accepted one,
    // are silent.
    EXPECT_EQ(1u, s_OcclusionSeen.size());
    probes->SetRealtimeCoefficients(nullptr);
    probes->SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(nullptr, probes->GetRealtimeCoefficients());
    // The one accepted array and the two detaching calls make three. The second detach calls back
    // although nothing was attached any more.
    EXPECT_EQ(3u, s_OcclusionSeen.size());
}

TEST_F(LightProbesTest, The66thRegistrationIsRefusedWithTheMessage)
{
    CallbackArray& changed = GlobalCallbacks::Get().lightProbesChanged;
    void (*withData)(const void*) = [](const void*) {};
    // Only the addresses matter. Each element gives one registration its own user data, so each
    // can be removed again by its exact pair of function and pointer.
    static const char kData[kMaxCallback] = {};
    // The test's recorder and the engine's own listeners hold the first entries.
    const int before = int(changed.GetNumRegistered());
    const int room = kMaxCallback - before;
    ASSERT_GT(room, 0);
    for (int i = 0; i < room; ++i)
        ASSERT_TRUE(changed.Register(withData, &kData[i])) << i;
    {
        LogCapture capture;
        EXPECT_FALSE(changed.Register(withData, &kData[0]));
        EXPECT_TRUE(capture.Contains("Callback registration failed. Increase kMaxCallback."));
    }
    EXPECT_EQ(uint32_t(kMaxCallback), changed.GetNumRegistered());
    // The callback array is global, so the filler entries must go again or later registrations
    // would find it full.
    for (int i = 0; i < room; ++i)
        changed.Unregister(withData, &kData[i]);
    EXPECT_EQ(uint32_t(before), changed.GetNumRegistered());
}

// Growing an array must give records with all four slots present but unused: light index and mask
// channel -1, and occlusion 1, the value that does not dim a light.
TEST(LightProbeOcclusion, AGrownRecordHasFourFreeSlots)
{
    dynamic_array<LightProbeOcclusion> records(kMemTempAlloc);
    records.resize(1);
    const LightProbeOcclusion& grown = records[0];
    ASSERT_EQ(4u, grown.m_ProbeOcclusionLightIndex.size());
    ASSERT_EQ(4u, grown.m_Occlusion.size());
    ASSERT_EQ(4u, grown.m_OcclusionMaskChannel.size());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(-1, grown.m_ProbeOcclusionLightIndex[i]);
        EXPECT_EQ(1.0f, grown.m_Occlusion[i]);
        EXPECT_EQ(-1, grown.m_OcclusionMaskChannel[i]);
    }
}

TEST_F(LightProbesTest, ProbeSetsMapByHashToTheirOffsets)
{
    const LightProbes* probes = Read(StoredFixture(), false);
    LightProbes::ProbeSetHashToIndex map;
    // An entry left from earlier. It must be gone after the calculation, as the size of 2 and the
    // -1 for its hash show.
    map.push_unsorted(Hash128(9, 9), ProbeSetIndex());
    LightProbes::CalculateProbeSetHashToIndex(probes->GetData(), map);
    ASSERT_EQ(2u, map.size());
    EXPECT_EQ(3, LightProbes::GetPendingCoefficientsOffset(map, probes->GetData().m_ProbeSets[1].m_Hash));
    EXPECT_EQ(0, LightProbes::GetPendingCoefficientsOffset(map, probes->GetData().m_ProbeSets[0].m_Hash));
    // An unknown hash gives -1, since 0 is a real offset, that of the first set.
    EXPECT_EQ(-1, LightProbes::GetPendingCoefficientsOffset(map, Hash128(9, 9)));
}

namespace
{
// One walk from the reference script: the probes and cells, the position and start cell to walk
// from, and the cell, weights and hull parameter expected at the end.
struct WalkCase
{
    std::string name;
    LightProbes::LightProbeData data{kMemTempAlloc};
    Vector3f query;
    int start = 0;
    int cell = 0;
    float weights[4];
    float t = NAN; // NaN: not written by the walk
};

// Reads count numbers from where the line stands. If the line runs out, the remaining values stay
// 0 and no error is raised.
std::vector<float> Numbers(std::istringstream& line, size_t count)
{
    std::vector<float> values(count);
    for (float& v : values)
        line >> v;
    return values;
}

// Parses the script's text line by line. The first word of a line says what follows; "case" opens
// a new record and the other lines fill the latest one, so a "case" line has to come before any of
// them.
std::vector<WalkCase> ReadWalkCases()
{
    std::istringstream text(
        RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " VORLA_SOURCE_DIR "/Tests/Runtime/Camera/light_probe_walk_reference.py"));
    std::vector<WalkCase> cases;
    std::string lineText;
    while (std::getline(text, lineText))
    {
        std::istringstream line(lineText);
        std::string key;
        line >> key;
        if (key == "case")
        {
            cases.emplace_back();
            // Skipping the blank after the key and then taking the rest of the line allows names
            // with spaces in them.
            std::getline(line >> std::ws, cases.back().name);
            continue;
        }
        WalkCase& c = cases.back();
        if (key == "probes" || key == "rays")
        {
            // The count is of vectors, not of numbers: 4 probes are followed by 12 floats.
            size_t count;
            line >> count;
            const std::vector<float> v = Numbers(line, count * 3);
            dynamic_array<Vector3f>& out = key == "probes" ? c.data.m_Positions : c.data.m_Tetrahedralization.m_HullRays;
            for (size_t i = 0; i < count; ++i)
                out.push_back(Vector3f(v[3 * i], v[3 * i + 1], v[3 * i + 2]));
        }
        else if (key == "cells")
        {
            size_t count;
            line >> count;
            for (size_t i = 0; i < count; ++i)
            {
                // A cell is four corner indices, four neighbours and twelve matrix numbers, row by
                // row. Number 4 of the twelve thus goes to row 1, column 0, and going through Get
                // keeps this independent of how the matrix lies in memory.
                Tetrahedron cell;
                for (int& index : cell.indices)
                    line >> index;
                for (int& neighbor : cell.neighbors)
                    line >> neighbor;
                const std::vector<float> m = Numbers(line, 12);
                for (int row = 0; row < 3; ++row)
                    for (int column = 0; column < 4; ++column)
                        cell.matrix.Get(row, column) = m[row * 4 + column];
                c.data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
            }
        }
        else if (key == "query")
            line >> c.query.x >> c.query.y >> c.query.z >> c.start;
        else if (key == "expect")
        {
            // Read as text first, because stream extraction into a float does not accept "nan".
            std::string t;
            line >> c.cell >> c.weights[0] >> c.weights[1] >> c.weights[2] >> c.weights[3] >> t;
            c.t = t == "nan" ? NAN : std::stof(t);
        }
    }
    return cases;
}
} // namespace

TEST(LightProbeWalk, CellsWeightsAndHullParametersMatchNumpy)
{
    const std::vector<WalkCase> cases = ReadWalkCases();
    // A fixed count keeps the test from passing with an empty loop when the script fails.
    ASSERT_EQ(19u, cases.size());
    for (const WalkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The walk takes its start cell from this variable and leaves the cell it found in it.
        int cell = c.start;
        // A value no case expects. If the walk does not write t, it must come back exactly as set,
        // which is why that comparison below has no tolerance.
        const float kUnset = 12345.0f;
        Vector4f weights(kUnset, kUnset, kUnset, kUnset);
        float t = kUnset;
        c.data.GetLightProbeInterpolationWeights(c.query, cell, weights, t);
        EXPECT_EQ(c.cell, cell);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.weights[i], weights.GetPtr()[i], 2e-5f) << i;
        if (std::isnan(c.t))
            EXPECT_EQ(kUnset, t);
        else
            EXPECT_NEAR(c.t, t, 2e-5f);
    }
    // Inside its start cell the weights are all >= 0 and sum to 1.
    const WalkCase& inside = cases[0];
    // This checks the reference numbers themselves, not the walk's result.
    EXPECT_NEAR(1.0f, inside.weights[0] + inside.weights[1] + inside.weights[2] + inside.weights[3], 1e-6f);
}

// An asset without cells gives the walk nowhere to go: the index falls from 5 to 0, while the
// weights and t keep what the caller put in.
TEST(LightProbeWalk, WithoutCellsOnlyTheStartIndexChanges)
{
    LightProbes::LightProbeData data(kMemTempAlloc);
    int cell = 5;
    Vector4f weights(1, 2, 3, 4);
    float t = 7;
    data.GetLightProbeInterpolationWeights(Vector3f(0, 0, 0), cell, weights, t);
    EXPECT_EQ(0, cell);
    EXPECT_EQ(Vector4f(1, 2, 3, 4).x, weights.x);
    EXPECT_EQ(4.0f, weights.w);
    EXPECT_EQ(7.0f, t);
}

// From cell to cell across a 4 x 4 x 4 grid of cubes: each walk from the last
// cell ends in a cell whose corners, weighted, give the position back.
TEST(LightProbeWalk, AcrossAGridEachWalkEndsInTheCellHoldingThePosition)
{
    LightProbes::LightProbeData data(kMemTempAlloc);
    lightprobegrid::Build(4, data);
    // 4 * 4 * 4 = 64 cubes at six cells each make 384.
    ASSERT_EQ(384u, data.m_Tetrahedralization.m_Tetrahedra.size());
    ASSERT_TRUE(data.HasValidIndices());
    // Declared outside the loop, so each walk starts from the cell where the one before it ended.
    int cell = 0;
    for (int i = 0; i < 200; ++i)
    {
        const float s = 0.0314159f * float(i);
        // The path stays inside the grid: x and y swing between 0.1 and 3.9, and z climbs from 0.1
        // to about 3.98 at step 199. The different speeds lead it through many cells in varying
        // directions.
        const Vector3f position(2.0f + 1.9f * std::sin(3 * s), 2.0f + 1.9f * std::cos(2 * s), 0.1f + 0.0195f * float(i));
        Vector4f weights;
        float t = 0;
        data.GetLightProbeInterpolationWeights(position, cell, weights, t);
        const Tetrahedron& found = data.m_Tetrahedralization.m_Tetrahedra[cell];
        Vector3f back(0, 0, 0);
        for (int k = 0; k < 4; ++k)
        {
            // A position on a face between two cells has a weight of 0 there, which rounding may
            // push slightly below.
            EXPECT_GE(weights.GetPtr()[k], -1e-6f) << i;
            back += data.m_Positions[found.indices[k]] * weights.GetPtr()[k];
        }
        EXPECT_NEAR(position.x, back.x, 1e-5f) << i;
        EXPECT_NEAR(position.y, back.y, 1e-5f) << i;
        EXPECT_NEAR(position.z, back.z, 1e-5f) << i;
    }
}

TEST_F(LightProbesTest, TheContextSamplesTheAssetsProbesThroughTheWalk)
{
    LightProbeContext context;
    context.Init(nullptr);
    LightProbeSamplingCoordinates coords{{0, 0, 0, 0}, 0, 3};
    EXPECT_FALSE(CalculateLightProbeSamplingCoordinates(context, Vector3f(0, 0, 0), 0, coords));
    // None of the starting values is -1, so the failed call must have written it.
    EXPECT_EQ(-1, coords.tetIndex);
    EXPECT_EQ(0u, context.flags);

    // The fixture's cells with a real tetrahedron over its four probes.
    const std::vector<WalkCase> cases = ReadWalkCases();
    LightProbes* stored = Read(StoredFixture(), false);
    // Local copies, so the new asset can be given arrays of the right length while the stored one
    // keeps its own.
    dynamic_array<SphericalHarmonicsL2> coefficients = stored->GetBakedCoefficients();
    // Probes that do not list a light count as 1 for it. If probe 1 had weight 0.25, the result
    // for light 6 below would be 0.25 * 0.5 + 0.75 = 0.875.
    dynamic_array<LightProbeOcclusion> occlusion = stored->GetBakedLightOcclusion();
    LightProbes* probes = Make();
    probes->SetBakedData(cases[0].data, coefficients, occlusion);
    context.Init(probes);
    EXPECT_EQ(uint32_t(LightProbeContext::kBaked | LightProbeContext::kHasTetrahedraAndBaked), context.flags);
    ASSERT_TRUE(CalculateLightProbeSamplingCoordinates(context, cases[0].query, 9, coords));
    EXPECT_EQ(0, coords.tetIndex);
    EXPECT_EQ(0.0f, coords.extra);
    SphericalHarmonicsL2 interpolated;
    InterpolateLightProbeCoefficients(context, coords, kLightProbeCoefficientBaked, interpolated);
    // The first, middle and last of the 27 coefficients. Each expected value is the weighted sum
    // over the four probes of the fixture's ramp.
    for (int k : {0, 13, 26})
    {
        float expected = 0;
        for (int i = 0; i < 4; ++i)
            expected += cases[0].weights[i] * (i + 0.01f * k);
        EXPECT_NEAR(expected, interpolated.sh[k], 1e-5f) << k;
    }
    // Probe 1 lists light 6 at 0.5 in slot 1 of its two.
    EXPECT_NEAR(cases[0].weights[1] * 0.5f + (1 - cases[0].weights[1]), GetInterpolatedLightOcclusion(context, coords, 6),
                1e-5f);
}

TEST(TextureRef, WithoutATextureOnlyTheIDIsCleared)
{
    TextureRef ref;
    // Every field checked below starts out nonzero, so a cleared field can be told from one left
    // alone.
    ref.textureID = TextureID(7);
    ref.width = 32;
    ref.hdrDecodeValues[2] = 0.5f;
    ref.Init(nullptr, true);
    EXPECT_EQ(0u, ref.textureID.m_ID);
    EXPECT_EQ(32.0f, ref.width);
    EXPECT_EQ(0.5f, ref.hdrDecodeValues[2]);
}

TEST(TextureRef, ATextureGivesItsIDDimensionAndSize)
{
    graphicstests::EnsureGraphicsObjectClasses();
    Texture2D* texture = NewPlayerTestObject<Texture2D>();
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(8, 4, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
    TextureRef ref;
    ref.Init(texture, true);
    EXPECT_EQ(texture->GetTextureID(), ref.textureID);
    EXPECT_EQ(int32_t(kTexDim2D), ref.dimension);
    EXPECT_EQ(8.0f, ref.width);
    EXPECT_EQ(4.0f, ref.height);
    EXPECT_FLOAT_EQ(texture->GetTexelSize().x, ref.texelSizeX);
    // One over the height of 4. Only the size is checked, so either sign of the vertical texel
    // size passes.
    EXPECT_FLOAT_EQ(0.25f, std::fabs(ref.texelSizeY));
    EXPECT_FALSE(ref.boundMultisampled);
    // This test has no fixture that owns the texture, so it destroys it itself.
    DestroySingleObject(texture);
}
