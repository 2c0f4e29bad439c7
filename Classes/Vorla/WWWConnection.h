#pragma once
// The shell's URL connection for the network transport: one delegate per
// transfer attempt, every connection's callbacks on the shared web operation
// queue, each reported back to the transport's C entry points with the user
// data given at the start. Redirects stop the connection and go to the
// engine, which follows them itself; credentials in the URL answer one
// authentication challenge.

#include <cstdint>

namespace foundation
{
struct PropertyListValue;
}

extern "C" {
// A new connection (owned by the caller) with its request built from the
// method, the header dictionary (string entries; null for none) and the URL;
// nothing is sent yet. udata is passed back to every report, never owned.
// Called from engine worker threads.
void* VorlaStartWWWConnectionCustom(void* udata, const char* method, const foundation::PropertyListValue* headers,
                                    const char* url);
// Sets the body and the timeout (seconds, 0 for none) and starts the
// connection. A null data with a length streams the body from the upload
// handler (chunked); a length of 0 sends no body. The flag is not used.
void VorlaSendWWWConnection(void* connection, const void* data, unsigned length, bool blockImmediately,
                            uint64_t timeoutSeconds);
// Cancels, drops the connection and releases the caller's ownership; once it
// returns no report reaches udata any more. Null is allowed.
void VorlaDestroyWWWConnection(void* connection);
// Cancels the connection; a connection cancelled before it starts never
// starts. Any thread; null is allowed.
void VorlaShouldCancelWWW(void* connection);
}

// The shell's synchronous load for foundation::SendSynchronousRequest over
// the URL connection; installed at start-up.
void VorlaInstallURLTransport();
