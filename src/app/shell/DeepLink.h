#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A link of the quenvale scheme that the program acts on: the browser's return after connecting an
// outside service, or after signing in (the one-time code and the sign-in's state travel in the fragment, never the
// query). A return that brings a token instead of a code is recognised only to be refused.
struct DeepLink {
    enum class Kind { connectorReturn, signIn };

    Kind kind = Kind::connectorReturn;
    bool failed = false; // connector return: the query names an "error" item
    QString token; // sign-in return of the form that no longer signs in
    QString email; // sign-in return; empty when the link has none
    QString code; // sign-in return: the page's one-time code
    QString state; // sign-in return: the state of the sign-in it belongs to

    bool operator==(const DeepLink&) const = default;

    // None for every other link, which the program ignores without a log line. The link as it was
    // handed over: a parsed URL would already have lower-cased the scheme and host and decoded the names.
    [[nodiscard]] static std::optional<DeepLink> parse(const QString& link);
    // The sign-in return's values, or none (another scheme or host, or neither a code nor a token).
    [[nodiscard]] static std::optional<DeepLink> parseAuthCallback(const QString& link);
};
