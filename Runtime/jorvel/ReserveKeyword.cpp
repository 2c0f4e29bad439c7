/*
 * Pairs each reserved name with its CRC-32 in a table addressed by eString, so that callers
 * compare keys instead of text. The first call of CRCKey or ReserveKeywordTable hashes the whole
 * list, and later calls index the finished table.
 */
#include "Runtime/jorvel/ReserveKeyword.h"

#include "Runtime/jorvel/crc32.h"

namespace jorvel
{
namespace
{
// The order must be that of eString, since position is the sole link between a name and its
// enumerator. A name added to one list needs its partner at the same place in the other: a missing
// text would leave a null pointer at the end for crc32 to read. Enumerators drop the dot of names
// such as "LeftFoot.WeightT".
const char* const kNames[eLastString] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB",
    "WeightC", "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime",
    "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight",
    "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition",
    "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight",
    "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT",
    "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve",
};

// The constructor does the hashing, so a static object of this type is complete as soon as it is
// initialized.
struct KeywordTable
{
    ReserveKeyword records[eLastString] = {};

    KeywordTable()
    {
        for (uint32_t i = 0; i < eLastString; ++i)
            records[i] = {crc32(kNames[i]), kNames[i]};
    }
};
} // namespace

const ReserveKeyword* ReserveKeywordTable()
{
    // Function-local: the first callers from several threads build one table.
    static const KeywordTable s_Table;
    return s_Table.records;
}

uint32_t CRCKey(eString index)
{
    return ReserveKeywordTable()[index].m_Key;
}
} // namespace jorvel
