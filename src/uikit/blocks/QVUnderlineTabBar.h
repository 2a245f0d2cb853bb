#pragma once

#include "platform/Clock.h"
#include "uikit/FrameTicker.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

class KitItemKey;

struct QVUnderlineTab {
    QString id;
    QString title; // translated by the caller
    bool beta = false;
    bool operator==(const QVUnderlineTab&) const = default;
};

// The row of text tabs at the top of a section: the selected one darker and bolder with a bar under
// it, a hairline under the whole row. The selection lives with the caller: a tap tells `tabChosen`, and the bar
// moves when the caller shows it the new selection. Each tab takes the focus (the arrows move between them) and
// Space or Return selects it.
class QVUnderlineTabBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr double spacing = 28;
    static constexpr double labelGap = 12;
    static constexpr std::chrono::milliseconds fade { 150 };

    // `selected`: the caller's stored selection (see effectiveSelection); the underline's slide and the labels' fade
    // are timed on the clock and the scheduler, which outlive the bar.
    QVUnderlineTabBar(QList<QVUnderlineTab> tabs, const QString& selected, Clock& clock, Scheduler& scheduler,
        QWidget* parent = nullptr);

    // The bound value when a tab has that id, else the first tab's id (nothing is written back).
    [[nodiscard]] static QString effectiveSelection(const QList<QVUnderlineTab>& tabs, const QString& bound);

    // The tab rectangles, left to right (label and padding: the hit area).
    [[nodiscard]] QList<QRectF> tabRects() const;
    void tapTab(int index);
    // The caller's stored selection changed: the bar animates to it.
    void showSelection(const QString& selected);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

Q_SIGNALS:
    // The user picked a tab (the selected one too): the caller stores it and shows it back.
    void tabChosen(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Tab {
        QStringList lines; // the title, wrapped when the row is too narrow for it on one line
        QRectF rect;
        double titleWidth;
    };
    [[nodiscard]] QList<Tab> layoutTabs(double width) const;
    [[nodiscard]] double emphasis(int index) const; // 0: plain, 1: selected, in between while fading
    void placeKeys();

    QList<QVUnderlineTab> m_tabs;
    QString m_shown; // the effective selection drawn
    QString m_previous; // the one fading out
    FrameTicker m_ticker;
    double m_progress = 1;
    QList<KitItemKey*> m_keys;
};
