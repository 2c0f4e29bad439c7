#include "Modules/VorlaWebRequest/Public/RedirectHelper.h"
#include "Modules/VorlaWebRequest/Public/StatusHelper.h"
#include "Tests/Modules/VorlaWebRequest/VorlaWebRequestTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

TEST(RedirectHelper, LimitsAboveTheMaximumOrBelowTheCountAreRefused)
{
    RedirectHelper redirects;
    EXPECT_EQ(redirects.GetRedirectLimit(), 32);
    EXPECT_EQ(redirects.SetRedirectLimit(129), kWebErrorRedirectLimitInvalid);
    EXPECT_EQ(redirects.GetRedirectLimit(), 32);
    EXPECT_EQ(redirects.SetRedirectLimit(128), kWebErrorOK);
    EXPECT_EQ(redirects.SetRedirectLimit(-5), kWebErrorOK);
    EXPECT_EQ(redirects.GetRedirectLimit(), RedirectHelper::kUnlimited);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(redirects.OnRedirect(302), kWebErrorOK) << i;

    RedirectHelper counted;
    EXPECT_EQ(counted.SetRedirectLimit(3), kWebErrorOK);
    EXPECT_EQ(counted.OnRedirect(301), kWebErrorOK);
    EXPECT_EQ(counted.OnRedirect(307), kWebErrorOK);
    EXPECT_EQ(counted.SetRedirectLimit(1), kWebErrorRedirectLimitInvalid);
    EXPECT_EQ(counted.GetRedirectLimit(), 3);
    EXPECT_EQ(counted.SetRedirectLimit(2), kWebErrorOK);
    // Negative limits compare as unsigned against the count: never below it.
    EXPECT_EQ(counted.SetRedirectLimit(-1), kWebErrorOK);
}

TEST(RedirectHelper, OnlyRedirectStatusesCountAndTheDefaultLimitEndsAtThe33rd)
{
    RedirectHelper redirects;
    for (long status : {200L, 299L, 304L, 306L, 309L, 404L, 100L})
        EXPECT_EQ(redirects.OnRedirect(status), kWebErrorOK) << status;
    EXPECT_EQ(redirects.GetRedirectCount(), 0u);
    const long counted[] = {300, 301, 302, 303, 305, 307, 308};
    for (int i = 1; i <= 32; ++i)
        ASSERT_EQ(redirects.OnRedirect(counted[i % 7]), kWebErrorOK) << i;
    EXPECT_EQ(redirects.OnRedirect(308), kWebErrorTooManyRedirects);
    EXPECT_EQ(redirects.GetRedirectCount(), 33u);

    RedirectHelper none;
    EXPECT_EQ(none.SetRedirectLimit(0), kWebErrorOK);
    EXPECT_EQ(none.OnRedirect(301), kWebErrorTooManyRedirects);
}

TEST(RedirectHelper, OnlyFoundAndSeeOtherRevertToGet)
{
    for (long status = 300; status <= 308; ++status)
        EXPECT_EQ(RedirectHelper::RevertToGet(status), status == 302 || status == 303) << status;
}

TEST(StatusHelper, ClassifiesStatuses)
{
    struct Case
    {
        long status;
        bool redirect, complete, error;
    };
    const Case cases[] = {
        {0, false, true, false},     {100, false, false, false}, {101, false, false, false}, {102, false, true, false},
        {200, false, true, false},   {299, false, true, false},  {300, true, false, false},  {301, true, false, false},
        {302, true, false, false},   {303, true, false, false},  {304, false, true, false},  {305, true, false, false},
        {306, false, true, false},   {307, true, false, false},  {308, true, false, false},  {309, false, true, false},
        {399, false, true, false},   {400, false, true, true},   {404, false, true, true},   {500, false, true, true},
    };
    for (const Case& c : cases)
    {
        StatusHelper status;
        status.SetStatusCode(c.status);
        EXPECT_EQ(status.GetStatusCode(), c.status);
        EXPECT_EQ(status.IsRedirect(), c.redirect) << c.status;
        EXPECT_EQ(status.IsComplete(), c.complete) << c.status;
        EXPECT_EQ(status.IsError(), c.error) << c.status;
    }
}

namespace
{
class RedirectToTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { webrequesttest::UseModuleScriptStandIns(); }
    static void TearDownTestSuite() { ScriptingTests::RestoreStandardMonoManager(); }
};
} // namespace

TEST_F(RedirectToTest, TheScriptSideResolvesTheLocationAndAFailureIsLoggedAsAnEmptyTarget)
{
    {
        LogCapture log;
        EXPECT_STREQ(RedirectHelper::RedirectTo("http://a.test/x/y", "/z?q=1").c_str(), "http://a.test/z?q=1");
        EXPECT_STREQ(RedirectHelper::RedirectTo("http://a.test/x", "https://b.test/").c_str(), "https://b.test/");
        EXPECT_EQ(log.Text(), "");
    }
    LogCapture log;
    EXPECT_STREQ(RedirectHelper::RedirectTo("http://a.test/x", "raise:here").c_str(), "");
    const std::string text = log.Text();
    EXPECT_EQ(text.rfind("VorlaWebRequest redirect failed: ", 0), 0u) << text;
    EXPECT_NE(text.find("cannot resolve raise:here"), std::string::npos) << text;
}
