#pragma once

#include <QString>
#include <QStringList>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib
struct BackendContext;

// What keeps the sign-in forms (/login, /oauth/authorize) to their own page: each form carries a token bound to its
// hidden fields, a post from another site's page is refused by its Origin, and no page can show the form in a frame.
namespace SignInForms {
// How long a form may wait for its user.
inline constexpr qint64 formLifetimeSeconds = 30 * 60;

// A token for a form whose hidden fields hold these values, good for formLifetimeSeconds.
[[nodiscard]] QString formToken(const QStringList& fields);
// The token was made here, for these values, and has not run out.
[[nodiscard]] bool isFormToken(const QString& token, const QStringList& fields);
// The post came from a page of this service: no Origin (not a browser's form) or this service's own.
[[nodiscard]] bool fromOwnPage(const httplib::Request& request, const BackendContext& context);
// An HTML answer no other page may frame and no cache may keep (it may carry a sign-in code).
void replyPage(httplib::Response& response, int status, const QString& html);
// The hidden field that carries a form's token.
[[nodiscard]] QString tokenField(const QString& token);
} // namespace SignInForms
