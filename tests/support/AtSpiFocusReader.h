#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a screen reader hears of the object that has the keyboard's focus in one program, read on the accessibility
// bus as an assistive technology reads it. The test process finds the bus through its DBUS_SESSION_BUS_ADDRESS.
struct HeardFocus {
    QString role; // AT-SPI's role name: "push button", "check box", "page tab"…
    QString name;
    QString description;
    QStringList states; // AT-SPI's state names: "focused", "checked", "selected"…
    QString path; // the object's path on the bus: one object, one path
    [[nodiscard]] bool has(const char* state) const { return states.contains(QString::fromLatin1(state)); }
};

// The deepest object of the program with that process id that says it is focused; none when none does (or the
// program does not answer in time).
std::optional<HeardFocus> heardFocus(qint64 pid);

// The program's windows as the bus shows them (role, name, states), for a failure's message.
QString heardWindows(qint64 pid);
