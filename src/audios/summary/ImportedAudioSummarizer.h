#pragma once

#include "audios/summary/ImportedAudioAIFailure.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct AudioItemWire;

// Writes a title and a summary for an imported voice note, one task per item, and publishes which items
// are being summarised and which failed (and why). A finished summary goes to the store and a toast;
// nothing is kept on disk. Used on the main thread; the model work runs off it.
class ImportedAudioSummarizer final : public QObject {
    Q_OBJECT
public:
    struct Config {
        std::function<bool()> cloudCleanupOn;
        std::function<std::optional<QString>()> token;
        std::function<QString()> dictationLanguage;
        // One blocking request to the language model with the bearer token; called off the main thread.
        std::function<ImportedAudioAIResult<QString>(const QString& prompt, const QString& token)> request;
        // Stores a finished summary on the import (id, text, title).
        std::function<void(const QString& id, const QString& text, const QString& title)> store;
        std::function<void(const QString& text)> toastSuccess;
    };

    explicit ImportedAudioSummarizer(Config config, QObject* parent = nullptr);
    ~ImportedAudioSummarizer() override;
    Q_DISABLE_COPY_MOVE(ImportedAudioSummarizer)

    // The instance the program installed at start-up (none before).
    static std::shared_ptr<ImportedAudioSummarizer> shared();
    static void setShared(std::shared_ptr<ImportedAudioSummarizer> summarizer);

    // Starts a summary of the item's transcript and returns at once; a second call for an item already
    // running is ignored. Refusals (blank transcript, cloud cleanup off, signed out) only record a failure.
    void summarizeImportedAudio(const AudioItemWire& item);

    [[nodiscard]] const QSet<QString>& running() const { return m_running; }
    [[nodiscard]] const QMap<QString, ImportedAudioAIFailure>& failures() const { return m_failures; }
    [[nodiscard]] const Config& config() const { return m_c; }

Q_SIGNALS:
    // running or failures changed.
    void changed();

private:
    void fail(const QString& id, ImportedAudioAIFailure failure);

    Config m_c;
    QSet<QString> m_running;
    QMap<QString, ImportedAudioAIFailure> m_failures;
};
