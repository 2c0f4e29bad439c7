#pragma once
// What the shell's URL connection calls back into the network transport. The
// transport argument is the user data the transport gave the connection when
// it started it. Called on the shell's web operation queue, one call at a time
// per connection.

extern "C" {
// The HTTP status of the response; 400 or more makes the attempt an HTTP error.
void VorlaReportWWWStatus(void* transport, int status);
// A URL-loading error code of the shell; a VorlaReportWWWFinishedLoadingData follows.
void VorlaReportWWWNetworkError(void* transport, int code);
// One response header; a repeated name joins its values with ",".
void VorlaReportWWWResponseHeader(void* transport, const char* name, const char* value);
// All headers are in; expectedLength is 0 when unknown.
void VorlaReportWWWReceivedResponse(void* transport, unsigned int expectedLength);
void VorlaReportWWWReceivedData(void* transport, const void* bytes, unsigned int length, unsigned int expectedLength);
// sent is the running total of body bytes sent.
void VorlaReportWWWSentData(void* transport, unsigned int sent, unsigned int total);
// The attempt's end, after success or failure.
void VorlaReportWWWFinishedLoadingData(void* transport);
// The next unsent bytes of a streamed body; null and 0 without a body.
const void* VorlaWWWGetUploadData(void* transport, unsigned int* length);
// Marks count bytes of what VorlaWWWGetUploadData gave as sent.
void VorlaWWWConsumeUploadData(void* transport, unsigned int count);
}
