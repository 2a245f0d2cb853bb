/*
 * Judges a sign-up's e-mail and password and names the first problem found. The password is tested
 * first, so when both are bad the answer is "weak_password".
 */
#include "AccountRules.h"

#include <QTextBoundaryFinder>

#include <algorithm>

int AccountRules::passwordLength(const QString& password)
{
    // Each step moves to the end of one grapheme, and -1 ends the walk: "e" followed by a
    // combining accent counts as one, an empty password as 0.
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
    const bool unseen = std::any_of(email.begin(), email.end(), [](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph;
    });
    if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.')) || unseen
        || email.toUtf8().size() > longestEmail)
        return QStringLiteral("invalid_email");
    return std::nullopt;
}
