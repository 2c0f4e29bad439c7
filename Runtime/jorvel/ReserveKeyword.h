#pragma once
// Keys of the names the animation core looks up by itself, addressed by
// eString instead of by text. The table is built on first use (any thread)
// and read-only afterwards.

#include <cstdint>

namespace jorvel
{
enum eString : uint32_t
{
    eT = 0,
    eQ,
    eS,
    eA,
    eB,
    eC,
    eD,
    eE,
    eX,
    eY,
    eZ,
    eW,
    eResult,
    eMin,
    eMax,
    eValue,
    eMinMin,
    eMinMax,
    eMaxMin,
    eMaxMax,
    eIn,
    eOut,
    eRangeA,
    eRangeB,
    eRangeC,
    eRangeD,
    eRangeE,
    eWeightA,
    eWeightB,
    eWeightC,
    eWeightD,
    eWeightE,
    eOutA,
    eOutB,
    eOutC,
    eOutD,
    eOutE,
    eNum,
    eDen,
    eRem,
    eDampTime,
    eDeltaTime,
    ePreviousValue,
    eGravityWeight,
    eSrcRefX,
    eDstRefX,
    eSrcPivotX,
    eDstPivotX,
    eRefWeight,
    ePivotWeight,
    eXI,
    eXO,
    eCondition,
    eStateTime,
    eStateSpeed,
    eStateExitTime,
    eDoTransition,
    eNextStateStartTime,
    eTransitionDuration,
    eTransitionOffset,
    eTransitionStartTime,
    eStateMachineWeight,
    eTransitionTime,
    eBlendWeight,
    eStateWeight,
    eStabilizeFeet,
    eRootX,
    eLeftFootWeightT,
    eLeftFootWeightR,
    eRightFootWeightT,
    eRightFootWeightR,
    eComputeSource,
    eLookAt,
    eLeftFootX,
    eRightFootX,
    eLeftFootSpeedT,
    eLeftFootSpeedQ,
    eRightFootSpeedT,
    eRightFootSpeedQ,
    eLeftFootStableT,
    eLeftFootStableQ,
    eRightFootStableT,
    eRightFootStableQ,
    eRootSpeedT,
    eRootSpeedQ,
    eRootStableT,
    eRootStableQ,
    eLeftFootProjX,
    eRightFootProjX,
    ePlantFeet,
    eLeftFootSafeX,
    eRightFootSafeX,
    ePositionX,
    ePositionY,
    ePositionZ,
    eQuaternionX,
    eQuaternionY,
    eQuaternionZ,
    eQuaternionW,
    eScaleX,
    eScaleY,
    eScaleZ,
    eDynamicCurve,
    eLastString
};

struct ReserveKeyword
{
    uint32_t m_Key;
    const char* m_Name;
};

// eLastString records, in eString order.
const ReserveKeyword* ReserveKeywordTable();
// The CRC-32 of the name of record index; index must lie below eLastString.
uint32_t CRCKey(eString index);
} // namespace jorvel
