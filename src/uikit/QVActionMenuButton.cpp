/*
 * Toggles the shared action menu from an icon button. Opening asks for fresh items and holds the
 * button down; the menu's close callback undoes both the open flag and the held look.
 */
#include "uikit/QVActionMenuButton.h"

#include "uikit/QVActionMenuPanel.h"
#include "uikit/QVIconButton.h"

#include <QPointer>
#include <QVBoxLayout>

QVActionMenuButton::QVActionMenuButton(const QString& help, double size, std::function<QList<QVActionMenuItem>()> items,
    Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_button(new QVIconButton(
          { QStringLiteral("ellipsis"), size, 14, help, 7, std::chrono::milliseconds(500), false }, scheduler))
    , m_items(std::move(items))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_button->setAction([this] { toggle(); });
}

void QVActionMenuButton::setOnHoverChange(std::function<void(bool)> callback)
{
    m_button->setOnHoverChange(std::move(callback));
}

void QVActionMenuButton::toggle()
{
    if (m_open) {
        // The flag is not cleared here: close runs the callback given to present, which does it.
        QVActionMenuPanel::shared().close();
        return;
    }
    // Set before present, which calls back at once when the anchor is not visible; set afterwards,
    // the flag would stay true with no menu open.
    m_open = true;
    m_button->setHeld(true);
    QPointer<QVActionMenuButton> self(this);
    QVActionMenuPanel::shared().present(
        m_items ? m_items() : QList<QVActionMenuItem>(), m_button,
        [self] {
            // The button may be destroyed while its menu is still open.
            if (!self)
                return;
            self->m_open = false;
            self->m_button->setHeld(false);
        },
        m_scheduler);
}
