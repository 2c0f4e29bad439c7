#pragma once
// Writes packages of the kit's format (README, "Procedural packages"): for
// the data builder and the seeds of tests and harnesses.

#include <cstdint>
#include <string>
#include <vector>

struct SubstancePackageInput
{
    uint32_t identifier;
    int32_t type;
    float defaults[4];
    std::string name;
};

struct SubstancePackageOutput
{
    uint32_t identifier;
    uint32_t generator; // 0 flat, 1 checker, 2 value noise
    uint32_t inputA;
    uint32_t inputB;
    uint32_t cells;
};

std::vector<uint8_t> WriteSubstancePackage(const std::vector<SubstancePackageInput>& inputs,
                                           const std::vector<SubstancePackageOutput>& outputs);
