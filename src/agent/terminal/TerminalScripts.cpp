/*
 * Builds AppleScript sources as text and runs none of them. The two searching scripts walk an
 * application's windows and tabs, and for iTerm the sessions too, comparing each with an
 * identifier that goes through embed() first. They select what matches and return "ok" or "no", so
 * the caller learns the outcome from the script's result. The remaining script only reads,
 * returning the front tab's tty.
 */
#include "agent/terminal/TerminalScripts.h"

#include <QStringList>

namespace {
// Each list entry below is one script line; the indentation is for reading only, while the line
// breaks put in by join() separate the statements.
QString indented(int spaces, const QString& text)
{
    return QString(spaces, u' ') + text;
}
} // namespace

namespace TerminalScripts {

QString embed(const QString& id)
{
    QString text = id;
    // The order matters: a"b becomes a\"b. With the quotes done first, the backslash added there
    // would itself be doubled, and a\\"b would end the script string early.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'"', QStringLiteral("\\\""));
    return text;
}

QString terminalTabScript(const QString& tty)
{
    // activate comes before the search, so Terminal moves to the front even when the answer is
    // "no". The try inside the loop skips a tab whose tty can't be read instead of ending the
    // script. The loops don't stop at a match: the window is remembered and raised after them, so
    // with two matches the later one wins.
    const QStringList lines {
        indented(0, QStringLiteral("set qvFound to false")),
        indented(0, QStringLiteral("set qvTarget to missing value")),
        indented(0, QStringLiteral("tell application \"Terminal\"")),
        indented(4, QStringLiteral("activate")),
        indented(4, QStringLiteral("delay 0.1")),
        indented(4, QStringLiteral("repeat with w in windows")),
        indented(8, QStringLiteral("repeat with t in tabs of w")),
        indented(12, QStringLiteral("try")),
        indented(16, QStringLiteral("if tty of t is \"") + embed(tty) + QStringLiteral("\" then")),
        indented(20, QStringLiteral("set selected of t to true")),
        indented(20, QStringLiteral("set qvTarget to w")),
        indented(20, QStringLiteral("set qvFound to true")),
        indented(16, QStringLiteral("end if")),
        indented(12, QStringLiteral("end try")),
        indented(8, QStringLiteral("end repeat")),
        indented(4, QStringLiteral("end repeat")),
        indented(4, QStringLiteral("if qvTarget is not missing value then")),
        indented(8, QStringLiteral("set frontmost of qvTarget to true")),
        indented(8, QStringLiteral("delay 0.2")),
        indented(4, QStringLiteral("end if")),
        indented(0, QStringLiteral("end tell")),
        indented(0, QStringLiteral("if qvFound then")),
        indented(4, QStringLiteral("return \"ok\"")),
        indented(0, QStringLiteral("else")),
        indented(4, QStringLiteral("return \"no\"")),
        indented(0, QStringLiteral("end if")),
    };
    return lines.join(u'\n');
}

QString itermSessionScript(const QString& sessionID)
{
    // One level deeper than the Terminal script, since an iTerm tab can hold several split
    // sessions. Window, tab and session are each selected, so that the session found is the one
    // that gets the keys. The closing delay is spent only after a match.
    const QStringList lines {
        indented(0, QStringLiteral("set qvFound to false")),
        indented(0, QStringLiteral("tell application \"iTerm\"")),
        indented(4, QStringLiteral("activate")),
        indented(4, QStringLiteral("delay 0.1")),
        indented(4, QStringLiteral("repeat with w in windows")),
        indented(8, QStringLiteral("repeat with t in tabs of w")),
        indented(12, QStringLiteral("repeat with s in sessions of t")),
        indented(16, QStringLiteral("try")),
        indented(20, QStringLiteral("if id of s is \"") + embed(sessionID) + QStringLiteral("\" then")),
        indented(24, QStringLiteral("select w")),
        indented(24, QStringLiteral("select t")),
        indented(24, QStringLiteral("select s")),
        indented(24, QStringLiteral("set qvFound to true")),
        indented(20, QStringLiteral("end if")),
        indented(16, QStringLiteral("end try")),
        indented(12, QStringLiteral("end repeat")),
        indented(8, QStringLiteral("end repeat")),
        indented(4, QStringLiteral("end repeat")),
        indented(4, QStringLiteral("if qvFound then delay 0.15")),
        indented(0, QStringLiteral("end tell")),
        indented(0, QStringLiteral("if qvFound then")),
        indented(4, QStringLiteral("return \"ok\"")),
        indented(0, QStringLiteral("else")),
        indented(4, QStringLiteral("return \"no\"")),
        indented(0, QStringLiteral("end if")),
    };
    return lines.join(u'\n');
}

QString frontTabScript()
{
    // With no window open the tty can't be read; the error branch turns that into an empty result,
    // so the script still ends normally.
    const QStringList lines {
        indented(0, QStringLiteral("tell application \"Terminal\"")),
        indented(4, QStringLiteral("try")),
        indented(8, QStringLiteral("return tty of selected tab of front window")),
        indented(4, QStringLiteral("on error")),
        indented(8, QStringLiteral("return \"\"")),
        indented(4, QStringLiteral("end try")),
        indented(0, QStringLiteral("end tell")),
    };
    return lines.join(u'\n');
}

} // namespace TerminalScripts
