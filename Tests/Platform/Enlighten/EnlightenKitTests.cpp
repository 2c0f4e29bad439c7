// The kit's materials and allocations on hand-made records: a dynamic
// material's colour replaces its points' emission, and what the manager
// refuses to allocate.
#include "Platform/Enlighten/Enlighten.h"
#include "Tests/Support/GeoMemoryStream.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Hand-made input for the material calls: three points of two materials, with the memory the kit
// works in. data points into the points and guids vectors and the workspaces lie in the block
// vectors, so none of these may be resized, and the struct must not be copied, while they are in
// use.
struct OnePointPerMaterial
{
    OnePointPerMaterial()
    {
        // Material 0 at texels (0, 0) and (1, 0); material 1 at (0, 0).
        points = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
        guids = {Geo::GeoGuid{1, 0}, Geo::GeoGuid{2, 0}};
        data = {0, 3, 2, points.data(), guids.data()};
        data.m_Magic = 0x31574143u;
        // Must agree with the lengths of points and guids, since the record holds bare pointers.
        data.m_PointCount = 3;
        data.m_MaterialCount = 2;
        // Rounds the byte size up to whole blocks: 40 bytes give 40 / 16 + 1 = 3 blocks, and an
        // exact multiple gets one spare.
        workspaceMemory.resize(Enlighten::CalcDynamicMaterialWorkspaceSize(&data) / 16 + 1);
        workspace = Enlighten::CreateDynamicMaterialWorkspace(&data, workspaceMemory.data());
        // Sizes the emissive buffer, and has to equal the point count in data.
        inputWorkspace.m_PointCount = 3;
        bufferMemory.resize(Enlighten::CalcEmissiveBufferSize(&inputWorkspace) / 16 + 1);
        buffer = Enlighten::CreateEmissiveBuffer(&inputWorkspace, bufferMemory.data());
    }
    std::vector<Enlighten::PointMaterial> points;
    std::vector<Geo::GeoGuid> guids;
    Enlighten::ClusterAlbedoWorkspaceMaterialData data{};
    // Gives the vectors' memory 16-byte alignment, which a vector of bytes does not promise.
    struct alignas(16) Block
    {
        uint8_t bytes[16];
    };
    std::vector<Block> workspaceMemory, bufferMemory;
    Enlighten::DynamicMaterialWorkspace* workspace = nullptr;
    Enlighten::InputWorkspace inputWorkspace{};
    Enlighten::EmissiveBuffer* buffer = nullptr;
};
} // namespace

TEST(EnlightenMaterials, ADynamicMaterialsColourReplacesItsPointsEmission)
{
    OnePointPerMaterial m;
    ASSERT_NE(nullptr, m.workspace);
    // Texels (0, 0) and (1, 0) of a 2 × 1 image emit 0.5 and 0.25.
    const Geo::GeoFp16Texture::Pixel image[2] = {
        {Geo::ConvertFloatToHalf(0.5f), 0, 0, 0}, {Geo::ConvertFloatToHalf(0.25f), 0, 0, 0}};
    int32_t lookup = 0;
    // The scratch memory for two materials is one int32_t, so passing the address of lookup is
    // enough.
    ASSERT_EQ(sizeof(lookup), Enlighten::CalcMaterialGuidsLookupWorkspaceSize(&m.data));
    const Geo::GeoGuid none = Geo::GeoGuid::Invalid();
    // No material has this id, so nothing is made dynamic.
    EXPECT_FALSE(Enlighten::InitialiseMaterialEmissiveAsDynamic(m.workspace, &m.data, Geo::GeoGuid{9, 9}, none, none,
                                                                &lookup));
    ASSERT_TRUE(Enlighten::InitialiseMaterialEmissiveAsDynamic(m.workspace, &m.data, Geo::GeoGuid{2, 0}, none, none,
                                                               &lookup));
    const float colour[4] = {3.0f, 2.0f, 1.0f, 1.0f};
    // Addresses material 1, whose single point is the third in the list.
    ASSERT_TRUE(Enlighten::SetMaterialEmissiveColour(m.workspace, &m.data, Geo::GeoGuid{2, 0}, none, none, colour,
                                                     &lookup));
    // The image is 2 texels wide and 1 high with a row pitch of 16 bytes: two texels of four
    // halves each.
    ASSERT_TRUE(Enlighten::InitialiseEmissiveBufferFromTextureFp16(m.workspace, &m.data, {image, 2, 1, 16}, 1, nullptr));
    ASSERT_TRUE(Enlighten::UpdateEmissiveBuffer(m.workspace, &m.data, m.buffer));
    // The buffer's 16-byte header, then four floats per point.
    const float* values = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(m.buffer) + 16);
    // Point i starts at index 4 * i, so the three points begin at 0, 4 and 8.
    EXPECT_FLOAT_EQ(0.5f, values[0]);
    EXPECT_FLOAT_EQ(0.25f, values[4]);
    // This point's texel (0, 0) holds 0.5, so 3.0 rather than 3.5 shows that the colour replaces
    // the image's emission and is not added to it.
    EXPECT_FLOAT_EQ(3.0f, values[8]) << "the dynamic material's point";
    EXPECT_FLOAT_EQ(1.0f, values[10]);
    // A texel outside the image emits nothing; a buffer of another size is refused.
    m.points[0].m_TexelX = 5;
    // data refers to the points vector, so the changed texel is seen here; 5 lies outside the
    // width of 2. The update then rewrites the same buffer, and values stays usable.
    ASSERT_TRUE(Enlighten::InitialiseEmissiveBufferFromTextureFp16(m.workspace, &m.data, {image, 2, 1, 16}, 1, nullptr));
    ASSERT_TRUE(Enlighten::UpdateEmissiveBuffer(m.workspace, &m.data, m.buffer));
    EXPECT_FLOAT_EQ(0.0f, values[0]);
    // Eight bytes hold one texel, but a row has two.
    EXPECT_FALSE(Enlighten::InitialiseEmissiveBufferFromTextureFp16(m.workspace, &m.data, {image, 2, 1, 8}, 1, nullptr))
        << "row pitch below the width";
}

TEST(EnlightenManager, RefusesWhatDoesNotFit)
{
    Enlighten::MultithreadCpuUpdateManager* manager =
        Enlighten::MultithreadCpuUpdateManager::Create(Enlighten::UpdateManagerProperties());
    ASSERT_NE(nullptr, manager);
    Enlighten::RadProbeSetCore core{};
    core.m_ProbeCount = 2;
    // Two probes of 9 coefficients in 3 colours: 2 * 9 * 3 = 54 floats.
    std::vector<float> output(54);
    // One float short of the 54 needed.
    EXPECT_EQ(nullptr, manager->AllocateProbeSet(&core, false, nullptr, 9, output.data(), 53 * sizeof(float)));
    // The memory is ample for 4 coefficients, so the count itself is what gets refused.
    EXPECT_EQ(nullptr, manager->AllocateProbeSet(&core, false, nullptr, 4, output.data(), 54 * sizeof(float)));
    EXPECT_EQ(nullptr, manager->AllocateProbeSet(nullptr, false, nullptr, 9, output.data(), 54 * sizeof(float)));
    EXPECT_EQ(nullptr, manager->AllocateSystem(nullptr, nullptr, 1));
    Enlighten::RadSystemCore systemCore{};
    // The core is present this time, so the refusal comes from the null outputs.
    EXPECT_EQ(nullptr, manager->AllocateSystemSolutionSpace(&systemCore, nullptr, nullptr,
                                                            Enlighten::IrradianceOutputFormatRgb9e5))
        << "no irradiance texture";
    EXPECT_FALSE(manager->EnqueueAddSystem(nullptr));
    EXPECT_FALSE(manager->EnqueueAddProbeSet(nullptr));
    EXPECT_FALSE(manager->IsUpdateLimited());
    // Objects from Create are given back through Release, not delete.
    manager->Release();
}

TEST(GeoHalf, ConversionsMatchNumpysFloat16)
{
    // Chosen for the edges of the format: 65504 is the largest finite half, and 65520 lies halfway
    // to the next step and becomes infinite. 3e-8 is just over half the smallest subnormal and
    // rounds up to it. Halves near 2049 are 2 apart, so 2049 and 2051 are ties that go to the even
    // neighbours 2048 and 2052.
    const float values[] = {0.0f, -0.0f, 1.0f, -2.5f, 0.1f, 1e-5f, 6e-8f, 3e-8f, 65504.0f, 65520.0f, 70000.0f,
                            -1e9f, 0.33333334f, 2049.0f, 2051.0f, 1.0009765625f};
    std::ostringstream exact;
    exact << std::scientific;
    // Enough digits for the script to get back exactly the same float.
    exact.precision(17);
    for (float v : values)
        exact << (exact.tellp() > 0 ? "," : "") << double(v);
    int status = -1;
    // Prints each half's bit pattern as an integer, in the order of values, so the comparison is
    // bit for bit.
    const std::string printed = RunCommand(std::string(VORLA_NUMPY_PYTHON) +
                                               " -c \"import numpy as np; print(' '.join(str(int(h)) for h in np.array([" +
                                               exact.str() + "], dtype=np.float32).astype(np.float16).view(np.uint16)))\"",
                                           &status);
    ASSERT_EQ(0, status) << printed;
    std::istringstream in(printed);
    for (float v : values)
    {
        int expected = -1;
        in >> expected;
        const uint16_t half = Geo::ConvertFloatToHalf(v);
        EXPECT_EQ(expected, int(half)) << v;
        // Back to float: exact for every half that is not infinite.
        if ((half & 0x7C00u) != 0x7C00u)
        {
            const int exponent = (half >> 10) & 0x1F;
            // Rebuilds the value from its bits. For 1.0 the exponent field is 15 and the mantissa
            // with its implicit bit is 0x400, so 1024 * 2^(15 - 25) = 1. A zero field has no
            // implicit bit and uses exponent 1, so pattern 0x0001 gives 2^-24.
            const double magnitude = std::ldexp(double((half & 0x3FF) | (exponent ? 0x400 : 0)), std::max(1, exponent) - 25);
            EXPECT_FLOAT_EQ(float((half & 0x8000) ? -magnitude : magnitude), Geo::ConvertHalfToFloat(half)) << v;
        }
    }
}

namespace
{
// A one-point input workspace with the given optional sections after it.
std::vector<uint8_t> WorkspaceWithSections(const std::vector<std::vector<uint8_t>>& sections)
{
    geotests::Bytes b;
    // Six words of four bytes, which puts the point count that follows at byte offset 24; the test
    // of a false count patches it there.
    b.U32(0x31535749u).I32(5).U32(0x11).U32(0).U32(0x22).U32(0);
    b.U32(1).I32(1).I32(1);
    // Nine floats for the point; the fifth, 1.0, comes back as m_Normal[1].
    for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.5f})
        b.F32(f);
    b.U32(uint32_t(sections.size()));
    for (const auto& s : sections)
        b.Put(s.data(), s.size());
    return b.Data();
}

// length is what the section header claims and actual is how many bytes follow, so a test can make
// the two disagree.
std::vector<uint8_t> Section(uint32_t id, uint32_t length, size_t actual)
{
    geotests::Bytes b;
    b.U32(id).U32(length);
    std::vector<uint8_t> body(actual, 0x5A);
    b.Put(body.data(), body.size());
    return b.Data();
}
} // namespace

TEST(EnlightenReaders, OptionalSectionsAreSkippedAndTheirLengthsChecked)
{
    const struct
    {
        std::vector<std::vector<uint8_t>> sections;
        bool loads;
        const char* what;
    } cases[] = {
        {{}, true, "no section"},
        {{Section(1, 8, 8), Section(64, 0, 0)}, true, "sections of other ids"},
        {{Section(1, 8, 4)}, false, "a section longer than the file"},
        {{Section(1, 0xFFFFFFF0u, 4)}, false, "a section claiming 4 GiB"},
    };
    for (const auto& c : cases)
    {
        geotests::MemoryStream stream(WorkspaceWithSections(c.sections));
        Enlighten::InputWorkspace* workspace = Enlighten::ReadInputWorkspace(stream, Enlighten::kAllSections);
        EXPECT_EQ(c.loads, workspace != nullptr) << c.what;
        if (workspace)
        {
            EXPECT_EQ(1u, workspace->m_PointCount);
            // Shows that the point was read properly, not just that the file was accepted.
            EXPECT_FLOAT_EQ(1.0f, workspace->m_Points[0].m_Normal[1]);
        }
        // Also reached with null, for the cases that are refused.
        Enlighten::DeleteInputWorkspace(workspace);
    }
    // A point count beyond the bytes left is refused before anything is allocated.
    std::vector<uint8_t> lying = WorkspaceWithSections({});
    // The low three bytes of the little-endian count, making 0x007FFFFF: 8,388,607 points claimed
    // in a file that holds one.
    lying[24] = 0xFF;
    lying[25] = 0xFF;
    lying[26] = 0x7F;
    geotests::MemoryStream stream(lying);
    EXPECT_EQ(nullptr, Enlighten::ReadInputWorkspace(stream, Enlighten::kAllSections));
}
