#include "Modules/VorlaWebRequest/Public/UploadHandler/UploadHandlerRaw.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

TEST(UploadHandlerRaw, SendsTheCopiedBodyInPiecesAndRewinds)
{
    std::vector<uint8_t> body(250);
    std::iota(body.begin(), body.end(), uint8_t(1));
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, body.data(), body.size());
    body.assign(body.size(), 0);
    EXPECT_EQ(upload->GetProgress(), 0.0f);

    std::vector<uint8_t> sent;
    uint8_t piece[100];
    for (size_t expected : {100u, 100u, 50u, 0u})
    {
        ASSERT_EQ(upload->TransmitBytes(piece, 1, 100), expected);
        sent.insert(sent.end(), piece, piece + expected);
    }
    ASSERT_EQ(sent.size(), 250u);
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ(sent[i], uint8_t(i + 1)) << i;
    EXPECT_EQ(upload->GetProgress(), 1.0f);
    EXPECT_EQ(upload->GetNumBytesLeft(), 0u);

    upload->Reset();
    size_t left = 0;
    const uint8_t* next = upload->GetUploadData(&left);
    EXPECT_EQ(left, 250u);
    EXPECT_EQ(next, upload->GetBytes());
    upload->ConsumeUploadData(200);
    EXPECT_EQ(upload->GetBytesSent(), 200u);
    next = upload->GetUploadData(&left);
    EXPECT_EQ(left, 50u);
    EXPECT_EQ(*next, uint8_t(201));
    upload->ConsumeUploadData(1000);
    EXPECT_EQ(upload->GetUploadData(&left), nullptr);
    EXPECT_EQ(left, 0u);
    upload->Release();
}

TEST(UploadHandlerRaw, AnEmptyBodyAbandonsTheTransfer)
{
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, nullptr, 0);
    uint8_t piece[4];
    EXPECT_EQ(upload->TransmitBytes(piece, 1, 4), UploadHandler::SIGNAL_ABORT);
    EXPECT_EQ(upload->GetProgress(), 1.0f);
    size_t left = 1;
    EXPECT_EQ(upload->GetUploadData(&left), nullptr);
    EXPECT_EQ(left, 0u);
    upload->Release();
}

TEST(UploadHandler, TheLastReferenceDestroysIt)
{
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, "ab", 2);
    upload->Retain();
    EXPECT_EQ(upload->GetRefCount(), 2u);
    upload->Release();
    EXPECT_EQ(upload->GetRefCount(), 1u);
    upload->SetContentType("text/plain");
    EXPECT_STREQ(upload->GetContentType().c_str(), "text/plain");
    upload->Release();
}
