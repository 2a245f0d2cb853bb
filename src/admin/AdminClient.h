#pragma once

#include "admin/AdminRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <variant>

// Why an admin request failed. server, network, unauthorized and forbidden are what the server or the
// transport said; unexpected is anything else (an answer that does not decode above all).
struct AdminError {
    enum class Case { server, network, unauthorized, forbidden, unexpected };
    Case kind = Case::unexpected;
    int status = 0; // server
    QString message; // network: the transport's text; unexpected: the description
    bool operator==(const AdminError&) const = default;
};

template <class T> using AdminOutcome = std::variant<T, AdminError>;

// The one-line text the admin dashboard shows for a failure.
[[nodiscard]] QString adminErrorText(const AdminError& error);
// The developer section's text: the same but for a shorter 403 line.
[[nodiscard]] QString developerErrorText(const AdminError& error);

// The read-only client of the admin endpoints. Every call blocks: run it off the main thread. The
// bases are parameters so tests point them at their own backend; the token is the caller's.
namespace AdminClient {
struct Bases {
    QUrl api; // the overview
    QUrl sync; // the insights and a user's sessions
    // The program's main API and sync bases.
    [[nodiscard]] static Bases program();
};
[[nodiscard]] QUrl overviewURL(const Bases& bases);
[[nodiscard]] QUrl insightsURL(const Bases& bases);
// The user id goes in the query percent-encoded, so any id reaches the server unchanged.
[[nodiscard]] QUrl userSessionsURL(const Bases& bases, const QString& userId);

[[nodiscard]] AdminOutcome<AdminOverviewResponse> fetchAdminOverview(const Bases& bases, const QString& token);
[[nodiscard]] AdminOutcome<AdminInsights> fetchAdminInsights(const Bases& bases, const QString& token);
[[nodiscard]] AdminOutcome<AdminUserSessionsResponse> fetchAdminUserSessions(
    const Bases& bases, const QString& userId, const QString& token);
} // namespace AdminClient

// Runs work on the shared thread pool and hands its result to done on the main thread, unless
// context is gone by then.
template <class T> void runAdminRequest(QObject* context, std::function<T()> work, std::function<void(T)> done);

void runOnPool(std::function<void()> work);
void deliverToMain(std::function<void()> block);

template <class T> void runAdminRequest(QObject* context, std::function<T()> work, std::function<void(T)> done)
{
    runOnPool([guard = QPointer<QObject>(context), work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<T>(work());
        deliverToMain([guard, done, result] {
            if (guard)
                done(std::move(*result));
        });
    });
}
