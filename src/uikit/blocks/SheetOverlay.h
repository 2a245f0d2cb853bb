#pragma once

#include <QPointer>
#include <QWidget>

// Presents a modal card over a page: a dimmed layer over the whole host that swallows clicks, the
// card centred on it. The owner deletes the overlay to dismiss the sheet. The keyboard's focus moves into the sheet,
// Tab stays inside it while it is up, and the focus goes back where it was when the sheet goes.
class SheetOverlay final : public QWidget {
    Q_OBJECT
public:
    SheetOverlay(QWidget* sheet, QWidget* host);
    ~SheetOverlay() override;
    [[nodiscard]] QWidget* sheet() const { return m_sheet; }
    // The control the focus goes back to when the one that opened the sheet was built again meanwhile.
    void setReturnFocus(QWidget* control) { m_returnFocus = control; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void follow();
    [[nodiscard]] QList<QWidget*> focusStops() const;

    QWidget* m_sheet;
    QPointer<QWidget> m_returnFocus;
};
