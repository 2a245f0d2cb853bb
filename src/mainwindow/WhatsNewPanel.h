#pragma once

#include <QScrollArea>

#include <functional>
#include <memory>

class NotchedScreen;
class UserDefaults;

// The release notes, newest first, one card each under the heading. Each time it is shown it stores
// the newest version as seen in its settings and then calls onSeen; a rendering of the panel marks nothing. It has no
// close control: its host dismisses it. A change of UI language rebuilds it. The notes about the notch show only where
// the screens have one (an empty screens role: its Null, none).
class WhatsNewPanel final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int panelWidth = 380;
    static constexpr int panelHeight = 480;

    // defaults: where the newest version seen is stored; it outlives the panel.
    WhatsNewPanel(UserDefaults& defaults, std::shared_ptr<const NotchedScreen> screens, std::function<void()> onSeen,
        QWidget* parent = nullptr);
    // A rendering of the panel, which never marks the notes seen.
    explicit WhatsNewPanel(std::shared_ptr<const NotchedScreen> screens, QWidget* parent = nullptr);
    // The panel's appear action.
    void markSeen();
    [[nodiscard]] int cardCount() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    UserDefaults* m_defaults = nullptr;
    std::shared_ptr<const NotchedScreen> m_screens;
    std::function<void()> m_onSeen;
};
