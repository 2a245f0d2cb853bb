#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The shape of a letter for a dictated e-mail: salutation line, short paragraphs, closing and signature.
class EmailLayout final {
public:
    EmailLayout() = delete;

    static QString layout(const QString& text);
    // UTF-16 offset in text where the closing formula begins, or none.
    static std::optional<qsizetype> closingStart(const QString& text);
    static QStringList splitSentences(const QString& line);
};

inline QString layoutEmail(const QString& text)
{
    return EmailLayout::layout(text);
}
inline std::optional<qsizetype> emailClosingStart(const QString& text)
{
    return EmailLayout::closingStart(text);
}
