#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

class QScrollArea;

// Presents a modal card over a page: a dimmed layer over the whole host that swallows clicks, the
// card centred on it. The owner deletes the overlay to dismiss the sheet. The keyboard's focus moves into the sheet,
// Tab stays inside it while it is up, and the focus goes back where it was when the sheet goes.
// The card is never larger than the host (less a margin): where its content needs more room it scrolls.
class SheetOverlay final : public QWidget {
    Q_OBJECT
public:
    // Room kept between the card and the host's edges.
    static constexpr int margin = 12;

    SheetOverlay(QWidget* sheet, QWidget* host);
    ~SheetOverlay() override;
    [[nodiscard]] QWidget* sheet() const { return m_sheet; }
    // The scroll area the card sits in.
    [[nodiscard]] QScrollArea* frame() const { return m_frame; }
    // The control the focus goes back to when the one that opened the sheet was built again meanwhile.
    void setReturnFocus(QWidget* control) { m_returnFocus = control; }

    // Where a card that wants `wanted` goes over a host of `host`: centred, inside the host less the margin.
    [[nodiscard]] static QRect placed(QSize wanted, const QRect& host);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void follow();
    [[nodiscard]] QSize wantedSize(int room) const;
    [[nodiscard]] QList<QWidget*> focusStops() const;

    QWidget* m_sheet;
    QScrollArea* m_frame;
    QPointer<QWidget> m_returnFocus;
};
