#pragma once

// The client connection the calling worker thread is serving now, for what a route decides about the
// connection itself rather than about its answer.
namespace CurrentConnection {
// The connection is closed once this answer is written, without reading what the client still sends.
void closeAfterAnswer();
// The client hung up (gave up waiting): work done for it now would be thrown away.
[[nodiscard]] bool clientGone();
} // namespace CurrentConnection
