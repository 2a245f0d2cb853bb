#pragma once

#include "uikit/PopoverLook.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class OutsideClickWatcher;

// A popover: a floating panel below its anchor, its arrow at the anchor's bottom edge, holding one
// content widget with padding around it. It never takes the focus; a click outside it (in this
// program or another), the program losing the activation or Escape dismisses it. The owner decides
// what a dismissal does (dismissed()); the popover only hides when told.
class KitPopover final : public QWidget {
    Q_OBJECT
public:
    // width: the panel's exact width, content and padding included; none: the content's own width.
    KitPopover(QWidget* anchor, QWidget* content, double padding, std::optional<double> width);
    ~KitPopover() override;

    // The property by which a widget inside the content asks for the list keys the popover is given.
    static constexpr const char* keysProperty = "qvPopoverKeys";

    // Places it under the anchor and shows it.
    void popUp();
    // Sizes and places it for an anchor within a visible area, both in the coordinates it is moved in
    // (the screen's for a floating popover, a parent's when the renderer embeds it).
    void placeFor(const QRectF& anchor, const QRectF& visible);
    // Hides it and stops watching at once; deletes it at the next turn (a dismissal may be running).
    void dismissLater();
    [[nodiscard]] PopoverLook look() const { return m_look; }
    [[nodiscard]] QWidget* content() const { return m_content; }

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    // The keys of the rows inside (the focus stays with the anchor) go to the content.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> m_anchor;
    QWidget* m_content;
    bool m_forwarding = false;
    double m_padding;
    std::optional<double> m_width;
    PopoverLook m_look;
    std::unique_ptr<OutsideClickWatcher> m_watcher;
};
