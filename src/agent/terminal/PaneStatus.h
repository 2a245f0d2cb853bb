#pragma once

#include <QString>

#include <optional>

// The answer of the pane status query: "#{pane_in_mode} #{synchronize-panes} #{pane_pid} #{pane_tty}".
struct PaneStatus {
    bool inMode = false;
    bool synchronized = false;
    qint32 panePID = 0;
    QString tty;
    bool operator==(const PaneStatus&) const = default;

    static std::optional<PaneStatus> parse(const QString& output);
};
