/*
 * Both kinds of load run to their end inside the call: count, start callback, then the outcome.
 * Text and URL are stored before the finish callback, so the delegate already reads the new page
 * there.
 */
#include "Platform/UIKit/UIWebView.h"

namespace uikit
{
UIWebView::UIWebView(const CGRect& frame) : UIView(frame) {}

void UIWebView::loadRequest(const std::optional<foundation::URLRequest>& request)
{
    ++m_Loads;
    // Read once, so one load reports to a single delegate even if a callback sets another; that
    // delegate must outlive the call.
    UIWebViewDelegate* delegate = m_Delegate;
    if (delegate != nullptr)
        delegate->webViewDidStartLoad(this);
    foundation::URLResult result;
    if (request)
        result = foundation::SendSynchronousRequest(*request);
    else
        result.error = foundation::URLError{foundation::kURLErrorDomain, foundation::kURLErrorUnsupportedURL,
                                            "unsupported URL"};
    if (result.error)
    {
        if (delegate != nullptr)
            delegate->webViewDidFailLoadWithError(this, *result.error);
        return;
    }
    m_Text = result.data ? std::string(result.data->begin(), result.data->end()) : std::string();
    // The request is present here, since a missing one produced an error and returned above.
    m_PageURL = request->url;
    if (delegate != nullptr)
        delegate->webViewDidFinishLoad(this);
}

void UIWebView::loadHTMLString(const std::string& html, const std::optional<std::string>& baseURL)
{
    ++m_Loads;
    UIWebViewDelegate* delegate = m_Delegate;
    if (delegate != nullptr)
        delegate->webViewDidStartLoad(this);
    m_Text = html;
    m_PageURL = baseURL ? *baseURL : std::string();
    if (delegate != nullptr)
        delegate->webViewDidFinishLoad(this);
}
} // namespace uikit
