#include "Classes/UI/ActivityIndicator.h"

#include "Classes/UI/SplashScreen.h"
#include "Platform/UIKit/UIScreen.h"

#include <memory>

using namespace uikit;

namespace
{
std::unique_ptr<ActivityIndicator> g_ActivityIndicator;
} // namespace

void ActivityIndicator::show(UIView* parent)
{
    _parent = parent;
    if (parent != nullptr)
        parent->addSubview(this);
    startAnimating();
}

void ActivityIndicator::layoutSubviews()
{
    if (_parent == nullptr)
        return;
    const CGRect bounds = _parent->bounds();
    setCenter(CGPoint{bounds.size.width / 2.0, bounds.size.height / 2.0});
}

ActivityIndicator* ActivityIndicator::Instance()
{
    return g_ActivityIndicator.get();
}

void ShowActivityIndicator(UIView* parent, int style)
{
    if (g_ActivityIndicator != nullptr || style < 0)
        return;
    TraceSplashStep("ShowActivityIndicator");
    g_ActivityIndicator = std::make_unique<ActivityIndicator>(style);
    g_ActivityIndicator->setContentScaleFactor(UIScreen::mainScreen().scale());
    g_ActivityIndicator->show(parent);
}

void HideActivityIndicator()
{
    TraceSplashStep("HideActivityIndicator");
    if (g_ActivityIndicator == nullptr)
        return;
    g_ActivityIndicator->stopAnimating();
    g_ActivityIndicator->removeFromSuperview();
    g_ActivityIndicator.reset();
}
