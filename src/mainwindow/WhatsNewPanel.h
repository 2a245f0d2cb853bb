#pragma once

#include <QScrollArea>

#include <functional>
#include <memory>

class NotchedScreen;
class UserDefaults;

// The release notes, newest first, one card each under the heading. Each time it is shown it stores
// the newest version as seen and then calls onSeen. It has no close control: its host dismisses it.
// A change of UI language rebuilds it. The notes about the notch show only where the screens have one (an empty
// screens role: its Null, none).
class WhatsNewPanel final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int panelWidth = 380;
    static constexpr int panelHeight = 480;

    // never: a rendering of the panel, which must not mark the notes seen.
    enum class Marking { onShow, never };

    WhatsNewPanel(std::shared_ptr<const NotchedScreen> screens, std::function<void()> onSeen,
        Marking marking = Marking::onShow, QWidget* parent = nullptr);
    // The panel's appear action.
    void markSeen();
    [[nodiscard]] int cardCount() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    std::shared_ptr<const NotchedScreen> m_screens;
    std::function<void()> m_onSeen;
    Marking m_marking;
};
