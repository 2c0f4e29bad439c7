/*
 * Shows and removes a single spinner held in one owning pointer. ShowActivityIndicator fills it,
 * and further calls do nothing until HideActivityIndicator empties it.
 */
#include "Classes/UI/ActivityIndicator.h"

#include "Classes/UI/SplashScreen.h"
#include "Platform/UIKit/UIScreen.h"

#include <memory>

using namespace uikit;

namespace
{
// Never torn down at exit: a view's destructor reaches the event source,
// whose own state may be gone by then.
std::unique_ptr<ActivityIndicator>& Indicator()
{
    static std::unique_ptr<ActivityIndicator>* s_Indicator = new std::unique_ptr<ActivityIndicator>();
    return *s_Indicator;
}
} // namespace

void ActivityIndicator::show(UIView* parent)
{
    // Not owned: the parent must outlive the indicator or its last layout.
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
    // A 320 by 480 parent puts the centre at (160, 240).
    setCenter(CGPoint{bounds.size.width / 2.0, bounds.size.height / 2.0});
}

ActivityIndicator* ActivityIndicator::Instance()
{
    return Indicator().get();
}

void ShowActivityIndicator(UIView* parent, int style)
{
    if (Indicator() != nullptr || style < 0)
        return;
    TraceSplashStep("ShowActivityIndicator");
    Indicator() = std::make_unique<ActivityIndicator>(style);
    Indicator()->setContentScaleFactor(UIScreen::mainScreen().scale());
    Indicator()->show(parent);
}

void HideActivityIndicator()
{
    TraceSplashStep("HideActivityIndicator");
    if (Indicator() == nullptr)
        return;
    // The view leaves its parent before reset destroys it, so the parent is not left holding a
    // deleted child.
    Indicator()->stopAnimating();
    Indicator()->removeFromSuperview();
    Indicator().reset();
}
