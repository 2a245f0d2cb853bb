#pragma once

#include <QString>
#include <QUrl>

// What the share picker hands over: a web address as a link, anything else as plain text.
struct ShareItem {
    bool isLink = false;
    QUrl url;
    QString text;

    [[nodiscard]] static ShareItem from(const QString& text);
    // The mail draft: "mailto:?subject=&body=" with the text or link as the body.
    [[nodiscard]] QUrl mailDraft() const;
};
