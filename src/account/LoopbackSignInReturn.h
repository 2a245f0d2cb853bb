#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class PendingSignIn;
class QTcpServer;
class QTcpSocket;

// The program's own door on loopback for the browser sign-in. A command line is readable by every user of the
// computer, so the browser is not handed the sign-in page's address (it holds the sign-in's state and challenge) but
// this listener's start address, which holds nothing secret: the listener sends the browser on to the page only when
// the connection comes from a process of this program's user.
// Where the desktop cannot hand the sign-in's return link to this program (no handler for the quenvale scheme could
// be registered), the page hands the code back here too: its last step posts the code and the state to the return
// address, and the listener passes them on as the return link. What it passes on is only a code: the link's handler
// trades it for a token only when the state is the sign-in's own, with the verifier only this program knows.
class LoopbackSignInReturn final : public QObject {
    Q_OBJECT
public:
    // Receives the return link the page posted, as the desktop would have handed it over.
    using Deliver = std::function<void(const QString& link)>;

    explicit LoopbackSignInReturn(PendingSignIn& pending);
    ~LoopbackSignInReturn() override;
    Q_DISABLE_COPY_MOVE(LoopbackSignInReturn)

    // From now on each sign-in is handed back on loopback.
    void enable(Deliver deliver);
    [[nodiscard]] bool isEnabled() const;
    // The address to open in the browser for the sign-in page at page (the listener starts on first use); none when
    // no loopback port could be opened (logged).
    [[nodiscard]] std::optional<QUrl> startAddress(const QUrl& page);
    // Where the page posts the code back; none when not enabled or when no loopback port could be opened.
    [[nodiscard]] std::optional<QUrl> returnAddress();

    // The answer to one request (the whole of it: request line, headers and body) from a peer that is or is not of
    // this program's user, and the link it brings, if any.
    struct Answer {
        int status = 404;
        QByteArray page;
        std::optional<QString> link;
        // Where a 303 sends the browser.
        std::optional<QUrl> location;
    };
    [[nodiscard]] Answer answer(const QByteArray& request, bool fromThisUser) const;
    // The link for a form-encoded body with a code and a state (or the token of the form that no longer signs in, so
    // that its handler can say it was refused); none with neither.
    [[nodiscard]] static std::optional<QString> linkFromForm(const QByteArray& body);
    // Whether the loopback connection from peerPort to this listener's port belongs to a process of this program's
    // user, as the kernel's table of TCP sockets says (a connection it does not list is nobody's).
    [[nodiscard]] static bool peerIsThisUser(quint16 listenerPort, quint16 peerPort);

private:
    [[nodiscard]] bool listen();
    [[nodiscard]] QUrl addressWithPath(const QString& path) const;
    void serve(QTcpSocket* socket);

    PendingSignIn& m_pending;
    Deliver m_deliver;
    QTcpServer* m_server = nullptr;
    // The sign-in page of the sign-in under way; a later sign-in replaces it.
    std::optional<QUrl> m_page;
    QHash<QTcpSocket*, QByteArray> m_requests;
};
