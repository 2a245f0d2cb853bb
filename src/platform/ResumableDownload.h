#pragma once

#include "platform/HttpClient.h"

namespace HttpClient {
// As download(), but what an interrupted call left in destination + ".part" is kept and only the rest is
// asked for (HTTP Range); a server that answers with the whole body starts the file again. The partial file
// is kept after a failure, for the next call.
HttpResult resumableDownload(const HttpRequest& request, const QString& destination,
                             const std::function<void(qint64, qint64)>& progress, const CancelFlag& cancel = {});
} // namespace HttpClient
