#pragma once

#include <QWidget>

class UserDefaults;

// The main window's frame. A left double click in the strip along its top edge maximises or restores
// it (the zoom of a title bar; the window manager's own title bar keeps its own behaviour). Closing
// only hides it. Its frame is kept in the given defaults (which outlive it) under QuenvaleMainWindow and restored
// when the window is made again, when the saved frame still lies on a screen.
class QVTitlebarZoomWindow final : public QWidget {
    Q_OBJECT
public:
    QVTitlebarZoomWindow(UserDefaults& defaults, QWidget* content);
    ~QVTitlebarZoomWindow() override;

    void zoom();
    // Restores the saved frame; false (and nothing changed) when there is none usable.
    bool restoreFrame();
    void saveFrame() const;
    // "x y width height" of a frame, and back (none when malformed or smaller than the minimum).
    [[nodiscard]] static QString frameText(const QRect& frame);
    [[nodiscard]] static std::optional<QRect> parseFrame(const QString& text, QSize minimum);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    UserDefaults& m_defaults;
};
