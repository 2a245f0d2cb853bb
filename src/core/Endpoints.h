#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class UserDefaults;

// The program's own remote services and the local Ollama service. Hosts are build options
// (QV_API_BASE, QV_SYNC_BASE, QV_WEB_BASE, QV_SITE_BASE), overridden at run time by
// QUENVALE_API_BASE, QUENVALE_SYNC_BASE, QUENVALE_WEB_BASE and QUENVALE_SITE_BASE (read once);
// clients take their base as a parameter, so tests point them at a loopback stand-in.

[[nodiscard]] QUrl apiBaseURL();
[[nodiscard]] QUrl syncBaseURL();
[[nodiscard]] QUrl usageStatsURL();
[[nodiscard]] QUrl lifetimeStatsURL();
// The backend's MCP endpoint that outside assistants connect to: the base's scheme, host and port, "/mcp".
[[nodiscard]] QUrl mcpEndpointURL();
[[nodiscard]] QUrl mcpEndpointURL(const QUrl& apiBase);
[[nodiscard]] QUrl webPagesBaseURL();
[[nodiscard]] QUrl productSiteBaseURL();
[[nodiscard]] QUrl ollamaGenerateURL();

// A base given at run time: https anywhere, plain http only to a loopback host; none with the reason otherwise.
[[nodiscard]] std::optional<QUrl> acceptedBaseOverride(const QString& text, QString* refusal);

// The feed to fetch now: QUENVALE_UPDATE_FEED (even empty, it hides the override), else
// updateFeedURLOverride, when it is a location with a scheme; else the pages base's updates(-beta).json.
[[nodiscard]] QUrl updateFeedURL(const UserDefaults& defaults);
// The same in the standard store, for the callers not handed one yet.
[[nodiscard]] QUrl updateFeedURL();
// The same rule on given inputs, so tests need no environment.
[[nodiscard]] QUrl updateFeedURL(const std::optional<QString>& environmentFeed,
    const std::optional<QString>& storedOverride, bool betaChannel, const QUrl& pagesBase);

// The product site's sign-in page with lang=it for Italian and lang=en for every other language;
// without a language the UI language is used.
[[nodiscard]] QUrl webLoginURL(const std::optional<QString>& language = std::nullopt);
