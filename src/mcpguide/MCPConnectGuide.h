#pragma once

#include "connectors/McpTypes.h"
#include "core/SlotInventory.h"
#include "mcpguide/MCPConnectKinds.h"
#include "mcpguide/MCPDesktopScene.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Clipboard;
class QScrollArea;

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
