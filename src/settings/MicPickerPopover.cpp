/*
 * Lists the input devices as radio rows and makes the clicked one the default. The devices and the
 * current default are read once in the constructor; after that m_selected follows the user's own
 * choices. A click runs through the row's callback to selectDevice, which asks the device list
 * first and rebuilds the rows only if it agreed.
 */
#include "settings/MicPickerPopover.h"

#include "core/Localization.h"
#include "settings/SettingsDesktop.h"
#include "settings/SettingsNotices.h"
#include "settings/SettingsWidgets.h"
#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QPainter>
#include <QVBoxLayout>

using namespace SettingsWidgets;

namespace {

// One device: a radio mark and the name; a click picks it.
class DeviceRow final : public QWidget {
public:
    DeviceRow(const QString& name, bool chosen, std::function<void()> pick)
        : m_name(name)
        , m_chosen(chosen)
        , m_pick(std::move(pick))
    {
        setFixedHeight(24);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        KitPaint::symbol(p, m_chosen ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"),
            QPointF(9, height() / 2.0), 14, m_chosen ? theme.accent() : theme.textAt(0.22));
        p.setFont(KitPaint::systemFont(13));
        p.setPen(theme.text());
        p.drawText(QRectF(24, 0, width() - 24, height()), Qt::AlignVCenter | Qt::AlignLeft, m_name);
    }
    // The row changes nothing itself: the callback leads to a rebuild, where a new row gets the
    // new mark.
    void mouseReleaseEvent(QMouseEvent*) override { m_pick(); }

private:
    QString m_name;
    bool m_chosen;
    std::function<void()> m_pick;
};

} // namespace

MicPickerPopover::MicPickerPopover(std::shared_ptr<AudioDeviceList> devices, std::shared_ptr<SettingsDesktop> desktop,
    std::shared_ptr<SettingsNotices> notices, std::function<void(const QString&)> named, QWidget* parent)
    : QWidget(parent)
    , m_desktop(std::move(desktop))
    , m_notices(std::move(notices))
    , m_named(std::move(named))
    , m_list(std::move(devices))
{
    QStringList absent;
    // A missing role is replaced by a null object, so the code below can call all three without
    // testing them. The names of the replaced ones are gathered for a single log line.
    if (!m_list) {
        m_list = AudioDeviceList::makeNull();
        absent.append(QStringLiteral("devices"));
    }
    fillEmptyRole<NullSettingsDesktop>(m_desktop, "desktop", absent);
    fillEmptyRole<NullSettingsNotices>(m_notices, "notices", absent);
    if (!absent.isEmpty())
        qv::log(QStringLiteral("microfoni: senza ") + absent.join(QStringLiteral(", ")));
    m_devices = m_list->inputDevices();
    m_selected = m_list->defaultInputUid();
    auto* layout = column(this, 6);
    auto* heading = text(
        translate(QStringLiteral("Dispositivo di ingresso"), QStringLiteral("Input device")), 13, QFont::DemiBold);
    layout->addWidget(heading);
    layout->addSpacing(4);
    auto* rows = new QWidget;
    m_rows = column(rows, 6);
    layout->addWidget(rows);
    auto* divider = new FilledBox([](const QVTheme& t) { return t.divider(); }, 0);
    divider->setFixedHeight(1);
    layout->addSpacing(4);
    layout->addWidget(divider);
    layout->addSpacing(4);
    layout->addWidget(
        softButton(translate(QStringLiteral("Apri le impostazioni audio…"), QStringLiteral("Open Sound Settings…")),
            [this] {
                if (!m_desktop->openSoundSettings())
                    m_notices->showToast(translate(QStringLiteral("Nessun programma per le impostazioni audio"),
                                             QStringLiteral("No sound settings program found")),
                        QVToastCenter::Kind::off);
            }),
        0, Qt::AlignLeft);
    rebuild();
}

void MicPickerPopover::rebuild()
{
    while (auto* item = m_rows->takeAt(0)) {
        // rebuild() usually runs inside the mouse release of one of these rows. Deleting it at
        // once would destroy the callback still running, so the widget waits for the event loop.
        if (auto* widget = item->widget())
            widget->deleteLater();
        // takeAt hands the layout item over to the caller, and the item does not own its widget,
        // so each is released separately.
        delete item;
    }
    // Each row's callback keeps its own copy of the device, which selectDevice then receives by
    // reference. The copy outlasts the rebuild because the old row is only deleted later.
    for (const auto& device : std::as_const(m_devices))
        m_rows->addWidget(
            new DeviceRow(device.name, m_selected == device.uid, [this, device] { selectDevice(device); }));
}

// If the system refuses the device, the mark stays where it was and m_named is not called. On
// success m_selected must change before rebuild(), which compares it with each uid.
bool MicPickerPopover::selectDevice(const AudioDeviceList::Device& device)
{
    if (!m_list->setDefaultInput(device.uid))
        return false;
    m_selected = device.uid;
    if (m_named)
        m_named(device.name);
    rebuild();
    return true;
}
