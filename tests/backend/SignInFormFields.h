#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

// The sign-in pages' forms as a browser fills them in: the hidden fields as served, plus what the user types.
using FormFields = QList<QPair<QString, QString>>;

inline QString htmlUnescaped(QString text)
{
    for (const auto& [entity, character] :
        { std::pair { "&quot;", "\"" }, { "&lt;", "<" }, { "&gt;", ">" }, { "&#39;", "'" }, { "&amp;", "&" } })
        text.replace(QLatin1String(entity), QLatin1String(character));
    return text;
}

// Every hidden field of a page, in order.
inline FormFields hiddenFields(const QByteArray& page)
{
    static const QRegularExpression hidden(
        QStringLiteral("<input type=\"hidden\" name=\"([^\"]+)\" value=\"([^\"]*)\">"));
    FormFields fields;
    for (const QRegularExpressionMatch& match : hidden.globalMatch(QString::fromUtf8(page)))
        fields.append({ match.captured(1), htmlUnescaped(match.captured(2)) });
    return fields;
}

// The value of a field, empty when there is none.
inline QString fieldValue(const FormFields& fields, const QString& name)
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return {};
}

// A form-encoded body of the fields.
inline QByteArray formOf(const FormFields& fields)
{
    QUrlQuery form;
    for (const auto& [name, value] : fields)
        form.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return form.query(QUrl::FullyEncoded).toUtf8();
}

inline const QByteArray kFormType = "Content-Type: application/x-www-form-urlencoded\r\n";
