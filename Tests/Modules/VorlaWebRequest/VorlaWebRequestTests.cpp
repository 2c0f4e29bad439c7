#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"

#include <gtest/gtest.h>

TEST(VorlaWebRequest, ErrorTextsCoverTwoToThirtyEight)
{
    EXPECT_EQ(nullptr, VorlaWebRequest::GetWebErrorString(kWebErrorOKCached));
    EXPECT_EQ(nullptr, VorlaWebRequest::GetWebErrorString(static_cast<WebError>(39)));
    EXPECT_STREQ("No Internet Connection", VorlaWebRequest::GetWebErrorString(kWebErrorNoInternetConnection));
}
