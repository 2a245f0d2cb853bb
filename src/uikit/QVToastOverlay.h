#pragma once

#include "uikit/FrameTicker.h"

#include <QWidget>

#include <memory>

class QVToastCenter;

// Lies over the whole of its host and draws the centre's toast at the top centre. It never takes a
// click: everything beneath stays usable.
class QVToastOverlay final : public QWidget {
    Q_OBJECT
public:
    QVToastOverlay(QVToastCenter& center, QWidget* host);
    // Draws the settled state at once (the renderer's still frames).
    void setStill(bool still);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVToastCenter& m_center;
    FrameTicker m_ticker;
    bool m_still = false;
};
