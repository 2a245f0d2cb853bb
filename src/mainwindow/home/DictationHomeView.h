#pragma once

#include "core/SettingsKeys.h"
#include "history/InsightsData.h"
#include "history/LifetimeStats.h"
#include "history/TranscriptionRecord.h"
#include "mainwindow/home/HistoryRowMenu.h"
#include "mainwindow/home/DictationHomeServices.h"
#include "mainwindow/home/HistoryRowView.h"
#include "mainwindow/home/HomeRowActions.h"
#include "mainwindow/home/HomeRowNotice.h"
#include "mainwindow/home/HistorySearch.h"
#include "mainwindow/home/HomeMotion.h"
#include "mainwindow/home/HomeStatistics.h"
#include "uikit/LazyRowSource.h"
#include "uikit/QVActionMenuItem.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

class HomeRevealBox;
class HomeTransition;
class QGraphicsOpacityEffect;
class HomeFeedbackCard;
class KitText;
class KitTextField;
class LazyRowList;
class LinkButton;
class MainPromoBanner;
class MainSectionScroll;
class QLineEdit;
class QVBoxLayout;
class SheetOverlay;
class StatisticsColumn;
class QVButton;

// What the screenshot mode presets on one row of a demo page.
struct HomeShotPreset {
    enum class State { none, noticeLearned, noticeForgotten, editing };
    int row = 0;
    State state = State::none;
};

// The home page of the main window: the greeting (with the prompt for a first name), the feedback
// card or the team dictionary banner, the history with its search, inline correction and row
// actions, and the statistics column. It reloads when it comes on screen and on every change of the
// history, the statistics or the account. With demo records it shows them and changes nothing stored.
class DictationHomeView final : public QWidget, public HistoryRowMenu, private LazyRowSource {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds noticeLifetime { 3500 };
    static inline const QString feedbackGivenKey = SettingsKeys::feedbackGiven.name();

    explicit DictationHomeView(DictationHomeServices services,
        std::optional<std::vector<TranscriptionRecord>> demoRecords = std::nullopt, QWidget* parent = nullptr);
    ~DictationHomeView() override;

    // What the page was given, with its own stand-ins for what was missing.
    [[nodiscard]] const DictationHomeServices& services() const { return m_s; }
    // The page's state, newest record first.
    [[nodiscard]] const std::vector<TranscriptionRecord>& records() const { return m_records; }
    // The figures of the statistics column; counted off the main thread, so the first ones arrive after the
    // page's first paint (figuresReady tells; figuresShown is emitted each time new ones are shown).
    [[nodiscard]] const InsightsData& data() const { return m_figures.data; }
    [[nodiscard]] bool figuresReady() const { return m_figuresReady; }
    [[nodiscard]] std::vector<TranscriptionRecord> visibleRecords() const;
    [[nodiscard]] bool demoMode() const { return m_demoRecords.has_value(); }
    [[nodiscard]] bool feedbackCardShown() const;
    [[nodiscard]] bool bannerShown() const;
    [[nodiscard]] bool feedbackDone() const { return m_feedbackDone; }
    [[nodiscard]] bool askingName() const { return m_askingName; }
    [[nodiscard]] QString nameDraft() const { return m_nameDraft; }
    [[nodiscard]] QString welcomeText() const;
    [[nodiscard]] bool namePromptShown() const;
    [[nodiscard]] bool searching() const { return m_searching; }
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] std::optional<QString> hoveredRow() const { return m_hoveredRow; }
    [[nodiscard]] std::optional<QString> editingRow() const { return m_editingRow; }
    [[nodiscard]] QString editDraft() const { return m_editDraft; }
    [[nodiscard]] std::optional<HomeRowNotice> rowNotice() const { return m_rowNotice; }
    [[nodiscard]] const std::set<QString>& retrying() const { return m_retrying; }
    [[nodiscard]] std::optional<TranscriptionRecord> renaming() const { return m_renaming; }
    [[nodiscard]] std::optional<TranscriptionRecord> reporting() const { return m_reporting; }
    // The rows built now (those on screen and half a screen around), in the list's order.
    [[nodiscard]] QList<HistoryRowView*> rowViews() const;
    [[nodiscard]] QWidget* renameSheet() const;
    [[nodiscard]] QLineEdit* searchField() const { return m_searchField; }
    [[nodiscard]] HomeFeedbackCard* feedbackCard() const { return m_feedbackCard; }
    [[nodiscard]] MainPromoBanner* banner() const { return m_banner; }
    [[nodiscard]] StatisticsColumn* statisticsColumn() const { return m_statistics; }

    // Motion: the search's opening (0 closed, 1 open), the boxes of the feedback card and the banner
    // (none once gone), and whether anything on the page still moves.
    [[nodiscard]] const HomeTransition& searchMotion() const { return *m_searchMotion; }
    [[nodiscard]] HomeRevealBox* feedbackCardBox() const;
    [[nodiscard]] HomeRevealBox* bannerBox() const;
    [[nodiscard]] bool isAnimating() const;
    // Ends every running animation at its target (still frames, and readers of row positions).
    void settleMotion();

    // Loading.
    void reload();
    void applyShotPreset(const HomeShotPreset& preset);

    // Header.
    void setAskingName(bool asking);
    void setNameDraft(const QString& draft);
    void commitName();
    void hideBanner();
    void openDictionarySection();

    // Search.
    void setSearching(bool searching);
    void setQuery(const QString& query);
    void closeSearch();

    // Rows.
    void rowHoverChanged(bool inside, const TranscriptionRecord& record);
    void setHoveringRowAction(bool hovering);
    void copyTranscript(const TranscriptionRecord& record);
    void openCorrectionEditor(const TranscriptionRecord& record);
    void setEditDraft(const QString& draft);
    void cancelCorrection();
    void saveCorrection(const TranscriptionRecord& record);
    void showRowNotice(const QString& id, HomeRowNotice::Kind kind);

    // Row actions.
    void togglePlayback(const TranscriptionRecord& record);
    void startReport(const TranscriptionRecord& record);
    [[nodiscard]] QList<QVActionMenuItem> moreMenuItems(
        const TranscriptionRecord& record, const HomeRowActions::Conditions& conditions) override;
    void undoAIEdit(const TranscriptionRecord& record);
    void redoAIEdit(const TranscriptionRecord& record);
    // Stores the record changed by an undo or redo and copies its text; says so, or that it failed.
    void storeAndCopy(const std::optional<TranscriptionRecord>& copy, const QString& doneText);
    void retryTranscript(const TranscriptionRecord& record);
    void startRename(const TranscriptionRecord& record);
    void cancelRename();
    void commitRename(const TranscriptionRecord& record, const QString& title);
    void exportAudio(const TranscriptionRecord& record);
    void writeExportedAudio(const QString& destination, const QString& archivedAudio);
    void deleteRecord(const TranscriptionRecord& record);

Q_SIGNALS:
    // An export finished (ok or not), after its toast: tests wait for it.
    void exportFinished(bool ok);
    void retryFinished(const QString& id);
    void figuresShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildPage();
    QWidget* buildHeader();
    QWidget* buildHistorySection();
    void refreshHeader();
    void refreshTopBlocks(std::optional<HomeMotion::Curve> curve = std::nullopt);
    void applySearchLook();
    void refreshHistory();
    void refreshRows();
    [[nodiscard]] int rowCount() const override { return int(m_shown.size()); }
    [[nodiscard]] HistoryRowView* buildRow(int index) override;
    [[nodiscard]] HistoryRowView::Model rowModel(int index) const;
    [[nodiscard]] int rowHeight(int index, int width) const override;
    void refreshRowsAlong(HomeMotion::Curve noticeCurve);
    void refreshStatistics();
    void countFigures(
        std::vector<TranscriptionRecord> records, std::optional<LifetimeStats> local, QString remoteCacheFile);
    void finishRetry(const QString& id, const std::variant<TranscriptionRecord, QString>& outcome);
    void renameRecord(const TranscriptionRecord& record, const QString& title);
    void presentRename();
    void toast(const QString& text, bool success);
    bool writeClipboard(const QString& text); // false (with its toast) when the clipboard refused
    [[nodiscard]] QDateTime now() const;

    DictationHomeServices m_s;
    std::optional<std::vector<TranscriptionRecord>> m_demoRecords;

    // View state.
    std::vector<TranscriptionRecord> m_records;
    mutable std::optional<std::vector<HistorySearch::Entry>> m_searchIndex;
    HomeStatistics::Figures m_figures;
    bool m_figuresReady = false;
    // The counting the page waits for; an older one that finishes later is dropped.
    std::shared_ptr<std::atomic<bool>> m_figuresWanted;
    bool m_showBanner = true;
    bool m_feedbackDone = false;
    QString m_nameDraft;
    bool m_askingName = false;
    std::optional<QString> m_hoveredRow;
    bool m_hoveringRowAction = false;
    std::optional<TranscriptionRecord> m_reporting;
    std::optional<TranscriptionRecord> m_renaming;
    std::set<QString> m_retrying;
    std::optional<QString> m_editingRow;
    QString m_editDraft;
    std::optional<HomeRowNotice> m_rowNotice;
    bool m_searching = false;
    QString m_query;

    // Widgets.
    MainSectionScroll* m_scroll = nullptr;
    QVBoxLayout* m_mainColumn = nullptr;
    KitText* m_welcome = nullptr;
    QWidget* m_namePrompt = nullptr;
    LinkButton* m_nameLink = nullptr;
    QWidget* m_nameEditor = nullptr;
    KitTextField* m_nameField = nullptr;
    QVButton* m_nameSave = nullptr;
    HomeFeedbackCard* m_feedbackCard = nullptr;
    MainPromoBanner* m_banner = nullptr;
    // The latest box of each block, also while it leaves.
    QPointer<HomeRevealBox> m_cardBox;
    QPointer<HomeRevealBox> m_bannerBox;
    KitText* m_todayLabel = nullptr;
    KitText* m_searchLabel = nullptr;
    QWidget* m_searchPill = nullptr;
    QLineEdit* m_searchField = nullptr;
    QWidget* m_closeSearch = nullptr;
    QGraphicsOpacityEffect* m_fieldFade = nullptr;
    QGraphicsOpacityEffect* m_closeFade = nullptr;
    std::unique_ptr<HomeTransition> m_searchMotion;
    // The notice change of the refresh under way animates along this curve; none: at once.
    std::optional<HomeMotion::Curve> m_noticeCurve;
    // Likewise for the play and stop symbols (only a toggle from the row springs them).
    std::optional<HomeMotion::Curve> m_playCurve;
    QWidget* m_emptyState = nullptr;
    QWidget* m_list = nullptr;
    // Only the rows on screen are built, each for the record at its position in m_shown.
    LazyRowList* m_rows = nullptr;
    std::vector<TranscriptionRecord> m_shown;
    struct RestingLook {
        QString id;
        QString title;
        HomeRowActions::FirstSlot slot;
        bool operator==(const RestingLook&) const = default;
    };
    std::vector<RestingLook> m_shownLooks;
    KitText* m_noMatch = nullptr;
    QWidget* m_noMatchBlock = nullptr;
    StatisticsColumn* m_statistics = nullptr;
    SheetOverlay* m_renameOverlay = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
