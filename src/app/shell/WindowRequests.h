#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QWidget;

// What the program's windows ask of the program as a whole, as signals: the start hands it to the windows it builds,
// and the delegate, built after them, hears it. So the windows never hold the delegate.
class WindowRequests final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowRequests)
public:
    WindowRequests() = default;

Q_SIGNALS:
    // The global dictation switch turned in a window (the main window's, the settings').
    void globalDictationSwitched(bool on);
    void onboardingReplayRequested();
    void enginesRestartRequested();
    // The dictation shortcut was changed; heard once the editor that changed it has stopped recording.
    void hotKeyChanged();
    // A window wants the program's menu in its menu button; its keys work while that window is active.
    void windowMenuWanted(QMenu* menu, QWidget* window);
    // The sign-in, opened by the program so that the browser's return link is accepted.
    void signInWanted();
    void feedbackWanted();
    // The bar's hint card brought out with a word (the settings' developer section).
    void hintCardWanted(const QString& word);
    // The models the onboarding downloaded in the background are on disk: the speech server starts over them.
    void speechModelsDownloaded();
    void audiosSyncIntroDue();
};
