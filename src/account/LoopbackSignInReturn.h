#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

// Where the desktop cannot hand the sign-in's return link to this program (no handler for the quenvale
// scheme could be registered), the sign-in page hands it back itself: the program listens on loopback, names
// the address in the sign-in page's query, and the page's last step posts the token and the e-mail there. The
// address holds a secret made afresh for each sign-in, so that no other page or program can post to it.
class LoopbackSignInReturn final : public QObject {
    Q_OBJECT
public:
    // Receives the return link the page posted, as the desktop would have handed it over.
    using Deliver = std::function<void(const QString& link)>;

    LoopbackSignInReturn();
    ~LoopbackSignInReturn() override;
    Q_DISABLE_COPY_MOVE(LoopbackSignInReturn)

    static LoopbackSignInReturn& shared();

    // From now on each sign-in gets a loopback return.
    void enable(Deliver deliver);
    [[nodiscard]] bool isEnabled() const;
    // The address for a new sign-in (a fresh secret; the listener starts on first use); none when not enabled or
    // when no loopback port could be opened (logged).
    [[nodiscard]] std::optional<QUrl> returnAddress();

    // The return link for a form-encoded body with a token and an e-mail; none without a non-empty token.
    [[nodiscard]] static std::optional<QString> linkFromForm(const QByteArray& body);
    // The answer to one request (the whole of it: request line, headers and body) and the link it brings, if any.
    struct Answer {
        int status = 404;
        QByteArray page;
        std::optional<QString> link;
    };
    [[nodiscard]] static Answer answer(const QByteArray& request, const QString& secretPath);

private:
    void serve(QTcpSocket* socket);

    Deliver m_deliver;
    QTcpServer* m_server = nullptr;
    // The path of the sign-in under way; a later sign-in replaces it, an answered one clears it.
    QString m_secretPath;
    QHash<QTcpSocket*, QByteArray> m_pending;
};
