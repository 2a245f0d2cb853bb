#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// What a screen reader hears of the object that has the keyboard's focus in one program, read on the accessibility
// bus as an assistive technology reads it. The test process finds the bus through its DBUS_SESSION_BUS_ADDRESS.
struct HeardFocus {
    QString role; // AT-SPI's role name: "push button", "check box", "page tab"…
    QString name;
    QString description;
    QStringList states; // AT-SPI's state names: "focused", "checked", "selected"…
    QString path; // the object's path on the bus: one object, one path
    QRect rect; // where it lies on the screen, by its own word
    QRect shown; // the part of the screen its window and every area it scrolls in show (their rectangles met)
    [[nodiscard]] bool has(const char* state) const { return states.contains(QString::fromLatin1(state)); }
};

// The deepest object of the program with that process id that says it is focused; none when none does (or the
// program does not answer in time).
std::optional<HeardFocus> heardFocus(qint64 pid);

// The words of every label the program's showing windows hold, as a screen reader reads the screen: in order,
// depth first.
QStringList heardLabels(qint64 pid);

// The controls of the program's showing window of that name (the objects that take the focus: buttons, fields,
// links, not the areas that hold them), as a screen reader finds them.
QList<HeardFocus> heardControls(qint64 pid, const QString& windowName);

// The program's windows as the bus shows them (role, name, states), for a failure's message.
QString heardWindows(qint64 pid);

// The focus as a screen reader hears it move in one program from the moment this listens: each object that said it
// gained the focus, in order. Orca follows these events, not the state it could read; a view whose highlight moves
// while the keyboard stays elsewhere (a popover's rows) is heard only through them.
class HeardFocusEvents {
public:
    explicit HeardFocusEvents(qint64 pid);
    ~HeardFocusEvents();
    HeardFocusEvents(const HeardFocusEvents&) = delete;
    HeardFocusEvents& operator=(const HeardFocusEvents&) = delete;

    [[nodiscard]] bool isListening() const;
    // The first event heard from now on (or already heard and not yet taken) whose object meets the condition;
    // none when none came in time. Events before it are taken too.
    std::optional<HeardFocus> next(const std::function<bool(const HeardFocus&)>& condition,
        std::chrono::milliseconds within = std::chrono::seconds(20));
    // Everything heard and not taken, for a failure's message.
    [[nodiscard]] QString transcript() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};
