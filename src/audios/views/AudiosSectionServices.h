#pragma once

#include "core/SlotInventory.h"
#include "history/TranscriptionRecord.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

class AudioTools;
class AudiosSignIn;
class AudiosSyncer;
class Clipboard;
class HomeAudioPlaying;
class HomeSavePanel;
class ImportedAudioSummarizer;
class QVToastCenter;
class QWidget;
class RecordAudioFiles;
class Scheduler;
class TranscriptionHistoryStore;
class UserDefaults;

// What the audios section reads and changes outside itself; the shell fills it, tests give their own. An empty
// role gets its Null one.
struct AudiosSectionServices {
    TranscriptionHistoryStore* history = nullptr;
    std::shared_ptr<AudiosSyncer> syncer; // none: this build has no audios sync, the imports stay empty
    QVToastCenter* toasts = nullptr;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<RecordAudioFiles> audioFiles;
    std::shared_ptr<AudioTools> audioTools;
    std::shared_ptr<HomeSavePanel> savePanel;
    std::shared_ptr<HomeAudioPlaying> player;
    std::shared_ptr<AudiosSignIn> signIn;
    std::shared_ptr<ImportedAudioSummarizer> summarizer; // none: summaries are offered disabled
    UserDefaults* defaults = nullptr;
    // Where the downloads and the exports run (they block) and where their results come back; tests may run both
    // at once. Without both, imported audio is neither played nor saved.
    std::shared_ptr<Scheduler> background;
    Scheduler* mainThread = nullptr;
    // What the section's controls (icon buttons, tabs, menus) time their motion by, on the main thread; not the
    // results' scheduler, which tests run at once. None: the controls keep still, and the section says so.
    Scheduler* frames = nullptr;
    QTimeZone zone = QTimeZone::systemTimeZone();

    // Every slot, for the production-wiring check.
    [[nodiscard]] SlotInventory slotInventory() const;
};
