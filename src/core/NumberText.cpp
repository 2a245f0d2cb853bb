#include "core/NumberText.h"

#include "core/L10nState.h"

#include <QStringList>

namespace NumberText {

QString groupSeparator(const QString& language)
{
    if (language == QLatin1String("fr"))
        return QString(QChar(0x202F));
    if (language == QLatin1String("ru"))
        return QString(QChar(0x00A0));
    static const QStringList fullStop { QStringLiteral("it"), QStringLiteral("de"), QStringLiteral("es"),
        QStringLiteral("pt") };
    return fullStop.contains(language) ? QStringLiteral(".") : QStringLiteral(",");
}

QChar decimalSeparator(const QString& language)
{
    return groupSeparator(language) == QLatin1String(",") ? QLatin1Char('.') : QLatin1Char(',');
}

QString oneDecimal(double x)
{
    // Qt's printf always writes a point, whatever the process's C locale; the language's mark replaces it.
    QString text = QString::asprintf("%.1f", x);
    return text.replace(QLatin1Char('.'), decimalSeparator(L10nState::shared().lang()));
}

} // namespace NumberText
