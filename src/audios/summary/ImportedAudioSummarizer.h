#pragma once

#include "audios/summary/ImportedAudioAIFailure.h"
#include "core/SlotInventory.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

struct AudioItemWire;
class ImportedAudioSummaryAccess;
class ImportedAudioSummaryModel;

// Writes a title and a summary for an imported voice note, one task per item, and publishes which items
// are being summarised and which failed (and why). A finished summary is told through summaryReady; nothing is kept
// on disk. Used on the main thread; the model work runs off it.
class ImportedAudioSummarizer final : public QObject {
    Q_OBJECT
public:
    // An empty role gets its Null one.
    struct Roles {
        std::shared_ptr<ImportedAudioSummaryAccess> access;
        std::shared_ptr<ImportedAudioSummaryModel> model;

        // Every role, for the production-wiring check.
        [[nodiscard]] SlotInventory slotInventory() const;
    };

    explicit ImportedAudioSummarizer(Roles roles, QObject* parent = nullptr);
    ~ImportedAudioSummarizer() override;
    Q_DISABLE_COPY_MOVE(ImportedAudioSummarizer)

    // What the user is told when a summary is ready, in the interface's language.
    [[nodiscard]] static QString readyNotice();

    // Starts a summary of the item's transcript and returns at once; a second call for an item already
    // running is ignored. Refusals (blank transcript, cloud cleanup off, signed out) only record a failure.
    void summarizeImportedAudio(const AudioItemWire& item);

    [[nodiscard]] const QSet<QString>& running() const { return m_running; }
    [[nodiscard]] const QMap<QString, ImportedAudioAIFailure>& failures() const { return m_failures; }
    [[nodiscard]] const Roles& roles() const { return m_roles; }

Q_SIGNALS:
    // running or failures changed.
    void changed();
    // A summary was written for the item: it goes on the import (text, title), and the user hears of it.
    void summaryReady(const QString& id, const QString& text, const QString& title);

private:
    void fail(const QString& id, ImportedAudioAIFailure failure);

    Roles m_roles;
    QSet<QString> m_running;
    QMap<QString, ImportedAudioAIFailure> m_failures;
};
