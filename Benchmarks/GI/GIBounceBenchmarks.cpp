// One bounce update of the GI kit stand-in on a 4096-point system (a corner
// of two 64 x 32 patches, 64 form factors per point) against the same update
// as an Eigen sparse product: bounce = s · F · B, E = D + S + bounce,
// B = albedo · E, with the largest change kept for the convergence test.
#include "Platform/Enlighten/Enlighten.h"
#include "Tests/Support/GeoMemoryStream.h"
#include "Tools/GIPrecompute/GIPrecompute.h"

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kScene = "system corner 64 64 0.8 0.6 0.4 64\n"
                           "quad 0 0 0  0 0 1  1 0 0  0 0 0.5 1\n"
                           "quad 0 0 0  1 0 0  0 1 0  0.5 0 1 1\n";

std::vector<uint8_t> ReadFile(const std::string& folder, const Hash128& hash, const char* extension)
{
    const std::string name = Hash128ToString(hash).c_str();
    std::ifstream in(folder + "/" + name.substr(0, 2) + "/" + name + "." + extension, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The output is not written: only the bounce is measured.
class NoOutput : public Enlighten::IGpuTextureUpdater, public Enlighten::IGpuTexture
{
public:
    void Release() override {}
    void* GetCpuAccessiblePointer(int) override { return nullptr; }
    int GetRowPitch() const override { return 0; }
    int GetSlicePitch() const override { return 0; }
    int GetNumMipLevels() const override { return 1; }
    void Update() override {}
    void Update(const Enlighten::TextureSubSection&) override {}
    void UpdateOnWorkerThread() override {}
    void UpdateOnWorkerThread(const Enlighten::TextureSubSection&) override {}
    bool IsFormat(Enlighten::TextureFormat) const override { return true; }
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return this; }
};

struct Corner
{
    Corner()
    {
        folder = "/tmp/vorla-gi-bench-" + std::to_string(getpid());
        GIPrecompute::SceneDesc scene;
        GIPrecompute::WrittenScene written;
        std::string error;
        GIPrecompute::ParseScene(kScene, scene, error);
        GIPrecompute::WriteScene(scene, folder, written, error);
        const Hash128 hash = written.systems[0].radiositySystemHash;
        geotests::MemoryStream iws(ReadFile(folder, hash, "iws.neo"));
        workspace = Enlighten::ReadInputWorkspace(iws, Enlighten::kAllSections);
        geotests::MemoryStream rsc(ReadFile(folder, hash, "rsc.neo"));
        core = Enlighten::ReadRadSystemCore(rsc, 0);
        const std::vector<uint8_t> vis = ReadFile(folder, hash, "vis");
        visibility = Geo::AlignedMalloc(vis.size() - 4, 16);
        std::memcpy(visibility, vis.data() + 4, vis.size() - 4);
        Enlighten::ConvertEndianPrecomputedVisibilityData(Visibility(), uint32_t(vis.size() - 4));
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    Enlighten::PrecomputedVisibilityData* Visibility()
    {
        return static_cast<Enlighten::PrecomputedVisibilityData*>(visibility);
    }

    std::string folder;
    Enlighten::InputWorkspace* workspace = nullptr;
    Enlighten::RadSystemCore* core = nullptr;
    void* visibility = nullptr;
};

Corner& TheCorner()
{
    static Corner corner;
    return corner;
}

void QueueLight(Enlighten::BaseUpdateManager& manager)
{
    Enlighten::DirectionalLight light;
    light.m_Type = Enlighten::LIGHT_TYPE_DIRECTIONAL;
    light.m_Guid = Geo::GeoGuid{1, 1};
    const float intensity[4] = {1.0f, 0.9f, 0.7f, 1.0f};
    const float direction[4] = {0.3f, -1.0f, 0.6f, 0.0f};
    std::memcpy(light.m_Intensity, intensity, sizeof(intensity));
    std::memcpy(light.m_Direction, direction, sizeof(direction));
    manager.EnqueueCommand(Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight>(light));
}

void BM_GIStandInBounce_4096Points(benchmark::State& state)
{
    Corner& corner = TheCorner();
    Enlighten::MultithreadCpuUpdateManager* manager =
        Enlighten::MultithreadCpuUpdateManager::Create(Enlighten::UpdateManagerProperties());
    Enlighten::BaseSystem* system = manager->AllocateSystem(corner.workspace, corner.Visibility(), 1);
    static NoOutput output;
    Enlighten::BaseSystem::SetSystemSolutionSpace(
        system, manager->AllocateSystemSolutionSpace(corner.core, &output, nullptr,
                                                     Enlighten::IrradianceOutputFormatRgb9e5));
    manager->EnqueueAddSystem(system);
    QueueLight(*manager);
    manager->Update();
    for (auto _ : state)
    {
        // Keeps it from turning static: every update is a bounce pass.
        manager->EnqueueSetAllUpdateCounters(-1);
        manager->Update();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * corner.core->m_PointCount);
    manager->Release();
}
BENCHMARK(BM_GIStandInBounce_4096Points);

void BM_GIBounce_EigenSparse(benchmark::State& state)
{
    Corner& corner = TheCorner();
    const Enlighten::RadSystemCore& core = *corner.core;
    const int n = int(core.m_PointCount);
    std::vector<Eigen::Triplet<float>> entries;
    for (int i = 0; i < n; ++i)
        for (uint32_t e = core.m_FormFactorStart[i]; e < core.m_FormFactorStart[i + 1]; ++e)
            entries.emplace_back(i, int(core.m_FormFactors[e].m_Point), core.m_FormFactors[e].m_Weight);
    Eigen::SparseMatrix<float, Eigen::RowMajor> F(n, n);
    F.setFromTriplets(entries.begin(), entries.end());
    typedef Eigen::Matrix<float, Eigen::Dynamic, 3, Eigen::RowMajor> Rgb;
    Rgb direct(n, 3), environment = Rgb::Zero(n, 3), albedo(n, 3), exitance = Rgb::Zero(n, 3), bounce = Rgb::Zero(n, 3);
    const float d[3] = {0.3f, -1.0f, 0.6f};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < n; ++i)
    {
        const float* normal = corner.workspace->m_Points[i].m_Normal;
        const float f = std::max(0.0f, -(normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2]) / length);
        direct.row(i) << 1.0f * f, 0.9f * f, 0.7f * f;
        albedo.row(i) << corner.workspace->m_Points[i].m_DefaultAlbedo[0],
            corner.workspace->m_Points[i].m_DefaultAlbedo[1], corner.workspace->m_Points[i].m_DefaultAlbedo[2];
    }
    exitance = albedo.cwiseProduct(direct);
    for (auto _ : state)
    {
        const Rgb next = 0.9f * (F * exitance);
        const Rgb irradiance = direct + environment + next;
        const float change = (next - bounce).cwiseAbs().maxCoeff();
        benchmark::DoNotOptimize(change);
        bounce = next;
        exitance = albedo.cwiseProduct(irradiance);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_GIBounce_EigenSparse);
} // namespace
