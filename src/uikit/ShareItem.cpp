#include "uikit/ShareItem.h"

ShareItem ShareItem::from(const QString& text)
{
    ShareItem item;
    item.text = text;
    const QUrl url(text, QUrl::StrictMode);
    // Only an absolute address with a scheme and a host (or a mailto/file path) is a link.
    if (url.isValid() && !url.scheme().isEmpty() && (!url.host().isEmpty() || url.scheme() == QStringLiteral("mailto"))
        && !text.contains(QLatin1Char(' '))) {
        item.isLink = true;
        item.url = url;
    }
    return item;
}

QUrl ShareItem::mailDraft() const
{
    const QByteArray body = QUrl::toPercentEncoding(isLink ? url.toString() : text);
    return QUrl::fromEncoded(QByteArrayLiteral("mailto:?body=") + body);
}
