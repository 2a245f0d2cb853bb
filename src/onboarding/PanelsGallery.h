#pragma once

#include "agent/hud/QVHintKind.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class NotchedScreen;
class Scheduler;
class UserDefaults;
class QVBoxLayout;

// A developer window that shows the floating hint cards and the what's-new panel one at a time, at
// their size on screen, on a neutral backdrop, light or dark. The notes about the notch follow the screens given.
class QVPanelsPreview final : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString id;
        QString title;
        QSizeF size;
        // The hint card staged; none stages the what's-new panel.
        std::optional<QVHintKind> hint;
    };

    // The agent card's look the user picked is read in defaults, which outlives the gallery, as does the scheduler
    // its switch moves on.
    QVPanelsPreview(QString selection, bool dark, const UserDefaults& defaults, Scheduler& scheduler,
        std::shared_ptr<const NotchedScreen> screens, QWidget* parent = nullptr);

    // Built anew on every call, in the current UI language.
    [[nodiscard]] static QList<Entry> entries(const UserDefaults& defaults);
    // The entry named by the selection; the first one when none is.
    [[nodiscard]] static Entry selectedEntry(const UserDefaults& defaults, const QString& selection);
    // A new panel for the entry, without a parent.
    [[nodiscard]] static QWidget* makePanel(
        const UserDefaults& defaults, const Entry& entry, std::shared_ptr<const NotchedScreen> screens);
    // "380×480": whole points, fractions cut off.
    [[nodiscard]] static QString sizeLine(QSizeF size);
    // The stage's backdrop.
    [[nodiscard]] static QColor backdrop(bool dark);

    void select(const QString& id);
    void setDark(bool dark);
    [[nodiscard]] const QString& selection() const { return m_selection; }
    [[nodiscard]] bool dark() const { return m_dark; }
    // The panel on the stage and its identity (id and "-d" or "-l").
    [[nodiscard]] QWidget* stagedPanel() const { return m_panel; }
    [[nodiscard]] QString stagedIdentity() const { return m_identity; }

    // Opens the gallery as a window (the developer switch).
    static QWidget* openWindow(
        const UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<const NotchedScreen> screens);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildSidebar();
    void rebuildStage();
    void placePanel();

    QString m_selection;
    bool m_dark;
    const UserDefaults& m_defaults;
    std::shared_ptr<const NotchedScreen> m_screens;
    QWidget* m_sidebar = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_panel = nullptr;
    QString m_identity;
};
