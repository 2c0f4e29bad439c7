// The CRN decoder on the bytes: texture info, a context, every level of every
// face into destinations of the size the info asks for (with the minimal and
// a wider row pitch), and the end.
#include "External/TextureCompressors/Crunch/crn_decomp.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tools/CrnWriter/CrnWriter.h"

#include <algorithm>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes alone, so a read past them leaves the buffer.
    const std::vector<uint8_t> file(data, data + size);
    crnd::crn_texture_info info;
    const bool described = crnd::crnd_get_texture_info(file.data(), uint32_t(size), &info);
    void* context = crnd::crnd_unpack_begin(file.data(), uint32_t(size));
    if (!context)
        return 0;
    if (!described)
        __builtin_trap();
    for (uint32_t level = 0; level < std::min(info.m_levels, 16u); ++level)
    {
        const uint64_t bx = (std::max(1u, info.m_width >> level) + 3) / 4, by = (std::max(1u, info.m_height >> level) + 3) / 4;
        const uint64_t pitch = bx * info.m_bytes_per_block + 4 * (level & 1);
        if (pitch * by > (1u << 20))
            continue;
        std::vector<std::vector<uint8_t>> faces(info.m_faces, std::vector<uint8_t>(size_t(pitch * by)));
        std::vector<void*> dst;
        for (auto& f : faces)
            dst.push_back(f.data());
        crnd::crnd_unpack_level(context, dst.data(), uint32_t(pitch * by), (level & 1) ? uint32_t(pitch) : 0, level);
    }
    if (!crnd::crnd_unpack_end(context))
        __builtin_trap();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    struct Seed
    {
        uint32_t format;
        int width, height, levels, faces;
    };
    const Seed seeds[] = { { 0, 13, 9, 3, 1 }, { 1, 8, 8, 1, 1 }, { 2, 16, 12, 2, 1 }, { 7, 8, 8, 2, 1 }, { 9, 12, 4, 1, 1 },
                           { 10, 20, 8, 2, 6 }, { 11, 8, 8, 4, 1 }, { 12, 12, 12, 3, 1 } };
    std::mt19937 rng(5);
    bool ok = true;
    for (const Seed& s : seeds)
    {
        crnwriter::CrnTexture t;
        t.format = s.format;
        t.width = s.width;
        t.height = s.height;
        t.levels = s.levels;
        t.faces = s.faces;
        for (int level = 0; level < s.levels; ++level)
            for (int f = 0; f < s.faces; ++f)
            {
                std::vector<crnwriter::CrnBlock> blocks(size_t((std::max(1, s.width >> level) + 3) / 4) * ((std::max(1, s.height >> level) + 3) / 4));
                for (crnwriter::CrnBlock& b : blocks)
                {
                    const uint32_t pick = rng() % 4;
                    b.colorEndpoint = s.format >= 10 ? (pick * 9 % 32) | pick << 8 | (31 - pick) << 16 | pick << 24 : pick * 0x10203u + 0x8000;
                    b.colorEndpoint2 = b.colorEndpoint ^ 0x00020001u;
                    b.twoEndpoints = rng() % 2;
                    b.transposed = b.twoEndpoints && rng() % 2;
                    b.colorSelector = uint32_t(rng());
                    b.alphaEndpoint[0] = uint16_t(0x8010 + pick);
                    b.alphaEndpoint[1] = uint16_t(0x10F0 - pick);
                    b.alphaSelector[0] = (uint64_t(rng()) << 32 | rng()) & 0xFFFFFFFFFFFFull;
                    b.alphaSelector[1] = uint64_t(rng()) & 0xFFFFFFFFFFFFull;
                }
                t.blocks.push_back(blocks);
            }
        const std::vector<uint8_t> file = crnwriter::WriteCrn(t);
        ok = SaveFuzzSeed(folder, "format-" + std::to_string(s.format), file.data(), file.size()) && ok;
    }
    return ok;
}
