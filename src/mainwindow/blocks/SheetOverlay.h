#pragma once

#include <QWidget>

// Presents a modal card over a page: a dimmed layer over the whole host that swallows clicks, the
// card centred on it. The owner deletes the overlay to dismiss the sheet.
class SheetOverlay final : public QWidget {
    Q_OBJECT
public:
    SheetOverlay(QWidget* sheet, QWidget* host);
    [[nodiscard]] QWidget* sheet() const { return m_sheet; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void follow();
    QWidget* m_sheet;
};
