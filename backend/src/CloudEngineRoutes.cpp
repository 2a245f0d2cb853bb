// Cloud recognition and cleanup are not offered by this backend: a clear refusal lets the
// program take its local engines instead.
#include "BackendContext.h"

#include <httplib.h>

void addCloudEngineRoutes(httplib::Server& server, BackendContext&)
{
    const auto refuse = [](const httplib::Request&, httplib::Response& response) {
        BackendHttp::replyError(
            response, 501, QStringLiteral("not_available"), QStringLiteral("not available on this backend"));
    };
    server.Post("/api/asr", refuse);
    server.Post("/api/clean", refuse);
}
