#pragma once

#include "platform/HttpClient.h"

namespace HttpClient {
// As download(), but what an interrupted call left in destination + ".part" is kept and only the rest is
// asked for (HTTP Range); a server that answers with the whole body starts the file again. The partial file
// is kept after a failure, for the next call. bodyStart sees the 2xx response's status and headers before its
// first byte is written, with the bytes kept from before (0 when the body is the whole file); when it answers
// false the transfer stops, the kept part is removed and the call fails.
HttpResult resumableDownload(const HttpRequest& request, const QString& destination,
                             const std::function<void(qint64, qint64)>& progress, const CancelFlag& cancel = {},
                             const std::function<bool(const HttpResponse&, qint64 kept)>& bodyStart = {});
} // namespace HttpClient
