/*
 * Answers, from the text of one capture, which menu an agent shows, which line is highlighted, and
 * whether an expected prompt or typed text is there. The menu checks rest on parseMenu and give
 * false, or no value, when an expected sign is missing. A result holds only for the capture it was
 * given, so after a key is sent the screen must be read again.
 */
#pragma once

#include "agent/bridge/AgentEvent.h"
#include "agent/terminal/TerminalMenuLine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Reading the screens the agents draw in a tmux pane: pure checks on a whole capture.
namespace AgentTerminalReply {

QList<TerminalMenuLine> parseMenu(const QString& screen, AgentKind agent);
std::optional<std::pair<int, QString>> highlightedLine(const QString& screen, AgentKind agent);
QString normalizeForMatch(const QString& text);
// Options are matched by position, so they must come in the order shown on screen.
bool menuMatchesOptions(const QList<TerminalMenuLine>& menu, const QStringList& options);
bool optionLabelMatches(const QString& label, const QString& option, AgentKind agent);

bool isClaudeQuestionMenu(const QString& screen, const QStringList& options);
bool isCodexQuestionMenu(const QString& screen, const QStringList& options);
bool isClaudePermissionMenu(const QString& screen, int lineCount);
bool showsInputPrompt(const QString& screen, AgentKind agent);
bool screenShows(const QString& screen, const QString& typed);
bool paneListsAgent(const QString& listing, AgentKind agent);

bool notInEditorMode(const QString& screen);
// noIndex and freeIndex are the numbers shown on the screen, counted from 1, not list positions.
bool noLineReady(const QString& screen, int noIndex, int count);
bool amendFieldOpen(const QString& screen, int noIndex, int count);
bool amendFieldShows(const QString& screen, int noIndex, int count, const QString& typed);
bool claudeFreeLineReady(const QString& screen, const QStringList& options, int freeIndex);
bool claudeFreeLineShows(const QString& screen, int freeIndex, const QString& typed);
bool codexNotesReady(const QString& screen, const QStringList& options, int freeIndex);

// Helpers shared with the reply typer: user-perceived characters, and text without whitespace.
QStringList graphemes(const QString& text);
QString withoutWhitespace(const QString& text);

} // namespace AgentTerminalReply
