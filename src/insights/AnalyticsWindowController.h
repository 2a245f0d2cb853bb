#pragma once

#include "history/InsightsLoader.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class Scheduler;
class UserDefaults;

// The insights window: made on first show (940 × 720, at least 820 × 560, "Insights Quenvale") and
// kept; closing it only hides it.
class AnalyticsWindowController final {
public:
    // sources: the program's history and counters, which the window shows; the screen hears the account switch on
    // defaults and moves its cards on scheduler, both of which outlive the controller.
    AnalyticsWindowController(InsightsLoader::Sources sources, UserDefaults& defaults, Scheduler& scheduler)
        : m_sources(std::move(sources))
        , m_defaults(defaults)
        , m_scheduler(scheduler)
    {
    }
    ~AnalyticsWindowController();
    Q_DISABLE_COPY_MOVE(AnalyticsWindowController)

    void show();
    void hide();
    [[nodiscard]] QWidget* window() const { return m_window; }
    [[nodiscard]] const InsightsLoader::Sources& sources() const { return m_sources; }

    static inline const QString windowTitle = QStringLiteral("Insights Quenvale");

private:
    InsightsLoader::Sources m_sources;
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    QPointer<QWidget> m_window;
};
