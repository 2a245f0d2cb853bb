/*
 * Builds a settings block that offers the key binding lines to paste into the compositor's
 * configuration and reports whether they are in force. The constructor lays out a copy button, the
 * lines and a state line, then calls refresh(), which rebuilds the lines from the current shortcut
 * and searches the loaded configuration for a start and a stop binding. Showing the block
 * refreshes it and starts a timer that repeats the check; hiding it stops the timer. The text on
 * screen is the single source for what the button copies.
 */
#include "settings/CompositorBindingsBlock.h"

#include "core/Localization.h"
#include "dictation/HotKeyManager.h"
#include "platform/CompositorBindings.h"
#include "platform/KeyTable.h"
#include "settings/SettingsWidgets.h"
#include "uikit/KitPaint.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelRow.h"
#include "uikit/QVPanelSep.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using namespace std::chrono_literals;

QString title(const QString& compositor)
{
    return translate(QStringLiteral("Tieni premuto per parlare su %1").arg(compositor),
        QStringLiteral("Hold to talk on %1").arg(compositor));
}

QString caption(const QString& path)
{
    return translate(QStringLiteral("Aggiungi queste righe a %1, poi esegui swaymsg reload.").arg(path),
        QStringLiteral("Add these lines to %1, then run swaymsg reload.").arg(path));
}

QString stateText(bool seen, const QString& compositor)
{
    return seen ? translate(QStringLiteral("Viste: %1 ha queste scorciatoie.").arg(compositor),
                      QStringLiteral("Seen: %1 has these bindings.").arg(compositor))
                : translate(QStringLiteral("Non ancora viste nella configurazione di %1.").arg(compositor),
                      QStringLiteral("Not seen yet in the %1 configuration.").arg(compositor));
}

// A word sway's exec hands to the shell as it is; anything else in single quotes.
QString shellWord(const QString& word)
{
    // The pattern needs at least one character, so an empty word is quoted too and still reaches
    // the shell as an argument. A path such as /opt/My App/run fails on its space and comes back
    // in quotes.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:=@%-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    // Single quotes have no escape inside them in a shell, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
} // namespace

CompositorBindingsBlock::CompositorBindingsBlock(std::shared_ptr<CompositorBindings> bindings, QWidget* parent)
    : QWidget(parent)
    , m_bindings(std::move(bindings))
{
    auto* layout = SettingsWidgets::column(this, 0);
    auto* group = new QVPanelGroup;
    m_row = new QVPanelRow({ title(m_bindings->compositorName()), caption(m_bindings->configPath()), {}, false },
        SettingsWidgets::softButton(translate(QStringLiteral("Copia"), QStringLiteral("Copy")),
            [this] { QGuiApplication::clipboard()->setText(shownLines()); }));
    group->addRow(m_row);
    // The lines as the user pastes them: in a fixed-width face, wrapped only where the window is too narrow.
    auto* linesBox = new QWidget;
    auto* linesLayout = SettingsWidgets::column(linesBox, 8);
    linesLayout->setContentsMargins(16, 4, 16, 12);
    m_lines = new KitText(lines(shortcutKeys(*m_bindings), programCommand()), KitPaint::monospacedFont(11, QFont::Normal),
        [](const QVTheme& t) { return t.text(); }, true);
    linesLayout->addWidget(m_lines);
    m_state = SettingsWidgets::quietText(stateText(false, m_bindings->compositorName()), 12, true);
    linesLayout->addWidget(m_state);
    group->addRow(linesBox);
    layout->addWidget(group);

    // The timer is created idle; showEvent() starts it and hideEvent() stops it, so the
    // configuration is not read every two seconds for a block out of sight.
    m_poll = new QTimer(this);
    // The user edits the file and reloads the compositor with the settings open: the state follows.
    m_poll->setInterval(2s);
    connect(m_poll, &QTimer::timeout, this, &CompositorBindingsBlock::refresh);
    refresh();
}

QString CompositorBindingsBlock::lines(const QString& keys, const QString& command)
{
    // Holding a key makes it repeat, and --no-repeat keeps that from running the start command
    // again and again. Both arguments go into one arg() call, which fills the markers in a single
    // pass: a percent sign in the command, which shellWord() lets through, is not taken for
    // another marker.
    return QStringLiteral("bindsym --no-repeat %1 exec %2 --dictation start\n"
                          "bindsym --release %1 exec %2 --dictation stop")
        .arg(keys, command);
}

// Press and release may be found on different lines and in either order. The keys and the
// program's path are not compared, so bindings the user moved to another key are recognised as
// well.
bool CompositorBindingsBlock::bound(const QString& config)
{
    // A binding line, or a line of a "bindsym [flags] {" block, which takes the block's flags.
    bool start = false, stop = false;
    QString blockFlags;
    bool inBlock = false;
    for (const QString& raw : config.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        QString binding;
        if (inBlock) {
            if (line == QStringLiteral("}")) {
                inBlock = false;
                continue;
            }
            // A line inside a block has no flags of its own, so the opening line is put before it.
            // After "bindsym --release {", the line "Mod1+space exec app --dictation stop" is read
            // as a release binding; without the prefix it would count as a press.
            binding = blockFlags + QLatin1Char(' ') + line;
        } else if (line.startsWith(QStringLiteral("bindsym ")) || line.startsWith(QStringLiteral("bindcode "))) {
            if (line.endsWith(QLatin1Char('{'))) {
                inBlock = true;
                blockFlags = line.chopped(1);
                continue;
            }
            binding = line;
        } else {
            continue;
        }
        const bool release = binding.contains(QStringLiteral("--release"));
        start = start || (!release && binding.contains(QStringLiteral("--dictation start")));
        stop = stop || (release && binding.contains(QStringLiteral("--dictation stop")));
    }
    return start && stop;
}

QString CompositorBindingsBlock::programCommand()
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString name = QFileInfo(self).fileName();
    const QString found = QStandardPaths::findExecutable(name);
    // Both sides are canonical paths, so a link on the PATH that leads to this executable counts
    // as the same program. If another program of that name comes first on the PATH, the full path
    // is used and the binding cannot start the wrong one.
    if (!found.isEmpty() && QFileInfo(found).canonicalFilePath() == self)
        return shellWord(name);
    return shellWord(self);
}

QString CompositorBindingsBlock::shortcutKeys(const CompositorBindings& bindings)
{
    const HotKeyManager::CurrentHotKey hotKey = HotKeyManager::currentHotKey();
    const auto keysym = KeyTable::keysymForMacKeyCode(hotKey.keyCode);
    const QString key = keysym ? bindings.keyName(*keysym) : QString();
    if (key.isEmpty())
        return QStringLiteral("Mod1+space"); // the program's own default, Alt+Space
    const quint32 x11 = KeyTable::x11ModifiersForCarbon(hotKey.modifiers);
    QString keys;
    // sway's modifier names, in the order its own configuration writes them.
    const std::pair<quint32, const char*> modifiers[] = { { KeyTable::x11Super, "Mod4" },
        { KeyTable::x11Control, "Control" }, { KeyTable::x11Alt, "Mod1" }, { KeyTable::x11Shift, "Shift" } };
    // The modifiers come out in table order whatever order the user pressed them in. Shift and
    // Control with the key name "space" give "Control+Shift+space".
    for (const auto& [mask, name] : modifiers)
        if (x11 & mask)
            keys += QLatin1String(name) + QLatin1Char('+');
    return keys + key;
}

QString CompositorBindingsBlock::shownLines() const
{
    return m_lines->text();
}

QString CompositorBindingsBlock::shownState() const
{
    return m_state->text();
}

void CompositorBindingsBlock::refresh()
{
    const auto config = m_bindings->loadedConfig();
    // With no configuration to read, the state is "not seen", the same as for one that lacks the
    // bindings.
    m_seen = config && bound(*config);
    // The shortcut may have been changed in the sheet meanwhile.
    m_lines->setText(lines(shortcutKeys(*m_bindings), programCommand()));
    m_state->setText(stateText(m_seen, m_bindings->compositorName()));
}

void CompositorBindingsBlock::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Polling was off while the block was hidden, so the state is read at once instead of after
    // the first two seconds.
    refresh();
    m_poll->start();
}

void CompositorBindingsBlock::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_poll->stop();
}
