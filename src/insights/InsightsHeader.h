#pragma once

#include <QWidget>

#include <functional>

// The screen's header: the title "Insights" and, on the right, the soft "Highlights" button with
// the share symbol.
class InsightsHeader final : public QWidget {
    Q_OBJECT
public:
    explicit InsightsHeader(bool embedded, QWidget* parent = nullptr);

    void setOnShare(std::function<void()> onShare) { m_onShare = std::move(onShare); }
    [[nodiscard]] QRectF shareButtonRect() const;
    // Runs the share button's action.
    void pressShare();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] QFont titleFont() const;
    bool m_embedded;
    bool m_pressed = false;
    std::function<void()> m_onShare;
};
