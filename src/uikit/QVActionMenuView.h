#pragma once

#include "uikit/ActionMenuLook.h"
#include "uikit/FrameTicker.h"
#include "uikit/KitPaintedRows.h"

#include <QWidget>

#include <functional>

// The action menu's card with its rows. appeared: drawn in its final state at once (the renderer);
// otherwise it grows from 96 % and fades in when shown, its frames timed by the scheduler (which outlives it).
class QVActionMenuView final : public QWidget, private KitPaintedRows::Source {
    Q_OBJECT
public:
    QVActionMenuView(QList<QVActionMenuItem> items, std::function<void(const QVActionMenuItem&)> pick, bool appeared,
        Scheduler& scheduler, QWidget* parent = nullptr);

    [[nodiscard]] ActionMenuLook look() const;
    void setHovered(std::optional<QUuid> id);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The menu never takes the focus: its button passes it Up, Down and Return (the highlight moves, Return picks).
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The rows as a screen reader reads them.
    [[nodiscard]] int paintedRowCount() const override;
    [[nodiscard]] QString paintedRowName(int index) const override;
    [[nodiscard]] QRect paintedRowRect(int index) const override;
    [[nodiscard]] bool paintedRowEnabled(int index) const override;
    [[nodiscard]] int highlightedPaintedRow() const override;

    QList<QVActionMenuItem> m_items;
    std::function<void(const QVActionMenuItem&)> m_pick;
    bool m_appeared;
    std::optional<QUuid> m_hovered;
    FrameTicker m_ticker;
};
