#include "AccountRules.h"

#include <QTextBoundaryFinder>

int AccountRules::passwordLength(const QString& password)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, password);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

std::optional<QString> AccountRules::signUpProblem(const QString& email, const QString& password)
{
    if (passwordLength(password) < minimumPasswordLength)
        return QStringLiteral("weak_password");
    if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.')))
        return QStringLiteral("invalid_email");
    return std::nullopt;
}
