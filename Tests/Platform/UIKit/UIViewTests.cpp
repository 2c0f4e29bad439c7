#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"

#include <gtest/gtest.h>

using namespace uikit;

namespace
{
struct CountingView : UIView
{
    using UIView::UIView;
    void layoutSubviews() override { ++layouts; }
    void safeAreaInsetsDidChange() override { ++safeAreaChanges; }
    int layouts = 0;
    int safeAreaChanges = 0;
};
} // namespace

TEST(UIView, ConvertsPointsThroughFramesAndBoundsOrigins)
{
    UIView root(CGRectMake(0, 0, 375, 812));
    UIView middle(CGRectMake(10, 20, 200, 300));
    UIView leaf(CGRectMake(5, 5, 50, 50));
    root.addSubview(&middle);
    middle.addSubview(&leaf);
    // A scrolled middle view: its content starts 100 points further down.
    middle.setBounds(CGRect{CGPoint{0, 100}, middle.bounds().size});

    const CGPoint inRoot = leaf.convertPointToView(CGPoint{1, 2}, nullptr);
    EXPECT_DOUBLE_EQ(inRoot.x, 10 + 5 + 1);
    EXPECT_DOUBLE_EQ(inRoot.y, 20 + 5 + 2 - 100);
    const CGPoint back = leaf.convertPointFromView(inRoot, nullptr);
    EXPECT_DOUBLE_EQ(back.x, 1);
    EXPECT_DOUBLE_EQ(back.y, 2);
    const CGPoint inMiddle = leaf.convertPointToView(CGPoint{0, 0}, &middle);
    EXPECT_DOUBLE_EQ(inMiddle.x, 5);
    EXPECT_DOUBLE_EQ(inMiddle.y, 5);
}

TEST(UIView, HitTestFindsTopmostInteractiveView)
{
    UIView root(CGRectMake(0, 0, 375, 812));
    UIView under(CGRectMake(0, 0, 100, 100));
    UIView over(CGRectMake(50, 50, 100, 100));
    root.addSubview(&under);
    root.addSubview(&over);
    EXPECT_EQ(root.hitTest(CGPoint{10, 10}), &under);
    EXPECT_EQ(root.hitTest(CGPoint{60, 60}), &over);
    EXPECT_EQ(root.hitTest(CGPoint{300, 300}), &root);
    EXPECT_EQ(root.hitTest(CGPoint{400, 10}), nullptr);
    over.setHidden(true);
    EXPECT_EQ(root.hitTest(CGPoint{60, 60}), &under);
    under.setUserInteractionEnabled(false);
    EXPECT_EQ(root.hitTest(CGPoint{60, 60}), &root);
}

TEST(UIView, LayoutRunsWhenAskedAndTopDown)
{
    CountingView root(CGRectMake(0, 0, 375, 812));
    CountingView child(CGRectMake(0, 0, 10, 10));
    root.addSubview(&child);
    root.layoutIfNeeded();
    EXPECT_EQ(root.layouts, 1);
    EXPECT_EQ(child.layouts, 1);
    root.layoutIfNeeded();
    EXPECT_EQ(root.layouts, 1);
    // Moving without resizing needs no layout; resizing does.
    child.setFrame(CGRectMake(5, 5, 10, 10));
    root.layoutIfNeeded();
    EXPECT_EQ(child.layouts, 1);
    child.setFrame(CGRectMake(5, 5, 20, 10));
    root.layoutIfNeeded();
    EXPECT_EQ(child.layouts, 2);
    EXPECT_EQ(root.layouts, 1);
}

TEST(UIView, SafeAreaIsThePartOfTheWindowInsetsAViewCovers)
{
    CountingView window(UIScreen::mainScreen().bounds());
    CountingView full(UIScreen::mainScreen().bounds());
    CountingView middle(CGRectMake(0, 100, 375, 100));
    CountingView bottomStrip(CGRectMake(0, 800, 375, 12));
    window.addSubview(&full);
    window.addSubview(&middle);
    window.addSubview(&bottomStrip);
    window.setWindowSafeAreaInsets(FixedDeviceSafeAreaInsets(1));

    EXPECT_EQ(window.safeAreaInsets(), (UIEdgeInsets{44, 0, 34, 0}));
    EXPECT_EQ(full.safeAreaInsets(), (UIEdgeInsets{44, 0, 34, 0}));
    EXPECT_EQ(middle.safeAreaInsets(), (UIEdgeInsets{0, 0, 0, 0}));
    EXPECT_EQ(bottomStrip.safeAreaInsets(), (UIEdgeInsets{0, 0, 12, 0}));
    EXPECT_EQ(full.safeAreaChanges, 1);
    EXPECT_EQ(middle.safeAreaChanges, 0);

    // Turning to landscape changes the insets once more.
    window.setFrame(CGRectMake(0, 0, 812, 375));
    full.setFrame(CGRectMake(0, 0, 812, 375));
    window.setWindowSafeAreaInsets(FixedDeviceSafeAreaInsets(3));
    EXPECT_EQ(full.safeAreaInsets(), (UIEdgeInsets{0, 44, 21, 44}));
    EXPECT_GT(full.safeAreaChanges, 1);
}

TEST(UIView, DeletedViewsLeaveTheTree)
{
    UIView root;
    auto* child = new UIView;
    UIView grandchild;
    root.addSubview(child);
    child->addSubview(&grandchild);
    delete child;
    EXPECT_TRUE(root.subviews().empty());
    EXPECT_EQ(grandchild.superview(), nullptr);
}

TEST(UIScreen, AnswersAsTheFixedDevice)
{
    const UIScreen& screen = UIScreen::mainScreen();
    EXPECT_EQ(screen.bounds(), CGRectMake(0, 0, 375, 812));
    EXPECT_EQ(screen.scale(), 3.0);
    EXPECT_EQ(screen.nativeBounds(), CGRectMake(0, 0, 1125, 2436));
    EXPECT_EQ(screen.maximumFramesPerSecond(), 60);
}
