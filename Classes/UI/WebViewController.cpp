#include "Classes/UI/WebViewController.h"

#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "Runtime/Misc/PlayerPause.h"

#include <string_view>

using namespace uikit;

std::string WebViewErrorPage(const std::string& description)
{
    const std::string_view format = WebViewController::kErrorPageFormat;
    const size_t at = format.find("%@");
    std::string page(format.substr(0, at));
    page += description;
    page += format.substr(at + 2);
    return page;
}

WebViewController::WebViewController()
    : m_webView(std::make_unique<UIWebView>(kWebViewFrame)),
      m_closeButton(std::make_unique<UIButton>(UIButtonTypeRoundedRect, kCloseButtonFrame))
{
    m_webView->setBackgroundColor(UIColor::whiteColor());
    m_webView->setScalesPageToFit(true);
    m_webView->setDelegate(this);
    m_closeButton->setTitle("Close", UIControlStateNormal);
    m_closeButton->setBackgroundColor(UIColor::clearColor());
    m_closeButton->addTarget([this](UIButton* sender) { action(sender); }, UIControlEventTouchUpInside);
}

WebViewController::~WebViewController()
{
    m_webView->setDelegate(nullptr);
    m_webView->removeFromSuperview();
    m_closeButton->removeFromSuperview();
}

void WebViewController::load(const std::string& urlText)
{
    if (UIWindow* window = UIWindow::keyWindow())
    {
        window->addSubview(m_webView.get());
        window->addSubview(m_closeButton.get());
    }
    UIApplication::Shared().SetStatusBarHidden(false);
    const std::optional<std::string> url = foundation::URLWithString(urlText);
    m_webView->loadRequest(url ? std::optional<foundation::URLRequest>(foundation::URLRequest{*url}) : std::nullopt);
}

void WebViewController::action(UIButton*)
{
    m_webView->removeFromSuperview();
    m_closeButton->removeFromSuperview();
    UIApplication::Shared().SetStatusBarHidden(true);
    SetPlayerPause(kPlayerRunning, true);
}

void WebViewController::webViewDidFailLoadWithError(UIWebView* webView, const foundation::URLError& error)
{
    webView->loadHTMLString(WebViewErrorPage(error.description), std::nullopt);
}
