#pragma once
// The spinning indicator over the launch splash while the engine loads.
// Main thread only.

#include "Platform/UIKit/UIActivityIndicatorView.h"

class ActivityIndicator : public uikit::UIActivityIndicatorView
{
public:
    explicit ActivityIndicator(int style) : uikit::UIActivityIndicatorView(style) {}

    // Adds itself to the parent and starts spinning.
    void show(uikit::UIView* parent);
    // Centred in the parent.
    void layoutSubviews() override;
    // The indicator on screen, or null.
    static ActivityIndicator* Instance();

private:
    uikit::UIView* _parent = nullptr;
};

// Only when none is shown and the style is 0 or more.
void ShowActivityIndicator(uikit::UIView* parent, int style);
void HideActivityIndicator();
