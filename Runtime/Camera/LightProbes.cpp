/*
 * Holds baked light probes and finds, for a position, the cell of the probe tetrahedralization to
 * use and the weights of its probes. The search walks from cell to cell through the neighbour
 * indices; inside the hull a cell is a tetrahedron, outside it a hull triangle extended along
 * rays, which needs the cubic and quadratic solvers. The walk does not check indices, so loading
 * and SetBakedData both run CheckTetrahedraIndices before they announce lightProbesChanged. The
 * rest serializes the data and looks up probe sets by hash.
 */
#include "Runtime/Camera/LightProbes.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/LightProbeUtils.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeTraitsUtility.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>

template<>
struct SerializeTraits<ProbeSetIndexMap> : SerializeTraitsForMap<ProbeSetIndexMap, std::pair<Hash128, int32_t>>
{
};

// Found by the readers' map transfer: entries go in as stored.
static void InsertMapEntry(ProbeSetIndexMap& map, std::pair<Hash128, int32_t>&& entry)
{
    map.push_unsorted(std::move(entry));
}

template<class TransferFunction>
void Tetrahedron::Transfer(TransferFunction& transfer)
{
    static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
    static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(indices[i], kIndices[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(neighbors[i], kNeighbors[i]);
    transfer.Transfer(matrix, "matrix");
}

template<class TransferFunction>
void ProbeSetTetrahedralization::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    transfer.Transfer(m_HullRays, "m_HullRays");
}

template<class TransferFunction>
void ProbeSetIndex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Hash, "m_Hash");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
}

LightProbeOcclusion::LightProbeOcclusion()
{
    m_ProbeOcclusionLightIndex.resize(4);
    m_Occlusion.resize(4);
    m_OcclusionMaskChannel.resize(4);
    for (int i = 0; i < 4; ++i)
    {
        m_ProbeOcclusionLightIndex[i] = -1;
        m_Occlusion[i] = 1.0f;
        m_OcclusionMaskChannel[i] = -1;
    }
}

template<class TransferFunction>
void LightProbeOcclusion::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ProbeOcclusionLightIndex, "m_ProbeOcclusionLightIndex");
    transfer.Transfer(m_Occlusion, "m_Occlusion");
    transfer.Transfer(m_OcclusionMaskChannel, "m_OcclusionMaskChannel");
}

LightProbes::LightProbeData::LightProbeData(MemLabelId label)
    : m_Tetrahedralization(label), m_ProbeSets(label), m_Positions(label)
{
}

template<class TransferFunction>
void LightProbes::LightProbeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Transfer(m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap");
}

namespace
{
// The root of t^3 + a t^2 + b t + c = 0 the walk takes: the smallest one >= 0,
// else the largest.
double SolveCubic(double a, double b, double c)
{
    // Substituting t = x - C removes the square term and leaves x^3 + 3 D x + 2 F = 0. A positive
    // delta then means one real root, otherwise there are three, counting repeated ones.
    const double k = 0.3333333333333333;
    const double C = a * k;
    const double D = b * k - C * C;
    const double F = C * C * C - C * b * 0.5 + c * 0.5;
    const double delta = D * D * D + F * F;
    if (delta > 0)
    {
        // One real root G - C - D / G from either cube root G of -F +- sqrt(delta);
        // the sign that adds magnitudes keeps G away from 0, which t^3 + c = 0
        // (D 0, F > 0) would otherwise give.
        const double u = F > 0 ? -(std::sqrt(delta) + F) : std::sqrt(delta) - F;
        // pow cannot take a negative base with a fractional exponent, so the sign is taken out
        // first. For t^3 - 8 = 0, F is -4 and delta 16, so u is 8, G is 2 and the root is 2.
        const double G = u > 0 ? std::pow(u, k) : -std::pow(-u, k);
        return G - C - D / G;
    }
    const double s = std::sqrt(-D * D * D);
    if (s == 0.0)
        return -C; // a triple root
    // Rounding can put the cosine a little outside [-1, 1].
    const double theta = std::acos(std::clamp(-F / s, -1.0, 1.0));
    // r equals the square root of -D and m twice that; the roots are m times the cosine at angles
    // a third of a turn apart, less C. For t^3 - 6 t^2 + 11 t - 6 = 0 they come out as 3, 1 and 2,
    // and 1 is returned.
    const double r = std::pow(s, k);
    const double m = r - D / r;
    const double roots[3] = {m * std::cos(theta * k) - C,
                             m * std::cos((theta + static_cast<double>(6.2831854820251465f)) * k) - C,
                             m * std::cos((theta + static_cast<double>(12.566370964050293f)) * k) - C};
    double smallestNonNegative = INFINITY, largest = -INFINITY;
    for (double root : roots)
    {
        if (root >= 0 && root < smallestNonNegative)
            smallestNonNegative = root;
        largest = std::max(largest, root);
    }
    return smallestNonNegative != INFINITY ? smallestNonNegative : largest;
}

// Takes the root with the positive square root: coefficients 1, -3, 2 give 2, not 1. A nearly zero
// a is solved as b t + c = 0, and 0 comes back when b is nearly zero too or no real root exists.
float SolveQuadratic(float a, float b, float c)
{
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0)
        return 0.0f;
    return (0.5f / a) * (std::sqrt(discriminant) - b);
}

void OuterCellCoordinates(const LightProbes::LightProbeData& data, const Tetrahedron& cell, const Vector3f& position,
                          Vector4f& weights, float& t)
{
    const Vector3f* positions = data.m_Positions.data();
    const Vector3f* rays = data.m_Tetrahedralization.m_HullRays.data();
    const Vector3f& q0 = positions[cell.indices[0]];
    const Vector3f& q1 = positions[cell.indices[1]];
    const Vector3f& q2 = positions[cell.indices[2]];
    const float side = Dot(position - q0, Cross(q2 - q0, q1 - q0));
    // The sign tells on which side of the hull triangle the position lies. A negative value stays
    // in t when the branch below returns.
    t = side;
    if (side < 0)
    {
        // Inside the hull: the smallest weight sends the walk to neighbors[3].
        weights = Vector4f(0, 0, 0, -1);
        return;
    }
    // The matrix applied to the position gives the polynomial's coefficients in t, the factor on
    // the rays at which the moved triangle's plane passes through the position. An indices[3] of
    // -1 selects the cubic, another value the quadratic.
    float coefficient[3];
    for (int row = 0; row < 3; ++row)
        coefficient[row] = cell.matrix.Get(row, 0) * position.x + cell.matrix.Get(row, 1) * position.y +
                           cell.matrix.Get(row, 2) * position.z + cell.matrix.Get(row, 3);
    if (cell.indices[3] == -1)
        t = static_cast<float>(SolveCubic(coefficient[0], coefficient[1], coefficient[2]));
    else
        t = SolveQuadratic(coefficient[0], coefficient[1], coefficient[2]);
    // Barycentric coordinates on the moved triangle become the weights. w is 0 and passes the
    // walk's test, so a negative x, y or z sends the walk to a neighbouring cell.
    const Vector3f moved[3] = {q0 + rays[cell.indices[0]] * t, q1 + rays[cell.indices[1]] * t,
                               q2 + rays[cell.indices[2]] * t};
    const Vector3f barycentric = LightProbeUtils::BarycentricCoordinates3DTriangle(moved, position);
    weights = Vector4f(barycentric.x, barycentric.y, barycentric.z, 0);
}
} // namespace

// tetIndex goes in as a guess and comes out as the cell reached, so passing the last result back
// keeps the walk short. t is written for outer cells alone. With no cells, tetIndex becomes 0 and
// weights and t are left as they were.
void LightProbes::LightProbeData::GetLightProbeInterpolationWeights(const Vector3f& position, int& tetIndex,
                                                                    Vector4f& weights, float& t) const
{
    const int count = static_cast<int>(m_Tetrahedralization.m_Tetrahedra.size());
    if (tetIndex < 0 || tetIndex >= count)
        tetIndex = 0;
    // The cells current one and two steps back.
    int previous = -1, beforePrevious = -1;
    // The step limit ends the walk even if it runs in a circle of more than two cells.
    for (int step = 0; step < count; ++step)
    {
        const Tetrahedron& cell = m_Tetrahedralization.m_Tetrahedra[tetIndex];
        if (!cell.IsOuterCell())
        {
            // The matrix turns the offset from corner 3 into the weights of corners 0 to 2, and
            // the fourth is what is missing to 1. A negative weight means the position lies beyond
            // the face opposite that corner.
            const Vector3f d = position - m_Positions[cell.indices[3]];
            const Matrix3x4f& m = cell.matrix;
            weights.x = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
            weights.y = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
            weights.z = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
            weights.w = 1.0f - weights.x - weights.y - weights.z;
        }
        else
            OuterCellCoordinates(*this, cell, position, weights, t);
        // A NaN weight fails these and counts as negative.
        if (weights.x >= 0 && weights.y >= 0 && weights.z >= 0 && weights.w >= 0)
            return;
        // Back where the walk was two steps ago: it swings between two cells.
        if (tetIndex == beforePrevious)
            return;
        // Across the face opposite the smallest weight, the higher corner among equal ones.
        int next;
        // Weights of (-0.2, -0.2, 0.9, 0.5) fail the first test because x is not below y, and the
        // second leads to neighbors[1].
        if (weights.x < weights.y && weights.x < weights.z && weights.x < weights.w)
            next = cell.neighbors[0];
        else if (weights.y < weights.z && weights.y < weights.w)
            next = cell.neighbors[1];
        else if (weights.z < weights.w)
            next = cell.neighbors[2];
        else
            next = cell.neighbors[3];
        beforePrevious = previous;
        previous = tetIndex;
        tetIndex = next;
    }
}

// Covers what the walk and OuterCellCoordinates index without checking. An outer cell's corners
// pick both a position and a ray, hence the smaller count; its fourth index is a marker and is not
// tested. An empty cell list is valid.
bool LightProbes::LightProbeData::HasValidIndices() const
{
    const int32_t cells = static_cast<int32_t>(m_Tetrahedralization.m_Tetrahedra.size());
    const int32_t probes = static_cast<int32_t>(m_Positions.size());
    const int32_t rays = static_cast<int32_t>(m_Tetrahedralization.m_HullRays.size());
    for (const Tetrahedron& cell : m_Tetrahedralization.m_Tetrahedra)
    {
        const int32_t corners = cell.IsOuterCell() ? std::min(probes, rays) : probes;
        for (int k = 0; k < 4; ++k)
        {
            if (cell.neighbors[k] < 0 || cell.neighbors[k] >= cells)
                return false;
            if ((k < 3 || !cell.IsOuterCell()) && (cell.indices[k] < 0 || cell.indices[k] >= corners))
                return false;
        }
    }
    return true;
}

LightProbes::LightProbes(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Data(label), m_BakedCoefficients(label), m_BakedLightOcclusion(label)
{
}

LightProbes::~LightProbes()
{
}

void LightProbes::CheckTetrahedraIndices()
{
    if (m_Data.HasValidIndices())
        return;
    ErrorStringObject(Format("Light probes '%s' have a cell with an index outside their arrays; their tetrahedra are "
                             "dropped.",
                             GetName())
                          .c_str(),
                      GetInstanceID());
    // Positions and coefficients stay; with no cells the walk returns at once.
    m_Data.m_Tetrahedralization.m_Tetrahedra.clear();
}

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
    transfer.Transfer(m_BakedLightOcclusion, "m_BakedLightOcclusion");
    if constexpr (TransferFunction::IsReading())
        CheckTetrahedraIndices();
    // Sent after the check, so listeners see valid cells, and on writing passes too. The proxy
    // volume manager answers by setting flags.
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
}

void LightProbes::SetBakedData(const LightProbeData& data, const dynamic_array<SphericalHarmonicsL2>& coefficients,
                               const dynamic_array<LightProbeOcclusion>& occlusion)
{
    m_Data = data;
    m_BakedCoefficients = coefficients;
    m_BakedLightOcclusion = occlusion;
    CheckTetrahedraIndices();
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
}

// The array is referenced, not copied, so it has to stay alive until another call replaces it;
// null detaches it. One whose size differs from the probe count is ignored, and the previous array
// stays without an event.
void LightProbes::SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients)
{
    if (coefficients != nullptr && static_cast<int>(coefficients->size()) != m_Data.GetNumProbes())
        return;
    // No job may still read the array that goes.
    GfxDeviceWaitForAllRenderJobsToComplete();
    m_RealtimeCoefficients = coefficients;
    GlobalCallbacks::Get().lightProbesChanged.Invoke();
}

void LightProbes::CalculateProbeSetHashToIndex(const LightProbeData& data, ProbeSetHashToIndex& map)
{
    map.clear();
    // Entries are appended first and sorted once at the end, because find needs a sorted map.
    for (const ProbeSetIndex& set : data.m_ProbeSets)
        map.push_unsorted(set.m_Hash, set);
    map.sort_clear_duplicates();
}

int32_t LightProbes::GetPendingCoefficientsOffset(const ProbeSetHashToIndex& map, const Hash128& hash)
{
    ProbeSetHashToIndex::const_iterator it = map.find(hash);
    return it != map.end() ? it->second.m_Offset : -1;
}

LightProbes* GetLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(LightProbes)
VORLA_IMPLEMENT_REGISTER_CLASS(LightProbes, 258, "", kNoClassCallbacks)
