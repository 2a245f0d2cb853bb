/*
 * Tells a handler whether the machine has a usable network, by one of two roads chosen in start.
 * Where NetworkManager gives a known state, its change signals are passed on; otherwise the
 * interfaces are examined at a fixed interval on a queue of their own. On the first road the first
 * report comes from inside start, on the second from the probe queue.
 */
#include "account/sync/SystemNetworkPathSource.h"

#include "platform/DispatchQueue.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QNetworkInformation>

SystemNetworkPathSource::SystemNetworkPathSource(std::chrono::milliseconds probeInterval)
    : m_interval(probeInterval)
{
}

SystemNetworkPathSource::~SystemNetworkPathSource() = default;

bool SystemNetworkPathSource::anyUsableInterface(const QList<QNetworkInterface>& interfaces)
{
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            // A link-local address is one a machine can give itself without any router, so an
            // interface holding nothing else does not count. One ordinary address on one running
            // interface is enough.
            if (!address.isLoopback() && !address.isLinkLocal() && !address.isNull())
                return true;
        }
    }
    return false;
}

void SystemNetworkPathSource::start(Handler handler)
{
    m_handler = std::move(handler);
    // The backend's object lives on the main thread and reports through its signals there. Only the
    // NetworkManager backend tells of changes: the GLib one, without NetworkManager under it, reports its
    // first state for ever, and coming online would never be noticed.
    if (QCoreApplication::instance() && QNetworkInformation::loadBackendByName(QStringLiteral("networkmanager"))) {
        QNetworkInformation* info = QNetworkInformation::instance();
        // An Unknown state falls through to the probe, just as a missing backend does.
        if (info && info->reachability() != QNetworkInformation::Reachability::Unknown) {
            qv::log(QStringLiteral("connettività: stato di rete da ") + info->backendName());
            Handler report = m_handler;
            QObject::connect(
                info, &QNetworkInformation::reachabilityChanged, info, [report](QNetworkInformation::Reachability r) {
                    report(r == QNetworkInformation::Reachability::Online);
                });
            // The signal tells only of later changes, so the present state is reported once here.
            report(info->reachability() == QNetworkInformation::Reachability::Online);
            return;
        }
    }
    qv::log(QStringLiteral("connettività: nessun servizio di stato della rete, controllo periodico delle interfacce"));
    m_probeQueue = std::make_unique<DispatchQueue>(QStringLiteral("quenvale.connectivity-probe"));
    m_probeQueue->async([this] { probe(); });
}

void SystemNetworkPathSource::probe()
{
    m_handler(anyUsableInterface(QNetworkInterface::allInterfaces()));
    // The next round is set only after the handler has returned, so rounds do not overlap. The
    // handler hears the answer each time, changed or not.
    m_probeQueue->asyncAfter(m_interval, [this] { probe(); });
}
