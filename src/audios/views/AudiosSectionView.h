#pragma once

#include "audios/sync/AudioItemWire.h"
#include "audios/views/AudioRow.h"
#include "audios/views/AudiosSectionRules.h"
#include "audios/views/AudiosSectionServices.h"
#include "uikit/LazyRowSource.h"
#include "uikit/blocks/AudioRenameSheet.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class LazyRowList;
class MainSectionScroll;
class QVBoxLayout;
class QVUnderlineTabBar;
class SheetOverlay;

// The main window's audios section: this computer's dictations with audio and the imported voice
// notes, under two tabs, with their row actions, the rename sheet and the imported audio's detail sheet.
class AudiosSectionView final : public QWidget, private LazyRowSource {
    Q_OBJECT
public:
    enum class PrepareError { notFound, download, unplayable, temporarilyUnavailable };

    explicit AudiosSectionView(AudiosSectionServices services, QWidget* parent = nullptr);

    void reload();
    [[nodiscard]] const std::vector<TranscriptionRecord>& records() const { return m_records; }
    [[nodiscard]] const std::vector<AudioItemWire>& imports() const { return m_imports; }
    [[nodiscard]] QString shownTab() const;
    void selectTab(const QString& id);
    // The rows list: only the rows on screen have widgets.
    [[nodiscard]] LazyRowList* rows() const { return m_rows; }
    [[nodiscard]] QWidget* sheet() const;

    // The rows' actions.
    void playDictation(const TranscriptionRecord& record);
    void exportDictationAudio(const TranscriptionRecord& record);
    void removeDictationAudio(const TranscriptionRecord& record);
    void beginRename(const AudioRenameTarget& target);
    void commitRename(const AudioRenameTarget& target, const QString& text);
    void playImport(const AudioItemWire& item);
    void saveImportAudio(const AudioItemWire& item);
    void deleteImport(const AudioItemWire& item);
    void copyImportText(const AudioItemWire& item);
    void openDetail(const AudioItemWire& item);
    // Starts the item's summary and opens its detail sheet, where the summary arrives.
    void summarizeImport(const AudioItemWire& item);
    [[nodiscard]] const std::shared_ptr<ImportedAudioSummarizer>& summarizer() const { return m_s.summarizer; }
    void turnOnSync();

    [[nodiscard]] const std::optional<QString>& loadingID() const { return m_loadingID; }
    [[nodiscard]] const QSet<QString>& unplayable() const { return m_unplayable; }
    [[nodiscard]] const QSet<QString>& unavailable() const { return m_unavailable; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    // Saves a change the section makes to a record; the caller reloads.
    void updateOwnRecord(const TranscriptionRecord& record);
    [[nodiscard]] int rowCount() const override;
    [[nodiscard]] int rowHeight(int index, int width) const override;
    [[nodiscard]] QWidget* buildRow(int index) override;
    [[nodiscard]] QWidget* dictationRow(const TranscriptionRecord& record);
    [[nodiscard]] QWidget* importRow(const AudioItemWire& item);
    [[nodiscard]] QWidget* emptyCard(const QString& symbol, const QString& message);
    [[nodiscard]] bool syncEnabled() const;
    [[nodiscard]] std::optional<QString> playingID() const;
    void present(QWidget* sheet);
    void dismissSheet();
    // Where the focus is among a row's stops, and the same stop of the row of that id once the rows were built
    // again (the sheet gives the focus back to it: the control that opened it is gone).
    [[nodiscard]] qsizetype focusedRowStop() const;
    void returnFocusTo(const QString& id, qsizetype stop);
    void toast(const QString& it, const QString& en, bool success);
    void preparedImport(const AudioItemWire& item, const std::variant<QString, PrepareError>& result);
    // What its controls are timed by: the frame scheduler it was handed, else one that runs nothing.
    [[nodiscard]] Scheduler& frameScheduler();
    // Whether the section has where to run blocking work and where to bring its result back.
    [[nodiscard]] bool runsOffMain() const;
    // Runs work on the background scheduler and what it returns on the main thread, unless this view is gone by then.
    void offMain(std::function<std::function<void()>()> work);

    AudiosSectionServices m_s;
    MainSectionScroll* m_scroll;
    QVUnderlineTabBar* m_tabs;
    LazyRowList* m_rows;
    AudiosSectionRules::Content::Kind m_rowsKind = AudiosSectionRules::Content::Kind::emptyCard;
    QWidget* m_empty;
    QVBoxLayout* m_emptyLayout;
    std::vector<TranscriptionRecord> m_records;
    std::vector<AudioItemWire> m_imports;
    // The rows' titles, and the rows' heights at the width last measured.
    std::vector<QString> m_recordTitles;
    std::vector<QString> m_importTitles;
    mutable AudioRow::Heights m_heights;
    std::optional<QString> m_loadingID;
    QSet<QString> m_unplayable;
    QSet<QString> m_unavailable;
    QPointer<SheetOverlay> m_overlay;
    bool m_ownChange = false; // the section is changing a record itself and reloads on its own
};
