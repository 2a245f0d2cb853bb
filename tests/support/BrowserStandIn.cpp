/*
 * Registers the object as the process-wide handler of http and https links, so
 * QDesktopServices::openUrl() ends in open() instead of launching a browser.
 */
#include "support/BrowserStandIn.h"

#include <QDesktopServices>

BrowserStandIn::BrowserStandIn()
{
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

BrowserStandIn::~BrowserStandIn()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void BrowserStandIn::open(const QUrl& url)
{
    opened.append(url);
}
