#include "Platform/UIKit/UIWebView.h"

#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace uikit;

namespace
{
struct RecordingDelegate : UIWebViewDelegate
{
    void webViewDidStartLoad(UIWebView*) override { steps += 's'; }
    void webViewDidFinishLoad(UIWebView* view) override
    {
        steps += 'f';
        text = view->loadedText();
    }
    void webViewDidFailLoadWithError(UIWebView*, const foundation::URLError& error) override
    {
        steps += 'e';
        errors.push_back(error);
    }
    std::string steps;
    std::string text;
    std::vector<foundation::URLError> errors;
};

class UIWebViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTestFolder("web view");
        ASSERT_FALSE(folder.empty());
        view.setDelegate(&delegate);
    }
    void TearDown() override { foundation::SetURLTransport(nullptr); }

    std::string folder;
    UIWebView view{CGRectMake(0, 16, 320, 432)};
    RecordingDelegate delegate;
};
} // namespace

TEST_F(UIWebViewTest, AFileURLLoadsItsTextAndTellsTheDelegate)
{
    const std::string page("<html><body>\xC3\xA9t\xC3\xA9</body></html>");
    std::ofstream(folder + "/page.html", std::ios::binary) << page;
    // The space in the folder's name travels escaped.
    std::string url = "file://" + folder + "/page.html";
    url.replace(url.find(' '), 1, "%20");
    view.loadRequest(foundation::URLRequest{url});
    EXPECT_EQ(delegate.steps, "sf");
    EXPECT_EQ(delegate.text, page);
    EXPECT_EQ(view.loadedText(), page);
    EXPECT_EQ(view.pageURL(), url);
}

TEST_F(UIWebViewTest, FailedLoadsKeepThePageAndNameNoURL)
{
    view.loadHTMLString("<p>before</p>", std::nullopt);
    struct Case
    {
        std::optional<foundation::URLRequest> request;
        int code;
        const char* description;
    };
    const std::string missing = "file:///no/such/secret-page.html";
    const Case cases[] = {
        {std::nullopt, foundation::kURLErrorUnsupportedURL, "unsupported URL"},
        {foundation::URLRequest{missing}, foundation::kURLErrorFileDoesNotExist, "file does not exist"},
        // No transport installed: nothing but files loads.
        {foundation::URLRequest{"http://127.0.0.1:9/secret-page"}, foundation::kURLErrorUnsupportedURL,
         "unsupported URL"},
    };
    for (const Case& c : cases)
    {
        delegate = RecordingDelegate();
        view.loadRequest(c.request);
        EXPECT_EQ(delegate.steps, "se");
        ASSERT_EQ(delegate.errors.size(), 1u);
        EXPECT_EQ(delegate.errors[0].domain, foundation::kURLErrorDomain);
        EXPECT_EQ(delegate.errors[0].code, c.code);
        EXPECT_EQ(delegate.errors[0].description, c.description);
        EXPECT_EQ(delegate.errors[0].description.find("secret"), std::string::npos);
        EXPECT_EQ(view.loadedText(), "<p>before</p>");
        EXPECT_EQ(view.pageURL(), "");
    }
}

TEST_F(UIWebViewTest, TheTransportServesOtherSchemesAndAFailureCallbackMayLoadAgain)
{
    foundation::SetURLTransport([](const foundation::URLRequest& request) {
        foundation::URLResult result;
        if (request.url == "http://127.0.0.1:8080/ok")
        {
            const std::string body = "served";
            result.response = foundation::URLResponse{request.url, 6, 200};
            result.data = std::vector<uint8_t>(body.begin(), body.end());
        }
        else
            result.error = foundation::URLError{foundation::kURLErrorDomain, -1004, "could not connect to the server"};
        return result;
    });
    view.loadRequest(foundation::URLRequest{"http://127.0.0.1:8080/ok"});
    EXPECT_EQ(view.loadedText(), "served");

    // A delegate that answers a failure with an error page, from inside the
    // callback.
    struct ErrorPageDelegate : RecordingDelegate
    {
        void webViewDidFailLoadWithError(UIWebView* v, const foundation::URLError& error) override
        {
            RecordingDelegate::webViewDidFailLoadWithError(v, error);
            v->loadHTMLString("<b>" + error.description + "</b>", std::nullopt);
        }
    } errorPage;
    view.setDelegate(&errorPage);
    view.loadRequest(foundation::URLRequest{"http://127.0.0.1:8081/down"});
    EXPECT_EQ(errorPage.steps, "sesf");
    EXPECT_EQ(view.loadedText(), "<b>could not connect to the server</b>");
    EXPECT_EQ(view.loadCount(), 3);
}
