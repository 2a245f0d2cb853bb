#pragma once

#include "audios/summary/ImportedAudioAIFailure.h"
#include "audios/sync/AudioItemWire.h"

#include <QWidget>

#include <memory>
#include <optional>

class AudiosSignIn;
class AudiosSyncer;
class ImportedAudioSummarizer;
class KitText;
class QVBoxLayout;
class QVModalCard;

// One imported voice note in a modal card: its title, date and duration, its summary when it has one,
// and its transcript with a switch to the original text. Copy and Close are told to the owner, which puts the text on
// the clipboard and takes the sheet away. It follows the synced copy of the item while it is open.
class ImportedAudioDetailSheet final : public QWidget {
    Q_OBJECT
public:
    ImportedAudioDetailSheet(AudioItemWire opened, std::shared_ptr<AudiosSyncer> syncer, QWidget* parent = nullptr);

    // The summarizer whose running and failed items the sheet shows, and the sign-in its failures may offer (none:
    // the Null one).
    void setSummarizer(std::shared_ptr<ImportedAudioSummarizer> summarizer, std::shared_ptr<AudiosSignIn> signIn);
    void summarize();
    [[nodiscard]] bool isSummarizing() const;
    [[nodiscard]] std::optional<ImportedAudioAIFailure> failure() const;
    [[nodiscard]] bool hasTranscript() const;
    // What the body shows, top to bottom (for tests): "running", "summary", "failure", "prompt", "transcript".
    [[nodiscard]] QStringList shownCards() const;
    [[nodiscard]] const AudioItemWire& current() const { return m_live ? *m_live : m_opened; }
    [[nodiscard]] static QString displayTitle(const AudioItemWire& item);
    // The date and the duration under the title.
    [[nodiscard]] static QString subtitleOf(const AudioItemWire& item);
    [[nodiscard]] static bool hasDistinctOriginal(const AudioItemWire& item);
    // The text shown and copied: the original while it is shown and present, else the transcript.
    [[nodiscard]] QString shownText() const;
    void toggleOriginal();
    void copyText();
    void refreshLive();
    [[nodiscard]] QVModalCard* card() const { return m_card; }

Q_SIGNALS:
    // Copy was pressed: the text shown.
    void copyRequested(const QString& text);
    // Close was pressed.
    void closeRequested();

private:
    void render();

    AudioItemWire m_opened;
    std::optional<AudioItemWire> m_live;
    std::shared_ptr<AudiosSyncer> m_syncer;
    std::shared_ptr<ImportedAudioSummarizer> m_summarizer;
    std::shared_ptr<AudiosSignIn> m_signIn;
    bool m_showOriginal = false;
    QWidget* m_body;
    QVBoxLayout* m_column;
    QVModalCard* m_card;
};
