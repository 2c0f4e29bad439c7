#pragma once
// A gesture recognizer as far as a view's owner configures it: whether it
// holds back touch-began until it has failed. Nothing here recognizes
// gestures; the flags are what the platform's defaults are. Main thread only.

namespace uikit
{
class UIGestureRecognizer
{
public:
    virtual ~UIGestureRecognizer() {}

    bool delaysTouchesBegan() const { return m_DelaysTouchesBegan; }
    void setDelaysTouchesBegan(bool delays) { m_DelaysTouchesBegan = delays; }
    bool delaysTouchesEnded() const { return m_DelaysTouchesEnded; }
    void setDelaysTouchesEnded(bool delays) { m_DelaysTouchesEnded = delays; }

private:
    bool m_DelaysTouchesBegan = false;
    bool m_DelaysTouchesEnded = true;
};
} // namespace uikit
