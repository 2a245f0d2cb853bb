#pragma once

#include <QWidget>

#include <functional>

class KitItemKey;

// The screen's header: the title "Insights" and, on the right, the soft "Highlights" button with
// the share symbol. The button is a Tab stop and a screen reader's button (a key laid over it): Space and Return
// press it as a click does.
class InsightsHeader final : public QWidget {
    Q_OBJECT
public:
    explicit InsightsHeader(bool embedded, QWidget* parent = nullptr);

    void setOnShare(std::function<void()> onShare) { m_onShare = std::move(onShare); }
    [[nodiscard]] QRectF shareButtonRect() const;
    // Runs the share button's action.
    void pressShare();

    [[nodiscard]] KitItemKey* shareKey() const { return m_shareKey; }

    [[nodiscard]] QSize sizeHint() const override;
    // The title and the button side by side: narrower, the button would cover the title.
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QFont titleFont() const;
    void placeKey();
    bool m_embedded;
    KitItemKey* m_shareKey;
    bool m_pressed = false;
    std::function<void()> m_onShare;
};
