#pragma once

#include "uikit/KitPopover.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class NotchedScreen;
class Scheduler;
class UserDefaults;
class QVDictationToggle;
class WhatsNewButton;
class WhatsNewPanel;

// The strip across the top of the content card: at its trailing end the dictation pill and the
// what's-new button, whose dot shows unseen notes. The dot is decided once, when the bar is made,
// and goes only when the panel reports the notes seen. The notes about the notch count only where the screens
// have one.
class MainTopBar final : public QWidget {
    Q_OBJECT
public:
    // defaults: where the notes' newest version seen is read and stored; scheduler: what the pill's switch moves on.
    // Both outlive the bar.
    MainTopBar(UserDefaults& defaults, Scheduler& scheduler, std::shared_ptr<const NotchedScreen> screens,
        std::function<void(bool)> setGlobalDictationEnabled, QWidget* parent = nullptr);
    ~MainTopBar() override;

    void openWhatsNew();
    void markNewsSeen();
    [[nodiscard]] bool showWhatsNew() const { return m_popover != nullptr; }
    [[nodiscard]] bool unseenNews() const;
    [[nodiscard]] QVDictationToggle* dictationToggle() const { return m_toggle; }
    [[nodiscard]] WhatsNewButton* whatsNewButton() const { return m_news; }
    [[nodiscard]] WhatsNewPanel* whatsNewPanel() const;

private:
    void closeWhatsNew();

    UserDefaults& m_defaults;
    std::shared_ptr<const NotchedScreen> m_screens;
    QVDictationToggle* m_toggle;
    WhatsNewButton* m_news;
    QPointer<KitPopover> m_popover;
};
