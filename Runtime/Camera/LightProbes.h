#pragma once
// The baked light probes of the loaded scenes: probe positions, a
// tetrahedralisation whose outer cells reach to infinity along hull rays, one
// harmonics and one occlusion record per probe, and the probe sets the
// realtime GI module fills with realtime coefficients. Changed on the main
// thread only; the weights query may run on many jobs at once.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/static_vector.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/Math/Matrix3x4.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>

// An inner tetrahedron, or an outer cell (indices[3] negative: -1 solves its
// boundary as a cubic, other values as a quadratic) over a hull triangle.
struct Tetrahedron
{
    int32_t indices[4] = {0, 0, 0, 0};
    // Entry k: the cell across the face opposite corner k; for an outer cell
    // entry 3 is the inner tetrahedron behind its hull triangle.
    int32_t neighbors[4] = {0, 0, 0, 0};
    // Inner: the 3 x 3 part maps the offset from corner 3 to the weights of
    // corners 0 to 2. Outer: row r is coefficient a, b or c as an affine
    // function of the position.
    Matrix3x4f matrix;

    bool IsOuterCell() const { return indices[3] < 0; }

    static const char* GetTypeString() { return "Tetrahedron"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ProbeSetTetrahedralization
{
    explicit ProbeSetTetrahedralization(MemLabelId label) : m_Tetrahedra(label), m_HullRays(label) {}

    dynamic_array<Tetrahedron> m_Tetrahedra;
    // By probe index: where the outer cells' boundaries leave a hull probe.
    dynamic_array<Vector3f> m_HullRays;

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset = 0; // the set's first probe in the per-probe arrays
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Up to four lights a probe is occluded from; a new record has all four slots
// free: light -1, occlusion 1, mask channel -1.
struct LightProbeOcclusion
{
    LightProbeOcclusion();

    static_vector<int32_t, 4> m_ProbeOcclusionLightIndex;
    static_vector<float, 4> m_Occlusion;
    static_vector<int8_t, 4> m_OcclusionMaskChannel;

    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Hash to probe-set index, written in ascending hash order and stored as a
// "map"; a read keeps the stored order.
struct ProbeSetIndexMap : vector_map<Hash128, int32_t>
{
};

class LightProbes : public NamedObject
{
    VORLA_DECLARE_OBJECT(LightProbes, NamedObject)
    VORLA_DECLARE_SERIALIZE_OBJECT(LightProbes)
public:
    struct LightProbeData
    {
        explicit LightProbeData(MemLabelId label);

        ProbeSetTetrahedralization m_Tetrahedralization;
        dynamic_array<ProbeSetIndex> m_ProbeSets;
        dynamic_array<Vector3f> m_Positions;
        // Probe sets outside the tetrahedralisation; stored and loaded only.
        ProbeSetIndexMap m_NonTetrahedralizedProbeSetIndexMap;

        int GetNumProbes() const { return static_cast<int>(m_Positions.size()); }

        // Walks from cell tetIndex (0 when out of range) towards the cell
        // holding the position, at most one step per cell, and leaves there
        // the cell found and its weights; for outer cells t is the hull-ray
        // parameter or the hull-side test. Without cells nothing is written
        // but tetIndex. Relies on HasValidIndices; allocates nothing.
        void GetLightProbeInterpolationWeights(const Vector3f& position, int& tetIndex, Vector4f& weights,
                                               float& t) const;

        // Every neighbour names a cell, every corner a probe, every hull
        // corner a hull ray.
        bool HasValidIndices() const;

        static const char* GetTypeString() { return "LightProbeData"; }
        static constexpr bool AllowTransferOptimization() { return false; }
        static constexpr bool MightContainPPtr() { return false; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    typedef vector_map<Hash128, ProbeSetIndex> ProbeSetHashToIndex;

    const LightProbeData& GetData() const { return m_Data; }
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    const dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusion() const { return m_BakedLightOcclusion; }
    // The realtime GI module's array, or null; not owned.
    const dynamic_array<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

    // Replaces the baked probes as a read does: indices checked, then the
    // light-probes-changed callbacks run. Main thread.
    void SetBakedData(const LightProbeData& data, const dynamic_array<SphericalHarmonicsL2>& coefficients,
                      const dynamic_array<LightProbeOcclusion>& occlusion);
    // An array whose length is not the probe count is ignored; otherwise the
    // render jobs are waited for, the array (or none) attached and the
    // callbacks run. Main thread.
    void SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients);

    static void CalculateProbeSetHashToIndex(const LightProbeData& data, ProbeSetHashToIndex& map);
    // The offset of the set with that hash, -1 when there is none.
    static int32_t GetPendingCoefficientsOffset(const ProbeSetHashToIndex& map, const Hash128& hash);

private:
    // Drops the tetrahedra, with an error naming the asset, when an index
    // lies outside its arrays.
    void CheckTetrahedraIndices();

    LightProbeData m_Data;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients;
    dynamic_array<LightProbeOcclusion> m_BakedLightOcclusion;
    const dynamic_array<SphericalHarmonicsL2>* m_RealtimeCoefficients = nullptr;
};

// The light probes of the scene's lightmap settings; none until those
// settings exist or while they name no asset.
LightProbes* GetLightProbes();

void RegisterClass_LightProbes();
