#pragma once

#include <QWidget>

#include <memory>

class CompositorBindings;
class KitText;
class QTimer;
class QVPanelRow;

// On a compositor that runs commands on its own keys (sway): the lines that make holding the dictation shortcut
// start a dictation and letting it go stop it, a button that copies them, and whether the compositor's loaded
// configuration holds such bindings. Built only where the compositor's bindings are available.
class CompositorBindingsBlock final : public QWidget {
    Q_OBJECT
public:
    // The bindings of the compositor the session runs.
    explicit CompositorBindingsBlock(std::shared_ptr<CompositorBindings> bindings, QWidget* parent = nullptr);

    // The two lines for this shortcut (the compositor's names, "Mod1+space") and this program's command.
    [[nodiscard]] static QString lines(const QString& keys, const QString& command);
    // Whether a configuration binds a press to "--dictation start" and a release to "--dictation stop".
    [[nodiscard]] static bool bound(const QString& config);
    // How the compositor's bindings run this program: its name where the PATH finds this very program, else
    // its full path.
    [[nodiscard]] static QString programCommand();
    // The current dictation shortcut in the compositor's names.
    [[nodiscard]] static QString shortcutKeys(const CompositorBindings& bindings);

    [[nodiscard]] QString shownLines() const;
    [[nodiscard]] QString shownState() const;
    [[nodiscard]] bool seen() const { return m_seen; }
    // Reads the compositor's configuration again (done on a timer while the block shows).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::shared_ptr<CompositorBindings> m_bindings;
    QVPanelRow* m_row = nullptr;
    KitText* m_lines = nullptr;
    KitText* m_state = nullptr;
    QTimer* m_poll = nullptr;
    bool m_seen = false;
};
