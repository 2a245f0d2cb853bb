/*
 * Reads a terminal capture as plain text and decides which agent screen it shows. parseMenu turns
 * the numbered rows into the last complete menu, and highlightedLine picks from it the line that
 * carries the agent's marker. The question and permission checks add line counts and fixed phrases
 * to that menu. Text is compared in two ways: normalizeForMatch ignores case, accents and
 * punctuation in menu labels, while withoutWhitespace ignores only spacing and line wraps in typed
 * text. No state is kept, so each call parses its screen again.
 */
#include "agent/terminal/AgentTerminalReply.h"

#include <QTextBoundaryFinder>

namespace AgentTerminalReply {

namespace {

const QChar kClaudeMarker(0x276F); // ❯
const QChar kCodexMarker(0x203A); // ›

QChar markerFor(AgentKind agent)
{
    return agent == AgentKind::claude ? kClaudeMarker : kCodexMarker;
}

bool isSpaceOrNoBreak(QChar c)
{
    return c == u' ' || c == QChar(0x00A0);
}

// Keeps the screen row beside the menu line, so parseMenu can measure the gap between neighbours.
struct Parsed {
    int line = 0;
    TerminalMenuLine item;
};

// Accepts blanks, an optional marker, one or two digits, then a dot and a space. With Claude's
// marker, "❯ 2. No" gives index 2, label "No", highlighted; "3.5 MB" fails because no space
// follows the dot, and "2024. x" because it has four digits.
std::optional<TerminalMenuLine> parseLine(const QString& line, QChar marker)
{
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && isSpaceOrNoBreak(line.at(i)))
        ++i;
    bool highlighted = false;
    if (i < n && line.at(i) == marker) {
        highlighted = true;
        ++i;
        while (i < n && isSpaceOrNoBreak(line.at(i)))
            ++i;
    }
    const qsizetype digitsStart = i;
    while (i < n && line.at(i) >= u'0' && line.at(i) <= u'9')
        ++i;
    const qsizetype digits = i - digitsStart;
    if (digits == 0 || digits > 2)
        return std::nullopt;
    bool ok = false;
    const int index = line.mid(digitsStart, digits).toInt(&ok);
    if (!ok)
        return std::nullopt;
    if (i + 1 >= n || line.at(i) != u'.' || line.at(i + 1) != u' ')
        return std::nullopt;
    return TerminalMenuLine { index, line.mid(i + 2).trimmed(), highlighted };
}

QString foldForMatch(const QString& text)
{
    // Case- and diacritic-insensitive folding: decompose, drop the combining marks, fold case.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const char32_t c : decomposed.toUcs4()) {
        const auto category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing
            || category == QChar::Mark_SpacingCombining)
            continue;
        folded += QString::fromUcs4(&c, 1);
    }
    return folded.toCaseFolded().normalized(QString::NormalizationForm_C);
}

// Ten or more U+2500 characters and nothing else, so a short run of dashes does not pass as a
// frame line.
bool isRuleLine(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.size() < 10)
        return false;
    for (QChar c : trimmed)
        if (c != QChar(0x2500))
            return false;
    return true;
}

QString lastPathComponent(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

QStringList graphemes(const QString& text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qsizetype next;
    while ((next = finder.toNextBoundary()) != -1) {
        if (next > start)
            result << text.mid(start, next - start);
        start = next;
    }
    return result;
}

QString withoutWhitespace(const QString& text)
{
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is judged as one code point and kept or dropped whole; the extra ++i
        // steps over its second half.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            if (!QChar::isSpace(QChar::surrogateToUcs4(c, text.at(i + 1))))
                result.append(c).append(text.at(i + 1));
            ++i;
        } else if (!c.isSpace()) {
            result.append(c);
        }
    }
    return result;
}

// Builds the menu upward from the last numbered row, so an older list higher up is left out: rows
// numbered 1, 2, 1, 2, 3 give only the last three. The result is empty or runs from 1 without
// gaps, so position i holds number i + 1. A stray number below the menu, such as 7 after 1 to 3,
// makes the result empty.
QList<TerminalMenuLine> parseMenu(const QString& screen, AgentKind agent)
{
    const QChar marker = markerFor(agent);
    QList<Parsed> kept;
    const QStringList lines = screen.split(u'\n');
    for (int number = 0; number < lines.size(); ++number)
        if (auto item = parseLine(lines.at(number), marker))
            kept.append(Parsed { number, *item });
    if (kept.isEmpty())
        return {};
    QList<Parsed> block { kept.last() };
    for (qsizetype k = kept.size() - 2; k >= 0; --k) {
        const Parsed& candidate = kept.at(k);
        const Parsed& first = block.first();
        // Number 1 is the top of a menu; without this stop a "0." row above it would join the
        // block and void it.
        if (first.item.index < 2)
            break;
        if (candidate.item.index != first.item.index - 1)
            break;
        // Leaves room for unnumbered rows between two numbers: rows 5 and 10 still belong
        // together, rows 4 and 10 do not.
        if (first.line - candidate.line > 5)
            break;
        block.prepend(candidate);
    }
    if (block.first().item.index != 1)
        return {};
    QList<TerminalMenuLine> menu;
    menu.reserve(block.size());
    for (const Parsed& parsed : block)
        menu.append(parsed.item);
    return menu;
}

std::optional<std::pair<int, QString>> highlightedLine(const QString& screen, AgentKind agent)
{
    for (const TerminalMenuLine& line : parseMenu(screen, agent))
        if (line.highlighted)
            return std::make_pair(line.index, line.label);
    return std::nullopt;
}

// Each character that is not a letter or digit becomes a space, and runs of spaces collapse: "Sì,
// procedi!" gives "si procedi". Text made of symbols alone gives an empty string.
QString normalizeForMatch(const QString& text)
{
    QString mapped;
    for (const char32_t c : foldForMatch(text).toUcs4()) {
        if (QChar::isLetterOrNumber(c))
            mapped += QString::fromUcs4(&c, 1);
        else
            mapped += u' ';
    }
    return mapped.split(u' ', Qt::SkipEmptyParts).join(u' ');
}

bool menuMatchesOptions(const QList<TerminalMenuLine>& menu, const QStringList& options)
{
    // At least one menu line must be left over after the options, which also keeps menu.at(i) in
    // range below.
    if (options.size() >= menu.size())
        return false;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QString option = normalizeForMatch(options.at(i));
        if (option.isEmpty())
            return false;
        const QString label = normalizeForMatch(menu.at(i).label);
        // The added space limits prefixes to whole words: "yes" fits "yes recommended" but not
        // "yesterday".
        if (label != option && !label.startsWith(option + u' '))
            return false;
    }
    return true;
}

// Stricter than menuMatchesOptions, as case and punctuation count. For Codex the label may go on
// after two spaces or with " (Recommended)".
bool optionLabelMatches(const QString& label, const QString& option, AgentKind agent)
{
    if (label == option)
        return true;
    if (agent == AgentKind::codex)
        return label.startsWith(option + QStringLiteral("  "))
            || label.startsWith(option + QStringLiteral(" (Recommended)"));
    return false;
}

// Two lines must follow the options, the last of them "Chat about this", so three options need a
// menu of five. The "Do you want to proceed" test keeps a permission screen from passing as a
// question.
bool isClaudeQuestionMenu(const QString& screen, const QStringList& options)
{
    if (options.isEmpty())
        return false;
    const auto menu = parseMenu(screen, AgentKind::claude);
    return menu.size() == options.size() + 2 && menuMatchesOptions(menu, options)
        && menu.last().label.startsWith(QStringLiteral("Chat about this"))
        && screen.contains(QStringLiteral("Enter to select"))
        && !screen.contains(QStringLiteral("Do you want to proceed"));
}

bool isCodexQuestionMenu(const QString& screen, const QStringList& options)
{
    if (options.isEmpty())
        return false;
    const auto menu = parseMenu(screen, AgentKind::codex);
    return menu.size() == options.size() + 1 && menuMatchesOptions(menu, options)
        && menu.last().label.startsWith(QStringLiteral("None of the above"))
        && screen.contains(QStringLiteral("enter to submit answer"));
}

bool isClaudePermissionMenu(const QString& screen, int lineCount)
{
    // With this guard a matching size means the menu has a first line to read.
    if (lineCount < 1)
        return false;
    const auto menu = parseMenu(screen, AgentKind::claude);
    return menu.size() == lineCount && menu.first().label.startsWith(QStringLiteral("Yes"))
        && screen.contains(QStringLiteral("Esc to cancel"));
}

bool showsInputPrompt(const QString& screen, AgentKind agent)
{
    if (highlightedLine(screen, agent))
        return false;
    const QStringList lines = screen.split(u'\n');
    if (agent == AgentKind::claude) {
        qsizetype found = -1;
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (lines.at(i).startsWith(kClaudeMarker)) {
                found = i;
                break;
            }
        // The prompt needs a row above and one below, so a marker on the first or last row is
        // refused before its neighbours are read.
        if (found <= 0 || found + 1 >= lines.size())
            return false;
        return isRuleLine(lines.at(found - 1)) && isRuleLine(lines.at(found + 1));
    }
    // Blank rows are dropped so that the count of rows under the prompt does not depend on the
    // pane's spacing.
    QStringList kept;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            kept << line;
    qsizetype found = -1;
    for (qsizetype i = kept.size() - 1; i >= 0; --i)
        if (kept.at(i).startsWith(kCodexMarker)) {
            found = i;
            break;
        }
    if (found < 0)
        return false;
    // One or two rows must remain below the prompt, and the nearest must hold a middle dot between
    // spaces; having at least one keeps found + 1 in range.
    const qsizetype following = kept.size() - 1 - found;
    if (following != 1 && following != 2)
        return false;
    return kept.at(found + 1).contains(QStringLiteral(" \u00B7 "));
}

// Looks only for the end of the typed text: of 40 characters, numbers 25 to 40. Whitespace is
// dropped on both sides so that a line wrap does not break the match. Blank typed text gives
// false, since an empty search would match any screen.
bool screenShows(const QString& screen, const QString& typed)
{
    const QStringList characters = graphemes(withoutWhitespace(typed));
    if (characters.isEmpty())
        return false;
    const QString tail = characters.mid(std::max<qsizetype>(0, characters.size() - 16)).join(QString());
    return withoutWhitespace(screen).contains(tail);
}

// Looks at the first two words of each row, as an agent may run through an interpreter: "node
// /opt/bin/claude" is compared as "node" and "claude". Later words are ignored, so a name among
// the arguments does not count.
bool paneListsAgent(const QString& listing, AgentKind agent)
{
    const QString wanted = agentKindRawValue(agent);
    for (const QString& line : listing.split(u'\n')) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i)
            if (lastPathComponent(words.at(i)).toLower() == wanted)
                return true;
    }
    return false;
}

bool notInEditorMode(const QString& screen)
{
    return !screen.contains(QStringLiteral("-- NORMAL --"));
}

bool noLineReady(const QString& screen, int noIndex, int count)
{
    if (!isClaudePermissionMenu(screen, count))
        return false;
    const auto line = highlightedLine(screen, AgentKind::claude);
    return line && line->first == noIndex && line->second == QStringLiteral("No")
        && screen.contains(QStringLiteral("Tab to amend"));
}

// Cannot hold together with noLineReady on one screen: here the label has grown and the Tab hint
// is gone.
bool amendFieldOpen(const QString& screen, int noIndex, int count)
{
    if (!isClaudePermissionMenu(screen, count))
        return false;
    const auto line = highlightedLine(screen, AgentKind::claude);
    return line && line->first == noIndex
        && line->second == QStringLiteral("No, and tell Claude what to do differently")
        && !screen.contains(QStringLiteral("Tab to amend"));
}

// Compares the whole label, so leftover or missing characters fail: typed "use tabs" needs
// "No,usetabs" once whitespace is dropped.
bool amendFieldShows(const QString& screen, int noIndex, int count, const QString& typed)
{
    if (!isClaudePermissionMenu(screen, count))
        return false;
    const auto line = highlightedLine(screen, AgentKind::claude);
    return line && line->first == noIndex && !screen.contains(QStringLiteral("Tab to amend"))
        && withoutWhitespace(line->second) == QStringLiteral("No,") + withoutWhitespace(typed);
}

bool claudeFreeLineReady(const QString& screen, const QStringList& options, int freeIndex)
{
    if (!isClaudeQuestionMenu(screen, options))
        return false;
    const auto line = highlightedLine(screen, AgentKind::claude);
    return line && line->first == freeIndex && screen.contains(QStringLiteral("ctrl+g to edit"));
}

bool claudeFreeLineShows(const QString& screen, int freeIndex, const QString& typed)
{
    // Only the end of the label is tested, so other text may stand before the typed part.
    const auto line = highlightedLine(screen, AgentKind::claude);
    return line && line->first == freeIndex && withoutWhitespace(line->second).endsWith(withoutWhitespace(typed));
}

bool codexNotesReady(const QString& screen, const QStringList& options, int freeIndex)
{
    if (!isCodexQuestionMenu(screen, options))
        return false;
    const auto line = highlightedLine(screen, AgentKind::codex);
    return line && line->first == freeIndex && screen.contains(QStringLiteral("tab or esc to clear notes"));
}

} // namespace AgentTerminalReply
