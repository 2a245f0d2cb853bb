#pragma once

#include "history/TranscriptionRecord.h"
#include "mainwindow/home/HomeRowActions.h"
#include "uikit/QVActionMenuItem.h"

#include <QList>

// The items of a history row's "more" menu, asked as the menu opens: the page that owns the row knows what each
// does. The page is the one implementation (a row is never made without its page). Main thread only.
class HistoryRowMenu {
public:
    virtual ~HistoryRowMenu() = default;
    [[nodiscard]] virtual QList<QVActionMenuItem> moreMenuItems(
        const TranscriptionRecord& record, const HomeRowActions::Conditions& conditions) = 0;
};
