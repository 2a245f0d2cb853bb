/*
 * Turns the server's proposed actions into checked values, describes each one to the user, and
 * carries it out. A record passes through from, which rejects what it can't fully use; summary
 * then words the proposal and perform makes the change, so both rely on the fields from has filled
 * for that kind. Dictionary and cleanup changes go to the settings store, snippets to a JSON file
 * in the user's data folder. Each outcome comes back as a translated line with a success flag, and
 * failed saves are also logged.
 */
#include "assistant/AssistantAction.h"

#include "core/SettingsKeys.h"

#include "core/AccountScope.h"
#include "core/AppFolders.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SnippetsFile.h"
#include "mainwindow/MainSectionRouting.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

namespace {

// Counts terms kept after blank ones are dropped, so blanks do not use up the limit.
constexpr int kMaxTerms = 20;
// Measured in characters as the user sees them, not in UTF-16 units.
constexpr int kPreviewLength = 48;

// Treats missing and blank text alike, so callers need a single test: "  Qt " gives "Qt", while "
// " gives none.
std::optional<QString> trimmedPresent(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString preview(const QString& text)
{
    // Works on a copy because replace changes the string in place. Each newline becomes one space,
    // which keeps the proposal on a single line.
    const QString flat = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Stepping by grapheme keeps the cut from splitting a surrogate pair or a letter from its
    // combining accent.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, flat);
    int count = 0;
    qsizetype cut = -1;
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == kPreviewLength)
            cut = finder.position();
    }
    // A text of exactly 48 characters is returned whole. With 50, the cut was noted after the 48th
    // and the loop ran on to 50, so the first 48 are kept and an ellipsis is added.
    if (count <= kPreviewLength)
        return flat;
    return flat.left(cut) + QStringLiteral("…");
}

// The Italian text comes first, then the English; swapping them would compile and show the wrong
// language.
QString pair(const QString& italian, const QString& english)
{
    return translate(italian, english);
}

// Shared by adding and removing terms, so both log and report a failed save in the same way.
AssistantActionResult dictionaryNotSaved()
{
    qv::log(QStringLiteral("assistente: dizionario non salvato"));
    return AssistantActionResult::failed(pair(QStringLiteral("Non sono riuscito a salvare il dizionario."),
        QStringLiteral("I couldn't save the dictionary.")));
}

} // namespace

QString cleanupLevelLabel(const QString& level)
{
    if (level == QStringLiteral("none"))
        return pair(QStringLiteral("Nessuna"), QStringLiteral("None"));
    if (level == QStringLiteral("light"))
        return pair(QStringLiteral("Leggera"), QStringLiteral("Light"));
    if (level == QStringLiteral("medium"))
        return pair(QStringLiteral("Media"), QStringLiteral("Medium"));
    return level;
}

// Only the fields that belong to the record's type are read, and the others keep their defaults. A
// missing, blank or unknown value gives none, so no half-filled action reaches summary or perform.
std::optional<AssistantAction> AssistantAction::from(const AuthClient::AssistantActionDTO& record)
{
    AssistantAction action;
    if (record.type == QStringLiteral("open_section")) {
        const auto raw = trimmedPresent(record.section);
        const auto section = raw ? MainSections::fromRawValue(*raw) : std::nullopt;
        if (!section)
            return std::nullopt;
        action.kind = Kind::openSection;
        action.section = *section;
        return action;
    }
    if (record.type == QStringLiteral("set_style_level")) {
        const auto level = trimmedPresent(record.level);
        // The match is exact after trimming: " light " is accepted, "Light" is not. The text
        // "none" is a real level here, unlike a missing one.
        if (!level
            || !QStringList { QStringLiteral("none"), QStringLiteral("light"), QStringLiteral("medium") }.contains(
                *level))
            return std::nullopt;
        action.kind = Kind::setStyleLevel;
        action.level = *level;
        return action;
    }
    if (record.type == QStringLiteral("add_dictionary_terms")) {
        for (const QString& term : record.terms.value_or(QStringList())) {
            const QString trimmed = term.trimmed();
            // Terms past the limit are dropped without rejecting the record: of 25 filled terms
            // the first 20 are kept.
            if (!trimmed.isEmpty() && action.terms.size() < kMaxTerms)
                action.terms.append(trimmed);
        }
        if (action.terms.isEmpty())
            return std::nullopt;
        action.kind = Kind::addDictionaryTerms;
        return action;
    }
    if (record.type == QStringLiteral("remove_dictionary_term")) {
        const auto term = trimmedPresent(record.term);
        if (!term)
            return std::nullopt;
        action.kind = Kind::removeDictionaryTerm;
        action.term = *term;
        return action;
    }
    if (record.type == QStringLiteral("add_snippet")) {
        const auto trigger = trimmedPresent(record.trigger);
        const auto text = trimmedPresent(record.text);
        // Both parts are required, since either one alone makes no usable snippet.
        if (!trigger || !text)
            return std::nullopt;
        action.kind = Kind::addSnippet;
        action.trigger = *trigger;
        action.text = *text;
        return action;
    }
    // An unknown type is skipped like an invalid record, so one such record does not spoil the
    // rest of the list.
    return std::nullopt;
}

// Keeps the server's order and leaves out invalid records: three records with a bad second one
// give two actions. A missing list gives an empty one.
QList<AssistantAction> AssistantAction::list(const std::optional<QList<AuthClient::AssistantActionDTO>>& records)
{
    QList<AssistantAction> actions;
    for (const auto& record : records.value_or(QList<AuthClient::AssistantActionDTO>()))
        if (auto action = from(record))
            actions.append(*action);
    return actions;
}

QString AssistantAction::summary() const
{
    switch (kind) {
    case Kind::openSection: {
        const QString title = MainSections::title(section);
        return pair(QStringLiteral("Apro la sezione ") + title,
            QStringLiteral("Open the ") + title + QStringLiteral(" section"));
    }
    case Kind::setStyleLevel:
        return pair(QStringLiteral("Imposto la pulizia AI su ") + cleanupLevelLabel(level),
            QStringLiteral("Set AI cleanup to ") + cleanupLevelLabel(level));
    case Kind::addDictionaryTerms: {
        const QString joined = terms.join(QStringLiteral(", "));
        return pair(
            QStringLiteral("Aggiungo al dizionario: ") + joined, QStringLiteral("Add to the dictionary: ") + joined);
    }
    case Kind::removeDictionaryTerm:
        return pair(QStringLiteral("Tolgo «") + term + QStringLiteral("» dal dizionario"),
            QStringLiteral("Remove “") + term + QStringLiteral("” from the dictionary"));
    case Kind::addSnippet:
        // Only the snippet's text is shortened for display; the trigger is shown in full and the
        // stored text is not touched.
        return pair(QStringLiteral("Creo lo snippet «") + trigger + QStringLiteral("» → ") + preview(text),
            QStringLiteral("Create the snippet “") + trigger + QStringLiteral("” → ") + preview(text));
    }
    // Reached only if kind holds none of the listed values. Having no default case lets compilers
    // warn when a new kind is not handled above.
    return {};
}

QString currentSnippetsPath(const UserDefaults& defaults)
{
    return QDir(userDataDirectory(defaults)).filePath(QStringLiteral("snippets.json"));
}

// Reads the whole file, changes one entry and writes everything back, so the other snippets must
// be read successfully first. The error pointer must not be null, because a refusal writes its
// reason through it.
bool storeSnippet(const QString& path, const QString& trigger, const QString& text, QString* error)
{
    Snippets snippets;
    if (QFile::exists(path)) {
        const std::unique_ptr<QFile> file = openFileForReading(path, error);
        if (!file)
            return false;
        const QString existing = QString::fromUtf8(file->readAll());
        // Only a file that reads as a JSON object of snippets may be rewritten: anything else is the
        // user's text that a rewrite from an empty map would destroy.
        QStringList kept;
        // Qt's JSON parser accepts no comments, so lines starting with two slashes, even when
        // indented, are left out of the check. A comment after a value on the same line stays in
        // and makes the check fail.
        for (const QString& line : existing.split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QStringLiteral("//")))
                kept.append(line);
        if (!QJsonDocument::fromJson(kept.join(QLatin1Char('\n')).toUtf8()).isObject()) {
            *error = QStringLiteral("snippets.json non leggibile: non lo sovrascrivo");
            return false;
        }
        // The stripped lines served only for the check; the snippets are parsed from the full
        // text.
        snippets = parseSnippetsText(existing);
    } else {
        snippets = loadSnippetsFile(path);
    }
    // A trigger already present gets the new text, so repeating the same action leaves a single
    // entry.
    snippets.insert(trigger, text);
    QJsonObject object;
    for (auto it = snippets.begin(); it != snippets.end(); ++it)
        object.insert(it.key(), it.value());
    return writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented), error);
}

// Works on the settings as they are now, not as they were when the proposal was shown, so terms
// added or removed in between are taken into account.
AssistantActionResult AssistantAction::perform(MainSectionRouting& sections, UserDefaults& defaults) const
{
    switch (kind) {
    case Kind::openSection: {
        // This case has no failure branch: the result is reported as done once the call returns.
        sections.openSection(section);
        const QString title = MainSections::title(section);
        return AssistantActionResult::done(pair(QStringLiteral("Aperta la sezione ") + title + QStringLiteral("."),
            QStringLiteral("Opened the ") + title + QStringLiteral(" section.")));
    }
    case Kind::setStyleLevel: {
        // The level in use stays the saved one: the settings never show a level that is not kept.
        if (!writeSettingIfSaved(defaults, SettingsKeys::cleanupLevel, level)) {
            qv::log(QStringLiteral("assistente: livello di pulizia non salvato"));
            return AssistantActionResult::failed(
                pair(QStringLiteral("Non sono riuscito a salvare il livello di pulizia."),
                    QStringLiteral("I couldn't save the cleanup level.")));
        }
        return AssistantActionResult::done(
            pair(QStringLiteral("Pulizia AI impostata su ") + cleanupLevelLabel(level) + QStringLiteral("."),
                QStringLiteral("AI cleanup set to ") + cleanupLevelLabel(level) + QStringLiteral(".")));
    }
    case Kind::addDictionaryTerms: {
        const QStringList current = dictionaryTerms(defaults);
        QStringList added;
        for (const QString& proposed : terms) {
            // Case is ignored, so "qt" counts as known when the dictionary holds "Qt", and the
            // user's own spelling stays.
            const bool known = std::any_of(current.begin(), current.end(),
                [&](const QString& entry) { return entry.compare(proposed, Qt::CaseInsensitive) == 0; });
            if (!known)
                added.append(proposed);
        }
        // Counts as success without a write, because the dictionary already holds what was asked
        // for.
        if (added.isEmpty())
            return AssistantActionResult::done(pair(
                QStringLiteral("Erano già nel dizionario."), QStringLiteral("They were already in the dictionary.")));
        // The dictionary is saved as one text with a term per line, so the existing terms have to
        // be written again ahead of the new ones.
        if (!setDictionaryText((current + added).join(QLatin1Char('\n')), defaults))
            return dictionaryNotSaved();
        const QString joined = added.join(QStringLiteral(", "));
        return AssistantActionResult::done(
            pair(QStringLiteral("Aggiunti al dizionario: ") + joined + QStringLiteral("."),
                QStringLiteral("Added to the dictionary: ") + joined + QStringLiteral(".")));
    }
    case Kind::removeDictionaryTerm: {
        const QStringList current = dictionaryTerms(defaults);
        QStringList remaining;
        // Drops each entry that matches without regard to case, so "Qt" and "QT" both go when the
        // term is "qt".
        for (const QString& entry : current)
            if (entry.compare(term, Qt::CaseInsensitive) != 0)
                remaining.append(entry);
        // Equal sizes mean nothing matched, for example five entries before and five after. The
        // store is then left alone, and the result still counts as done.
        if (remaining.size() == current.size())
            return AssistantActionResult::done(
                pair(QStringLiteral("«") + term + QStringLiteral("» non era nel dizionario."),
                    QStringLiteral("“") + term + QStringLiteral("” wasn't in the dictionary.")));
        if (!setDictionaryText(remaining.join(QLatin1Char('\n')), defaults))
            return dictionaryNotSaved();
        return AssistantActionResult::done(pair(QStringLiteral("Tolto «") + term + QStringLiteral("» dal dizionario."),
            QStringLiteral("Removed “") + term + QStringLiteral("” from the dictionary.")));
    }
    case Kind::addSnippet: {
        QString error;
        // The detailed reason goes only to the log; the user's line names just the trigger.
        if (!storeSnippet(currentSnippetsPath(defaults), trigger, text, &error)) {
            qv::log(QStringLiteral("assistente: snippet «") + trigger + QStringLiteral("» non salvato — ") + error);
            return AssistantActionResult::failed(
                pair(QStringLiteral("Non sono riuscito a salvare lo snippet «") + trigger + QStringLiteral("»."),
                    QStringLiteral("I couldn't save the snippet “") + trigger + QStringLiteral("”.")));
        }
        return AssistantActionResult::done(pair(QStringLiteral("Snippet «") + trigger + QStringLiteral("» salvato."),
            QStringLiteral("Snippet “") + trigger + QStringLiteral("” saved.")));
    }
    }
    return {};
}
