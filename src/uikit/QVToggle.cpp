#include "uikit/QVToggle.h"

#include "uikit/KitControl.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVM3Switch.h"

#include <QHBoxLayout>

#include <algorithm>

QVToggle::QVToggle(const QString& label, bool isOn, const QVToggleStyle& style, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_label(new KitText(label, KitPaint::systemFont(13), [](const QVTheme& t) { return t.text(); }))
    , m_switch(new QVM3Switch(isOn, style.switchOptions(), scheduler))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    // The switch widget keeps clear room for its halo around the track; that room counts towards the
    // spacer's minimum.
    const int spacer = std::max(0, int(QVToggleStyle::minimumSpacer) - SwitchLook::haloRoom);
    row->addSpacerItem(new QSpacerItem(spacer, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    connect(m_switch, &QVM3Switch::toggled, this, &QVToggle::toggled);
    // The switch is named by the words beside it.
    KitAccessibility::nameFromLabel(m_switch, label);
}

bool QVToggle::isOn() const
{
    return m_switch->isOn();
}

void QVToggle::setOn(bool on)
{
    m_switch->setOn(on);
}
