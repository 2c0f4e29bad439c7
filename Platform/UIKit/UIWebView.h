#pragma once
// The web view of the view stand-in. It draws nothing: it loads a request
// through the URL loading of the Foundation stand-in (file URLs, and what the
// installed transport serves) and keeps the loaded text, or takes an HTML
// text straight. Loads finish inside the call, telling the delegate on the
// way; a delegate may start another load from its callbacks. Main thread
// only.

#include "Platform/Foundation/URLConnection.h"
#include "Platform/UIKit/UIView.h"

#include <optional>
#include <string>

namespace uikit
{
class UIWebView;

class UIWebViewDelegate
{
public:
    virtual ~UIWebViewDelegate() {}
    virtual void webViewDidStartLoad(UIWebView*) {}
    virtual void webViewDidFinishLoad(UIWebView*) {}
    virtual void webViewDidFailLoadWithError(UIWebView*, const foundation::URLError&) {}
};

class UIWebView : public UIView
{
public:
    explicit UIWebView(const CGRect& frame = CGRect());

    // Not owned; null for none.
    UIWebViewDelegate* delegate() const { return m_Delegate; }
    void setDelegate(UIWebViewDelegate* delegate) { m_Delegate = delegate; }
    bool scalesPageToFit() const { return m_ScalesPageToFit; }
    void setScalesPageToFit(bool scales) { m_ScalesPageToFit = scales; }

    // A request without a URL (the platform's nil) fails as unsupported.
    // On success the page's bytes become the loaded text; on failure the
    // previous text stays and the delegate hears the error.
    void loadRequest(const std::optional<foundation::URLRequest>& request);
    // No base URL is the platform's nil.
    void loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL);

    // The page shown: the last text loaded, empty before any.
    const std::string& loadedText() const { return m_Text; }
    // The URL of the page shown; empty for none (an HTML text without a base).
    const std::string& pageURL() const { return m_PageURL; }
    int loadCount() const { return m_Loads; }

private:
    UIWebViewDelegate* m_Delegate = nullptr;
    bool m_ScalesPageToFit = false;
    std::string m_Text;
    std::string m_PageURL;
    int m_Loads = 0;
};
} // namespace uikit
