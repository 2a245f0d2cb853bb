#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// The insights window: made on first show (940 × 720, at least 820 × 560, "Insights Quenvale") and
// kept; closing it only hides it.
class AnalyticsWindowController final {
public:
    AnalyticsWindowController() = default;
    ~AnalyticsWindowController();
    Q_DISABLE_COPY_MOVE(AnalyticsWindowController)

    void show();
    void hide();
    [[nodiscard]] QWidget* window() const { return m_window; }

    static inline const QString windowTitle = QStringLiteral("Insights Quenvale");

private:
    QPointer<QWidget> m_window;
};
