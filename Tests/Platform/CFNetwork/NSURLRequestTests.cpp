#include "Platform/CFNetwork/NSURLRequest.h"

#include "Platform/CFNetwork/BoundStreams.h"

#include <gtest/gtest.h>

namespace
{
TEST(NSMutableURLRequestTest, FieldsIgnoreLetterCaseAndKeepTheirPlace)
{
    cfnetwork::NSMutableURLRequest request("http://h/");
    EXPECT_EQ(request.HTTPMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), 60.0);
    request.setValue("1", "X-One");
    request.setValue("text/plain", "Content-Type");
    request.setValue("2", "x-one");
    request.addValue("3", "X-ONE");
    request.setValue("ignored", "");
    const cfnetwork::HTTPHeaderFields::Fields expected = {{"X-One", "2, 3"}, {"Content-Type", "text/plain"}};
    EXPECT_EQ(request.allHTTPHeaderFields(), expected);
    EXPECT_EQ(request.valueForHTTPHeaderField("content-TYPE"), std::optional<std::string>("text/plain"));
    EXPECT_FALSE(request.valueForHTTPHeaderField("X-Two").has_value());
    request.setHTTPMethod("");
    EXPECT_EQ(request.HTTPMethod(), "GET");
}

TEST(NSMutableURLRequestTest, OneBodyAtATime)
{
    cfnetwork::NSMutableURLRequest request("http://h/");
    request.setHTTPBody(std::vector<uint8_t>{1, 2});
    request.setHTTPBodyStream(cfnetwork::CreateBoundStreamPair(8).input);
    EXPECT_FALSE(request.HTTPBody().has_value());
    EXPECT_TRUE(request.HTTPBodyStream());
    request.setHTTPBody(std::vector<uint8_t>{});
    EXPECT_FALSE(request.HTTPBodyStream());
    EXPECT_TRUE(request.HTTPBody().has_value());
}
} // namespace
