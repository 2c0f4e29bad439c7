#include "Runtime/Graphics/SubstanceInput.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/MinimumSizeTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/UTF8.h"

#include <cfloat>
#include <climits>
#include <cmath>

SubstanceUTF32StringShared* SubstanceUTF32StringShared::Create(const core::string& utf8)
{
    SubstanceUTF32StringShared* shared = VORLA_NEW(SubstanceUTF32StringShared, kMemSubstance);
    shared->label = kMemSubstance;
    shared->count.store(1);
    shared->text.set_memory_label(kMemSubstance);
    shared->text.resize_uninitialized(utf8.size() + 1);
    const UTF8* source = reinterpret_cast<const UTF8*>(utf8.c_str());
    UTF32* target = shared->text.data();
    ConvertUTF8toUTF32(&source, source + utf8.size(), &target, target + utf8.size(), lenientConversion);
    *target = 0;
    shared->text.resize_uninitialized(size_t(target - shared->text.data()) + 1);
    return shared;
}

void SubstanceUTF32StringShared::Release()
{
    if (count.fetch_sub(1) != 1)
        return;
    SubstanceUTF32StringShared* self = this;
    VORLA_DELETE(self, label);
}

SubstanceInput::SubstanceInput()
    : type(1), internalType(0), internalIndex(0), internalIdentifier(0), linkedIdentifier(0), utf32String(nullptr),
      minimum(-FLT_MAX), maximum(FLT_MAX), step(0), flags(kApplyAtNextGeneration)
{
}

SubstanceInput::SubstanceInput(const SubstanceInput& other) : utf32String(nullptr)
{
    CopyFromSubstanceInput(other);
}

SubstanceInput& SubstanceInput::operator=(const SubstanceInput& other)
{
    if (this != &other)
        CopyFromSubstanceInput(other);
    return *this;
}

SubstanceInput::~SubstanceInput()
{
    if (utf32String != nullptr)
        utf32String->Release();
}

void SubstanceInput::CopyFromSubstanceInput(const SubstanceInput& other)
{
    name = other.name;
    label = other.label;
    group = other.group;
    visibleIf = other.visibleIf;
    type = other.type;
    value = other.value;
    internalType = other.internalType;
    internalIndex = other.internalIndex;
    internalIdentifier = other.internalIdentifier;
    linkedIdentifier = other.linkedIdentifier;
    if (other.utf32String != nullptr)
        other.utf32String->Retain();
    if (utf32String != nullptr)
        utf32String->Release();
    utf32String = other.utf32String;
    componentLabels = other.componentLabels;
    minimum = other.minimum;
    maximum = other.maximum;
    step = other.step;
    enumValues = other.enumValues;
    flags = other.flags;
    alteredTexturesUID = other.alteredTexturesUID;
}

void SubstanceInput::RebuildUTF32String()
{
    if (utf32String != nullptr)
        utf32String->Release();
    utf32String = SubstanceUTF32StringShared::Create(value.stringvalue);
}

int GetSubstanceInputComponentCount(int internalType)
{
    switch (internalType)
    {
    case 0: case 4: return 1;
    case 1: case 8: return 2;
    case 2: case 9: return 3;
    case 3: case 10: return 4;
    default: return 0;
    }
}

bool IsSubstanceInputIntegerType(int internalType)
{
    return internalType == 4 || (internalType >= 8 && internalType <= 10);
}

bool IsSubstanceOutputSizeOrSeed(const core::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

namespace
{
// Toward zero, saturating: the unbounded default range and huge values are plain numbers, not undefined conversions.
int ToInteger(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}
} // namespace

void ClampSubstanceInputValues(const SubstanceInput& input, SubstanceValue& value)
{
    if (input.type == SubstanceInput::kTypeEnumeration)
    {
        if (input.enumValues.empty())
            return;
        const int chosen = ToInteger(value.scalar[0]);
        for (const SubstanceEnumItem& item : input.enumValues)
            if (item.value == chosen)
                return;
        value.scalar[0] = float(input.enumValues[0].value);
        return;
    }
    const int count = GetSubstanceInputComponentCount(input.internalType);
    const bool integer = IsSubstanceInputIntegerType(input.internalType);
    const bool clamp = (input.flags & SubstanceInput::kClampToRange) != 0;
    for (int i = 0; i < count; ++i)
    {
        float& c = value.scalar[i];
        if (integer)
        {
            int rounded = ToInteger(c + 0.5f);
            if (clamp)
            {
                const int low = ToInteger(input.minimum), high = ToInteger(input.maximum);
                rounded = rounded < low ? low : rounded > high ? high : rounded;
            }
            c = float(rounded);
        }
        else if (clamp)
            c = c < input.minimum ? input.minimum : c > input.maximum ? input.maximum : c;
    }
}

template<class TransferFunction>
void SubstanceValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
    transfer.Transfer(stringvalue, "stringvalue");
}

template<class TransferFunction>
void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
}

template<class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(label, "label");
    transfer.Transfer(group, "group");
    transfer.Transfer(visibleIf, "visibleIf");
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels", kAlignAfterField);
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues", kAlignAfterField);
    // Every input read is applied at the next generation and pushes no standing hint.
    if constexpr (TransferFunction::IsReading())
        flags = (flags & ~uint32_t(kPushAsHint | kApplyAtNextGeneration)) | kApplyAtNextGeneration;
}

VORLA_INSTANTIATE_TRANSFER(SubstanceValue)
VORLA_INSTANTIATE_TRANSFER(SubstanceEnumItem)
VORLA_INSTANTIATE_TRANSFER(SubstanceInput)
// Array readers ask an element's smallest stored size.
template void SubstanceInput::Transfer(MinimumSizeTransfer&);
template void SubstanceEnumItem::Transfer(MinimumSizeTransfer&);
