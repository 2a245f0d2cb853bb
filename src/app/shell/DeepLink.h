#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A link of the quenvale scheme that the program acts on: the browser's return after connecting an
// outside service, or after signing in (the token and e-mail travel in the fragment, never the query).
struct DeepLink {
    enum class Kind { connectorReturn, signIn };

    Kind kind = Kind::connectorReturn;
    bool failed = false; // connector return: the query names an "error" item
    QString token; // sign-in return
    QString email; // sign-in return; empty when the link has none

    bool operator==(const DeepLink&) const = default;

    // None for every other link, which the program ignores without a log line. The link as it was
    // handed over: a parsed URL would already have lower-cased the scheme and host and decoded the names.
    [[nodiscard]] static std::optional<DeepLink> parse(const QString& link);
    // The sign-in return's token and e-mail, or none (another scheme or host, or no non-empty token).
    [[nodiscard]] static std::optional<DeepLink> parseAuthCallback(const QString& link);
};
