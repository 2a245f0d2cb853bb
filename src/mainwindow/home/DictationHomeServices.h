#pragma once

#include "core/SlotInventory.h"
#include "history/LifetimeStats.h"
#include "history/TranscriptionRecord.h"
#include "textproc/LearnedCorrections.h"

#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class AudioTools;
class AuthSession;
class Clipboard;
class Clock;
class HomeAudioPlaying;
class HomeFeedbackSending;
class HomeProblemReporting;
class MainSectionRouting;
class QVToastCenter;
class QWidget;
class Scheduler;
class TranscriptionHistoryStore;

// Everything the home page reads and changes outside itself. The shell fills it; tests give their
// own. An empty function means the service is missing here, and the action that needs it says so.
struct DictationHomeServices {
    using SavePanel = std::function<void(QWidget* parent, const QString& suggestedName, const QString& title,
        std::function<void(const QString& chosenPath)> chosen)>;
    // A stored dictation transcribed again (blocking, called off the main thread): the new record, or
    // the error's text for the user.
    using Reprocess = std::function<std::variant<TranscriptionRecord, QString>(const TranscriptionRecord&)>;

    TranscriptionHistoryStore* history = nullptr;
    std::function<LifetimeStats()> localStats; // this device's counters, brought up to date
    std::function<QString()> remoteCacheFile; // lifetime-remote.json of the account
    AuthSession* session = nullptr;
    QVToastCenter* toasts = nullptr;
    std::shared_ptr<Clipboard> clipboard;

    // The audio archive: a record's archived file when it exists, and its deletion.
    std::function<std::optional<QString>(const TranscriptionRecord&)> audioURL;
    std::function<void(const TranscriptionRecord&)> deleteAudio;
    std::shared_ptr<AudioTools> audioTools; // the exports' conversions
    SavePanel runSavePanel;
    Reprocess reprocess;

    std::shared_ptr<HomeAudioPlaying> player;
    std::shared_ptr<HomeProblemReporting> reporter;
    std::shared_ptr<HomeFeedbackSending> feedback;

    // Learned corrections: the file (empty: the account's) and what learning needs.
    QString learnedCorrectionsFile;
    std::function<LearnedCorrections::LearnContext()> learnContext;

    // The window's navigation: the team banner opens the dictionary section.
    std::shared_ptr<MainSectionRouting> sections;

    Clock* clock = nullptr;
    Scheduler* scheduler = nullptr;
    QTimeZone zone = QTimeZone::systemTimeZone();

    // Every slot, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

    // The account's remote counters, the given account session, toasts and clipboard, the system clock, Qt's
    // file dialog, the given player, and the real problem report and feedback request. The history and this
    // device's counters, the archive, the audio tools, the re-transcription and the window's sections are the
    // shell's to add.
    [[nodiscard]] static DictationHomeServices shared(std::shared_ptr<HomeAudioPlaying> player, AuthSession* session);
};

// Qt's save dialog (the desktop's own through the portal where one exists), window-modal, never
// blocking the caller: chosen runs only when the user confirms a path.
void runQtSavePanel(QWidget* parent, const QString& suggestedName, const QString& title,
    std::function<void(const QString& chosenPath)> chosen);
