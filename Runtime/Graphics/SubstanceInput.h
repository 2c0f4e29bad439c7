#pragma once
// One named input of a procedural graph as a material holds it: the value,
// the kit's type and identifiers, the range and the change marks that decide
// what the next generation applies. Main thread, except copies of a material's
// record, which the procedural worker owns.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Core/String.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

class Texture2D;

typedef std::set<uint32_t, std::less<uint32_t>, stl_allocator<uint32_t, kMemSubstanceId>> SubstanceUIDSet;

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;
    core::string stringvalue;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "SubstanceValue"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    core::string text;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
};

// A string input's text in the kit's form, UTF-32 with a terminating 0,
// shared by the copies of an input; the holder that drops the last count frees it.
struct SubstanceUTF32StringShared
{
    MemLabelId label;
    std::atomic<int32_t> count;
    dynamic_array<uint32_t> text;

    static SubstanceUTF32StringShared* Create(const core::string& utf8);
    void Retain() { count.fetch_add(1); }
    void Release();
};

struct SubstanceInput
{
    enum Flags : uint32_t
    {
        kNoHint = 1u << 0,
        kValueChanged = 1u << 1,
        kPushAsHint = 1u << 2,
        kApplyAtNextGeneration = 1u << 3,
        kClampToRange = 1u << 4,
    };
    enum Type : int32_t
    {
        kTypeEnumeration = 7,
        kTypeTexture = 8,
        kTypeString = 9,
    };
    // The kit's input types that are not numeric.
    enum InternalType : int32_t
    {
        kInternalImage = 5,
        kInternalString = 6,
    };

    SubstanceInput();
    SubstanceInput(const SubstanceInput& other);
    SubstanceInput& operator=(const SubstanceInput& other);
    ~SubstanceInput();
    void CopyFromSubstanceInput(const SubstanceInput& other);
    // Replaces the kit string by one built from value.stringvalue.
    void RebuildUTF32String();

    core::string name;
    core::string label;
    core::string group;
    core::string visibleIf;
    int32_t type;
    SubstanceValue value;
    int32_t internalType;
    uint32_t internalIndex;
    uint32_t internalIdentifier;
    uint32_t linkedIdentifier;
    SubstanceUTF32StringShared* utf32String;
    std::vector<core::string> componentLabels;
    float minimum;
    float maximum;
    float step;
    std::vector<SubstanceEnumItem> enumValues;
    uint32_t flags;
    SubstanceUIDSet alteredTexturesUID;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "SubstanceInput"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
};

// Numeric components of a kit input type (0 for images, strings and unknown types).
int GetSubstanceInputComponentCount(int internalType);
bool IsSubstanceInputIntegerType(int internalType);
// True for the graph's own "$outputsize" and "$randomseed".
bool IsSubstanceOutputSizeOrSeed(const core::string& name);

// Enumerations snap to an item; clamped inputs are limited to their range;
// integer kinds round half up toward zero.
void ClampSubstanceInputValues(const SubstanceInput& input, SubstanceValue& value);
