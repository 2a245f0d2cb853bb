#pragma once

#include <QPointer>
#include <QWidget>

#include "uikit/KitText.h"
#include "uikit/QVButton.h"
#include "uikit/QVPanelToggle.h"

class QVPanelGroup;
class SettingsHost;

// What leaves the computer and what stays: privacy mode and session review, context awareness, local
// storage, the local history and its audio, audios sync, the voice imprint.
class DataPrivacyPage final : public QWidget {
    Q_OBJECT
public:
    explicit DataPrivacyPage(SettingsHost& host, QWidget* parent = nullptr);

    void setPrivacyMode(const QString& option);
    void setSessionSync(bool on);
    void sendPendingNow();
    void clearLocalHistory();
    void setAudioSync(bool on);
    void confirmWipeSyncedAudios();
    void exportVoiceImprint();
    void refreshSessionSync();

    [[nodiscard]] bool sessionSync() const { return m_sessionSync; }
    [[nodiscard]] QString sendStatus() const;
    [[nodiscard]] QString historyStatus() const;
    [[nodiscard]] QString exportStatus() const;
    [[nodiscard]] QVPanelToggle* reviewRow() const { return m_reviewRow; }
    [[nodiscard]] QVButton* clearButton() const { return m_clearButton; }
    [[nodiscard]] QVButton* wipeButton() const { return m_wipeButton; }

Q_SIGNALS:
    // A background operation's result reached the page (tests wait for it).
    void settled();

private:
    SettingsHost& m_host;
    void rebuild();
    QVPanelGroup* sharingGroup();
    QVPanelGroup* yourDataGroup();
    void updateState();
    [[nodiscard]] bool shareWords() const;

    bool m_sessionSync = false;
    bool m_syncing = false;
    bool m_syncDone = false;
    QString m_syncFailure;
    bool m_clearing = false;
    QString m_clearFailure;
    bool m_wiping = false;
    QString m_exportStatus;
    bool m_exportOk = false;

    QWidget* m_page = nullptr;
    QPointer<QVPanelToggle> m_reviewRow;
    QPointer<QVButton> m_sendButton;
    QPointer<QWidget> m_sendBusy;
    QPointer<KitText> m_sendLine;
    QPointer<QVButton> m_clearButton;
    QPointer<KitText> m_clearLine;
    QPointer<QVButton> m_wipeButton;
    QPointer<QWidget> m_wipeBusy;
    QPointer<KitText> m_exportLine;
};
