/*
 * Checks synchronous URL loading against real files below the home folder and against a transport
 * installed by the test. File URLs are answered from disk with data and a response, or with an
 * error and neither of those. A non-file URL goes to the installed transport and is unsupported
 * when there is none. That transport is shared by the whole process, so the fixture takes it out
 * after each test.
 */
#include "Platform/Foundation/URLConnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class URLConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // HOME has to be set, since a null pointer cannot make a string. The space in the folder
        // name makes the tests cover both raw and escaped paths. The result of mkdir is not
        // checked because an earlier test may have made the folder.
        m_Folder = std::string(std::getenv("HOME")) + "/url connection";
        mkdir(m_Folder.c_str(), 0755);
    }
    // The last test installs a lambda that refers to one of its locals, so leaving it in place
    // would let a later request write to a dead variable.
    void TearDown() override { foundation::SetURLTransport(nullptr); }

    std::string Write(const char* name, const std::string& contents)
    {
        // Binary mode and an explicit size let contents with zero bytes reach the disk whole.
        std::string path = m_Folder + "/" + name;
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(contents.data(), 1, contents.size(), file);
        fclose(file);
        return path;
    }

    std::string m_Folder;
};

TEST_F(URLConnectionTest, FileURLAnswersTheFileAndAResponse)
{
    // The count covers the embedded zero: 7 + 1 + 11 bytes. A loader that treated the data as C
    // text would stop after 7.
    const std::string contents("payload\0with a zero", 19);
    Write("a file.bin", contents);
    const char* urls[] = {"file:///url connection/a file.bin", "file:///url%20connection/a%20file.bin",
                          "file://localhost/url%20connection/a%20file.bin",
                          // The query and the fragment are not part of the file's name.
                          "file:///url%20connection/a%20file.bin?page=2#top", "file:///url connection/a file.bin#"};
    for (const char* suffix : urls)
    {
        std::string url = std::string(suffix);
        // Put the temporary home in front of the folder part.
        url.insert(url.find("/url"), std::getenv("HOME"));
        foundation::URLResult result = foundation::SendSynchronousRequest({url});
        ASSERT_TRUE(result.data.has_value()) << url;
        EXPECT_EQ(std::string(result.data->begin(), result.data->end()), contents);
        ASSERT_TRUE(result.response.has_value());
        // The response repeats the URL as it was asked for, with its escapes, query and fragment,
        // not the path that was opened.
        EXPECT_EQ(result.response->url, url);
        EXPECT_EQ(result.response->expectedContentLength, 19);
        EXPECT_FALSE(result.error.has_value());
    }
}

TEST_F(URLConnectionTest, FailuresAnswerAnErrorAndNoData)
{
    struct Case
    {
        std::string url;
        int code;
    };
    Write("there", "x");
    const std::string pipe = m_Folder + "/pipe";
    // mkfifo fails if the name exists, so a pipe left by an earlier run has to go first.
    unlink(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const Case cases[] = {
        {"file://" + m_Folder + "/missing", foundation::kURLErrorFileDoesNotExist},
        // A zero byte must not cut the name down to the file before it.
        {"file://" + m_Folder + "/there%00.html", foundation::kURLErrorUnsupportedURL},
        // Neither a pipe without a writer nor an endless device is read.
        {"file://" + pipe, foundation::kURLErrorNoPermissionsToReadFile},
        {"file:///dev/zero", foundation::kURLErrorNoPermissionsToReadFile},
        {"file://" + m_Folder, foundation::kURLErrorFileIsDirectory},
        {"file://otherhost/x", foundation::kURLErrorUnsupportedURL},
        {"http://127.0.0.1/", foundation::kURLErrorUnsupportedURL},
        {"", foundation::kURLErrorUnsupportedURL},
    };
    for (const Case& c : cases)
    {
        foundation::URLResult result = foundation::SendSynchronousRequest({c.url});
        EXPECT_FALSE(result.data.has_value()) << c.url;
        EXPECT_FALSE(result.response.has_value()) << c.url;
        ASSERT_TRUE(result.error.has_value()) << c.url;
        EXPECT_EQ(result.error->domain, foundation::kURLErrorDomain);
        EXPECT_EQ(result.error->code, c.code) << c.url;
    }
}

TEST_F(URLConnectionTest, OtherSchemesGoToTheInstalledTransport)
{
    std::string asked;
    // The 404 comes with a body, and both must reach the caller as the transport gave them.
    foundation::SetURLTransport([&asked](const foundation::URLRequest& request) {
        asked = request.url;
        foundation::URLResult result;
        result.response = foundation::URLResponse{request.url, 2, 404};
        result.data = std::vector<uint8_t>{'n', 'o'};
        return result;
    });
    foundation::URLResult result = foundation::SendSynchronousRequest({"http://127.0.0.1/report"});
    EXPECT_EQ(asked, "http://127.0.0.1/report");
    ASSERT_TRUE(result.response.has_value());
    EXPECT_EQ(result.response->statusCode, 404);
    EXPECT_EQ(result.data->size(), 2u);

    // File URLs never reach it.
    asked.clear();
    // Only a request that reached the transport could fill the cleared string again.
    Write("local", "x");
    EXPECT_TRUE(foundation::SendSynchronousRequest({"file://" + m_Folder + "/local"}).data.has_value());
    EXPECT_TRUE(asked.empty());
}
} // namespace
