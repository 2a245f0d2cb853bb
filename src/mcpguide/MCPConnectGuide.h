#pragma once

#include "connectors/McpTypes.h"
#include "core/SlotInventory.h"

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Clipboard;
class QScrollArea;

// What the guide knows of each outside assistant, and the prompt that asks it to walk the user
// through adding the MCP server. The prompt exists in Italian and English only.
namespace MCPConnectKinds {
[[nodiscard]] QString displayName(ConnectorsClient::MCPConnectKind kind);
[[nodiscard]] QString iconName(ConnectorsClient::MCPConnectKind kind);
// The backend's MCP endpoint (mcpEndpointURL): the address an assistant can really reach, with the
// scheme and port of the base the program itself uses.
[[nodiscard]] QString serverAddress();
// Italian for exactly "it", English for every other code.
[[nodiscard]] QString connectPrompt(
    ConnectorsClient::MCPConnectKind kind, const QString& language, const QString& server);
[[nodiscard]] QUrl webSettingsURL(ConnectorsClient::MCPConnectKind kind);
// The desktop application when one is installed, else the web page in the browser.
void openAssistant(ConnectorsClient::MCPConnectKind kind);
} // namespace MCPConnectKinds

// Keyframes with an ease-in-out cubic between them.
namespace QVMotion {
struct Key {
    double t = 0;
    QPointF p;
};
[[nodiscard]] QPointF sample(const QList<Key>& keys, double t);
} // namespace QVMotion

// Shows and hides the guide over the window that was active when it was asked for: the prompt goes
// to the clipboard first, then the card comes; Escape, the close button, the backdrop and the host
// window's closing hide it. The program builds one, for one guide on screen at a time. Main thread.
class MCPGuidePresenter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MCPGuidePresenter)
public:
    // clipboard: where the prompt is copied; none: the Null clipboard (logged), which copies nothing.
    explicit MCPGuidePresenter(std::shared_ptr<Clipboard> clipboard, QObject* parent = nullptr);

    void present(ConnectorsClient::MCPConnectKind kind, QWidget* host = nullptr);
    void dismiss();
    void copyAgain();
    [[nodiscard]] std::optional<ConnectorsClient::MCPConnectKind> kind() const { return m_kind; }
    [[nodiscard]] int copyTick() const { return m_copyTick; }
    [[nodiscard]] QWidget* overlay() const { return m_overlay; }
    [[nodiscard]] const std::shared_ptr<Clipboard>& clipboard() const { return m_clipboard; }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void copyPrompt(ConnectorsClient::MCPConnectKind kind);
    void teardown();
    std::shared_ptr<Clipboard> m_clipboard;
    std::optional<ConnectorsClient::MCPConnectKind> m_kind;
    int m_copyTick = 0;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_overlay;
};

// One frame of the mock desktop at t seconds (0 to 11), drawn into a 560 by 320 scene.
namespace MCPDesktopScene {
[[nodiscard]] QPointF cursorPoint(double t);
[[nodiscard]] double spring(double u);
void paint(QPainter& painter, ConnectorsClient::MCPConnectKind kind, double t, bool dark);
} // namespace MCPDesktopScene

// The looping mock desktop; fixedTime freezes it (the screenshot mode).
class MCPDesktopAnimation final : public QWidget {
public:
    explicit MCPDesktopAnimation(ConnectorsClient::MCPConnectKind kind, QWidget* parent = nullptr);
    static std::optional<double>& fixedTime();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ConnectorsClient::MCPConnectKind m_kind;
    qint64 m_start;
};

// The backdrop and the card over the host window. It hides nothing itself: it says what the user asked for.
class MCPConnectGuideOverlay final : public QWidget {
    Q_OBJECT
public:
    MCPConnectGuideOverlay(ConnectorsClient::MCPConnectKind kind, QWidget* parent);
    [[nodiscard]] QRect cardRect() const;
    // Whether each request has a listener, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

Q_SIGNALS:
    // Escape, the close button or a click on the backdrop.
    void dismissRequested();
    void copyAgainRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QScrollArea* m_scroll;
    QWidget* m_card = nullptr;
};

// The card alone: header with the "Copied!" badge and close, the mock desktop, the prompt, the buttons. Its close
// and copy buttons are the overlay's requests.
[[nodiscard]] QWidget* makeMCPConnectGuideCard(
    ConnectorsClient::MCPConnectKind kind, MCPConnectGuideOverlay& overlay, QWidget* parent);
