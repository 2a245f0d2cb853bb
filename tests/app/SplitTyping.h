#pragma once

#include "platform/Clipboard.h"
#include "support/DesktopTestHelpers.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

// A typing stopped part-way: what the terminal got (written to received) and what the clipboard holds make up the
// words, once each. Answers the part typed.
inline QString expectTypedThenRestOnClipboard(const QString& words, Clipboard& clipboard, const QString& received)
{
    std::optional<QString> rest;
    EXPECT_TRUE(waitFor([&] {
        rest = clipboard.text();
        return rest && !rest->isEmpty() && words.endsWith(*rest);
    })) << rest.value_or(QString()).toStdString();
    const QString typed = words.left(words.size() - rest.value_or(QString()).size());
    EXPECT_TRUE(waitFor([&] { return readText(received) == typed; }))
        << readText(received).toStdString() << " | " << typed.toStdString();
    return typed;
}
