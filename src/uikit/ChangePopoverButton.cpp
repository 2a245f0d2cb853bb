#include "uikit/ChangePopoverButton.h"

#include "uikit/KitPopover.h"
#include "uikit/QVButton.h"

#include <QVBoxLayout>

ChangePopoverButton::ChangePopoverButton(const QString& label, std::function<QWidget*()> content, QWidget* parent)
    : QWidget(parent)
    , m_button(new QVButton(label, { ButtonLook::Style::soft }))
    , m_content(std::move(content))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_button->setAction([this] { setOpen(!isOpen()); });
}

ChangePopoverButton::~ChangePopoverButton()
{
    delete m_popover.data(); // a floating window of its own, not a child
}

void ChangePopoverButton::setOpen(bool open)
{
    if (open == isOpen())
        return;
    if (!open) {
        // A dismissal can come from inside the popover's own watcher: it goes at the next turn.
        m_popover->dismissLater();
        m_popover = nullptr;
        return;
    }
    auto* popover = new KitPopover(m_button, m_content ? m_content() : new QWidget, contentPadding, popoverWidth);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    connect(popover, &KitPopover::dismissed, this, [this, popover] {
        if (m_popover == popover)
            setOpen(false);
    });
    m_popover = popover;
    popover->popUp();
}
