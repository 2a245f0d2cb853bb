#pragma once

#include "core/SlotInventory.h"
#include "history/InsightsData.h"
#include "history/InsightsLoader.h"
#include "history/TranscriptionRecord.h"
#include "insights/AppNames.h"
#include "insights/HighlightsPresenter.h"
#include "insights/InsightsCardView.h"
#include "insights/InsightsMotion.h"

#include <QList>
#include <QMap>
#include <QTimeZone>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class FrameTicker;
class InsightsHeader;
class InsightsTabBar;
class QScrollArea;
class QVBoxLayout;
class Scheduler;
class UserDefaults;
struct HighlightsData;

// The insights screen: the header with the highlights button, the two tabs ("usage", "voice") and
// the cards of the selected tab. It shows the statistics of the records given to it, of the
// statistics given to it, or else of the account's history merged with the lifetime counters of
// this and the other devices; it reloads on account and statistics changes.
class InsightsView final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        InsightsLoader::Sources sources;
        Clock* clock = nullptr;
        // None: the cards are drawn in place and never move (logged).
        Scheduler* scheduler = nullptr;
        // The store whose account switch reloads the screen; none: it does not follow a switch (logged).
        UserDefaults* defaults = nullptr;
        QTimeZone zone = QTimeZone::systemTimeZone();
        Qt::DayOfWeek firstWeekday = Qt::Monday;
        // Empty: its Null (logged), the well-known names only.
        std::shared_ptr<const AppNames> appNames;
        // Empty: its Null (logged), no icons.
        std::shared_ptr<const AppIconSource> appIcons;
        // Empty: its Null (logged), no sheet.
        std::shared_ptr<HighlightsPresenter> highlights;
        // Cards drawn in place at once and never moved (the screenshot mode).
        bool screenshotMode = false;

        // The given sources, store and scheduler, the system clock, the user's and the desktop's names
        // (DesktopAppNames), the desktop's icons, the sheet in a window-modal dialog (DialogHighlightsPresenter); the
        // screenshot mode when QUENVALE_UI_SHOTS is present.
        [[nodiscard]] static Services program(
            InsightsLoader::Sources sources, UserDefaults& defaults, Scheduler& scheduler);
        [[nodiscard]] SlotInventory slotInventory() const;
    };

    InsightsView(std::optional<std::vector<TranscriptionRecord>> injectedRecords, bool embedded, Services services,
        QWidget* parent = nullptr);
    ~InsightsView() override;

    // A screen over statistics computed elsewhere (a user's statistics in the administrator's
    // dashboard): it never reads the history or the counters.
    [[nodiscard]] static InsightsView* withData(
        InsightsData data, bool embedded, Services services, QWidget* parent = nullptr);

    // Recomputes the statistics (off the main thread when they come from the stores); then runs
    // after the new figures are shown.
    void reload(bool replay, std::function<void()> then = {});
    void replayEntrance();
    // What the header's button does: refresh, then present the highlights sheet.
    void openHighlights();

    [[nodiscard]] const InsightsData& data() const { return m_data; }
    [[nodiscard]] QString tab() const { return m_tab; }
    void selectTab(const QString& id);
    [[nodiscard]] bool animate() const { return m_animate; }
    [[nodiscard]] int token() const { return m_token; }
    [[nodiscard]] bool isHighlightsOpen() const { return m_highlightsOpen; }
    [[nodiscard]] bool isEmbedded() const { return m_embedded; }
    [[nodiscard]] bool isVoiceLocked() const;
    [[nodiscard]] InsightsHeader* header() const { return m_header; }
    [[nodiscard]] InsightsTabBar* tabBar() const { return m_tabBar; }
    // The cards of the tab shown, in entrance order (the unlock banner first when it shows).
    [[nodiscard]] const QList<InsightsCardView*>& cards() const { return m_cards; }
    [[nodiscard]] InsightsMotion motion() const;

Q_SIGNALS:
    void reloaded();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyDirection();
    void setData(InsightsData data);
    void setAnimate(bool animate);
    // carryFigures: the big figures move from the values the old cards showed.
    void rebuildContent(bool carryFigures = false);
    void pushMotion();
    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] QString nameOf(const QString& bundleID) const;
    [[nodiscard]] InsightsCardView* card(CardContent content, int position, bool bare = false);

    Services m_s;
    std::optional<std::vector<TranscriptionRecord>> m_injectedRecords;
    std::optional<InsightsData> m_fixedData;
    bool m_embedded;
    InsightsData m_data;
    QString m_tab = QStringLiteral("usage");
    bool m_animate;
    std::chrono::milliseconds m_animateSince { 0 };
    std::optional<std::chrono::milliseconds> m_figuresChangedAt;
    int m_token = 0;
    bool m_highlightsOpen = false;
    quint64 m_loadGeneration = 0;
    bool m_shownOnce = false;

    QScrollArea* m_scroll;
    QVBoxLayout* m_stack;
    InsightsHeader* m_header;
    InsightsTabBar* m_tabBar;
    QWidget* m_content = nullptr;
    QList<InsightsCardView*> m_cards;
    std::unique_ptr<FrameTicker> m_ticker;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
