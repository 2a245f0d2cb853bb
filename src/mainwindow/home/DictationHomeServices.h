#pragma once

#include "core/SlotInventory.h"

#include <QString>
#include <QTimeZone>

#include <memory>

class AudioTools;
class AuthSession;
class Clipboard;
class Clock;
class HomeAudioPlaying;
class HomeDictationAudio;
class HomeFeedbackSending;
class HomeProblemReporting;
class HomeReadings;
class HomeSavePanel;
class MainSectionRouting;
class QVToastCenter;
class Scheduler;
class TranscriptionHistoryStore;
class UserDefaults;

// Everything the home page reads and changes outside itself. The shell fills it; tests give their
// own. A role left empty is given its Null by the page, and the action that needs it says so.
struct DictationHomeServices {
    TranscriptionHistoryStore* history = nullptr;
    // This device's and the account's counters, and what learning from a correction needs.
    std::shared_ptr<HomeReadings> readings;
    AuthSession* session = nullptr;
    QVToastCenter* toasts = nullptr;
    std::shared_ptr<Clipboard> clipboard;

    // The audio archive: a record's archived file, its deletion, its transcription again.
    std::shared_ptr<HomeDictationAudio> audio;
    std::shared_ptr<AudioTools> audioTools; // the exports' conversions
    std::shared_ptr<HomeSavePanel> savePanel;

    std::shared_ptr<HomeAudioPlaying> player;
    std::shared_ptr<HomeProblemReporting> reporter;
    std::shared_ptr<HomeFeedbackSending> feedback;

    // Learned corrections' file (empty: the account's).
    QString learnedCorrectionsFile;

    // The window's navigation: the team banner opens the dictionary section.
    std::shared_ptr<MainSectionRouting> sections;

    Clock* clock = nullptr;
    // Times the notices and the rows' motion on the page's thread; the page needs one.
    Scheduler* scheduler = nullptr;
    // The settings the page reads and stores (the feedback card's, the learning's switches); the page needs one.
    UserDefaults* defaults = nullptr;
    QTimeZone zone = QTimeZone::systemTimeZone();

    // Every slot, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;

    // The given account session, toasts, clipboard, scheduler and settings, the system clock, the given player, and the
    // real problem report and feedback request. The history, the readings, the archive, the audio tools, the save panel
    // and the window's sections are the shell's to add.
    [[nodiscard]] static DictationHomeServices shared(std::shared_ptr<HomeAudioPlaying> player, AuthSession* session,
        std::shared_ptr<Clipboard> clipboard, Scheduler& scheduler, UserDefaults& defaults);
};
