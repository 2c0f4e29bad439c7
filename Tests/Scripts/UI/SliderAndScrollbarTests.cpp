// What the slider and the scrollbar share, run on both: the move keys step
// the value along the control's axis by its direction and leave it off the axis.
#include "Scripts/UI/Scrollbar.h"
#include "Scripts/UI/Slider.h"
#include "Tests/Scripts/UI/SliderAndScrollbarTestSupport.h"

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
template<class Script>
struct SharedControlTest : AxisControlTest<Script>
{
    void SetUp() override
    {
        WidgetTest::SetUp();
        this->MakeControl(std::is_same_v<Script, SliderScript> ? "Slider" : "Scrollbar", "control", {20, 0});
    }
};
using Controls = ::testing::Types<SliderScript, ScrollbarScript>;
TYPED_TEST_SUITE(SharedControlTest, Controls);

// Both step by a tenth here: the slider's range is 0..1, the scrollbar has no steps.
TYPED_TEST(SharedControlTest, MovesStepAlongTheAxisByDirection)
{
    static_assert(int32_t(kSliderRightToLeft) == int32_t(kScrollbarRightToLeft) && int32_t(kSliderTopToBottom) == int32_t(kScrollbarTopToBottom));
    struct Case
    {
        int32_t direction;
        int32_t move;
        float value;
    };
    const Case cases[] = {
        {kScrollbarLeftToRight, kMoveLeft, 0.4f},  {kScrollbarLeftToRight, kMoveRight, 0.6f}, {kScrollbarRightToLeft, kMoveLeft, 0.6f},
        {kScrollbarRightToLeft, kMoveRight, 0.4f}, {kScrollbarBottomToTop, kMoveUp, 0.6f},    {kScrollbarTopToBottom, kMoveUp, 0.4f},
        {kScrollbarTopToBottom, kMoveDown, 0.6f},  {kScrollbarBottomToTop, kMoveLeft, 0.5f},
    };
    for (const Case& c : cases)
    {
        this->control->m_Direction = c.direction;
        this->control->m_Value = 0.5f;
        AxisEventDataScript* move = NewAxisEventData(EventSystemCurrent());
        move->moveDir = c.move;
        CallOn(this->control, "OnMove", {move});
        EXPECT_NEAR(this->control->m_Value, c.value, 1e-6) << "direction " << c.direction << " move " << c.move;
    }
}
} // namespace
