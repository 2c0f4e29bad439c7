#include "Platform/CFNetwork/NSURLConnection.h"

#include "Platform/Foundation/OperationQueue.h"
#include "Tests/Platform/CFNetwork/LoopbackServer.h"
#include "Tests/Platform/CFNetwork/RecordingDelegate.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>

using cfnetwork::NSMutableURLRequest;
using cfnetwork::NSURLConnection;

namespace
{
// A self-signed certificate for 127.0.0.1, made by openssl for the test.
class NSURLConnectionTrustTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeTestFolder("trust");
        m_Cert = m_Folder + "/cert.pem";
        m_Key = m_Folder + "/key.pem";
        int status = -1;
        RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                       m_Key + " -out " + m_Cert + " 2>/dev/null",
                   &status);
        ASSERT_EQ(status, 0);
        m_Server = std::make_unique<LoopbackServer>(m_Cert, m_Key);
        ASSERT_NE(m_Server->port(), 0);
    }

    void TearDown() override { unsetenv("VORLA_TRUST_ANCHORS"); }

    std::shared_ptr<RecordingDelegate> Load(const std::string& url)
    {
        auto delegate = std::make_shared<RecordingDelegate>();
        std::shared_ptr<NSURLConnection> connection = NSURLConnection::connectionWithRequest(NSMutableURLRequest(url), delegate, false);
        connection->setDelegateQueue(&m_Queue);
        connection->start();
        EXPECT_TRUE(delegate->WaitDone());
        m_Queue.WaitUntilAllOperationsAreFinished();
        return delegate;
    }

    std::string m_Folder;
    std::string m_Cert;
    std::string m_Key;
    std::unique_ptr<LoopbackServer> m_Server;
    foundation::OperationQueue m_Queue{2};
};

TEST_F(NSURLConnectionTrustTest, ASelfSignedServerIsUntrustedUntilItsCertificateIsAnAnchor)
{
    std::shared_ptr<RecordingDelegate> untrusted = Load(m_Server->URL("/echo", "https"));
    EXPECT_EQ(untrusted->Events(), (std::vector<std::string>{"send", "fail -1202"}));
    EXPECT_TRUE(m_Server->Records().empty());

    // A missing anchors file leaves the system store alone in charge.
    setenv("VORLA_TRUST_ANCHORS", (m_Folder + "/none.pem").c_str(), 1);
    EXPECT_EQ(Load(m_Server->URL("/echo", "https"))->errorCode, -1202);

    setenv("VORLA_TRUST_ANCHORS", m_Cert.c_str(), 1);
    std::shared_ptr<RecordingDelegate> trusted = Load(m_Server->URL("/big/5000", "https"));
    EXPECT_EQ(trusted->Events(), (std::vector<std::string>{"send", "response 200", "data", "finish"}));
    EXPECT_EQ(trusted->data.size(), 5000u);

    // The name must match too: "localhost" is not in the certificate.
    std::shared_ptr<RecordingDelegate> misnamed = Load("https://localhost:" + std::to_string(m_Server->port()) + "/echo");
    EXPECT_EQ(misnamed->errorCode, -1202);
}
} // namespace
