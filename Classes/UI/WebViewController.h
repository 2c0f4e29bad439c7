#pragma once
// A web page shown inside the app over the engine's view, with a full-width
// "Close" button below it. Closing removes both views and lets the player
// run again. Nothing in the shell opens one itself: an owner creates it,
// calls load, and keeps it until the button has closed it. Main thread only.

#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWebView.h"

#include <memory>
#include <string>

class WebViewController : public uikit::UIViewController, public uikit::UIWebViewDelegate
{
public:
    // The page's frame, in points, and the button's below it.
    static constexpr uikit::CGRect kWebViewFrame{{0.0, 16.0}, {320.0, 432.0}};
    static constexpr uikit::CGRect kCloseButtonFrame{{0.0, 448.0}, {320.0, 32.0}};
    // The page a failed load shows; "%@" becomes the error's description.
    static constexpr const char* kErrorPageFormat =
        "<html><center><font size=+5 color='red'>An error occurred:<br>%@</font></center></html>";

    WebViewController();
    // Takes both views off the screen.
    ~WebViewController() override;

    // Puts the page and then the button on the key window, shows the status
    // bar and loads the text as a URL; a text that is no URL fails the load.
    void load(const std::string& urlText);
    // The button's touch-up-inside: both views leave the screen, the status
    // bar hides and the player runs, telling the pause callbacks.
    void action(uikit::UIButton* sender);

    void webViewDidStartLoad(uikit::UIWebView*) override {}
    void webViewDidFinishLoad(uikit::UIWebView*) override {}
    // Replaces the page by the error page; the views stay shown.
    void webViewDidFailLoadWithError(uikit::UIWebView* webView, const foundation::URLError& error) override;

    uikit::UIWebView* webView() const { return m_webView.get(); }
    uikit::UIButton* closeButton() const { return m_closeButton.get(); }

private:
    std::unique_ptr<uikit::UIWebView> m_webView;
    std::unique_ptr<uikit::UIButton> m_closeButton;
};

// The error page for a description.
std::string WebViewErrorPage(const std::string& description);
