/*
 * Keeps the snippets as a list in memory and turns each save or removal into a full pass over the
 * file: read it into a map, edit the map, write it whole, load the list again. save() and remove()
 * only supply the edit, while change() holds the order of the steps and the error messages. With
 * demonstration snippets the same two methods edit that list instead and leave the file alone. The
 * path is asked for anew by each load or change, so it can follow the account.
 */
#include "personalization/sections/SnippetsModel.h"

#include "core/AppFolders.h"
#include "core/FileFault.h"
#include "core/Localization.h"
#include "core/SnippetsFile.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>

namespace {
// Whether the file's text is a JSON object once its whole-line comments are gone: only such a file may be
// rewritten from what it reads as.
bool readsAsSnippets(const QString& path)
{
    const auto bytes = readWholeFile(path);
    if (!bytes)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(*bytes);
    // Bytes that are not UTF-8 would come back as replacement characters, and writing those would
    // lose the original.
    if (decoder.hasError())
        return false;
    QStringList kept;
    // Only a line that starts with the two slashes is dropped; slashes further along, as in a web
    // address, stay.
    for (const QString& line : text.split(u'\n'))
        if (!Text::trimSpacesAndTabs(line).startsWith(QStringLiteral("//")))
            kept.append(line);
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(kept.join(u'\n').toUtf8(), &error);
    // An empty file fails to parse and an array is no object, so both count as unreadable.
    return error.error == QJsonParseError::NoError && document.isObject();
}
} // namespace

SnippetsModel::SnippetsModel(
    const UserDefaults& defaults, std::optional<QList<Pair>> demoSnippets, std::function<QString()> path)
    : m_demo(std::move(demoSnippets))
    , m_path(path ? std::move(path) : [&defaults] { return defaultPath(defaults); })
{
}

QString SnippetsModel::defaultPath(const UserDefaults& defaults)
{
    return userDataDirectory(defaults) + QStringLiteral("/snippets.json");
}

QList<SnippetsModel::Pair> SnippetsModel::sortPairsByKey(QList<Pair> pairs)
{
    // Compares code points of the composed form, so an accented letter sorts the same whether
    // stored as one character or two. Equal keys keep their incoming order.
    std::stable_sort(pairs.begin(), pairs.end(),
        [](const Pair& a, const Pair& b) { return Text::nfc(a.trigger).toUcs4() < Text::nfc(b.trigger).toUcs4(); });
    return pairs;
}

qsizetype SnippetsModel::characterCount(const QString& text)
{
    return Text::graphemeCount(text);
}

bool SnippetsModel::canSave(const QString& trigger, const QString& text)
{
    // Only the trigger is trimmed: a text of spaces alone is accepted. 4000 characters pass, 4001
    // do not.
    return !Text::trimSpacesAndTabs(trigger).isEmpty() && !text.isEmpty() && characterCount(text) <= snippetTextLimit;
}

void SnippetsModel::load()
{
    if (m_demo) {
        // Demonstration snippets keep their own order, with new ones at the end.
        m_snippets = *m_demo;
        return;
    }
    QList<Pair> pairs;
    const Snippets map = loadSnippetsFile(m_path());
    for (auto it = map.begin(); it != map.end(); ++it)
        pairs.append({ it.key(), it.value() });
    m_snippets = sortPairsByKey(pairs);
}

std::optional<QString> SnippetsModel::change(const std::function<void(QMap<QString, QString>&)>& edit)
{
    // Asked once, so the check, the move and the write all concern the same file.
    const QString path = m_path();
    QMap<QString, QString> map = loadSnippetsFile(path);
    // Snippets waiting for the disk are the file's content: what is on disk is older, not foreign.
    if (!hasUnsavedSnippets(path) && QFileInfo::exists(path) && !readsAsSnippets(path)) {
        const QString aside = moveAsideBadFile(path);
        if (aside.isEmpty()) {
            qv::log(QStringLiteral("snippets: %1 non leggibile e non spostabile, nessuna modifica").arg(path));
            return translate(QStringLiteral("Il file degli snippet non si legge e non è stato toccato."),
                QStringLiteral("The snippets file cannot be read and was left untouched."));
        }
        qv::log(QStringLiteral("snippets: %1 non leggibile, conservato come %2").arg(path, aside));
        // Nothing read from the bad file is carried over: the new one starts from this edit alone.
        map.clear();
    }
    edit(map);
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), it.value());
    FileError error;
    const bool written = saveSnippetsFile(path, QJsonDocument(object).toJson(QJsonDocument::Indented), &error);
    // Loaded after a failed write too, so that the list shows the change still waiting for the
    // disk.
    load();
    if (!written) {
        // Kept in memory and written when the disk allows; the user is told that too, with the cause in the
        // interface language (the system's words are in the log).
        const QString cause = FileFault::clause(FileFault::ofErrno(error.code));
        return translate(
            QStringLiteral("Snippet non salvato: %1").arg(cause), QStringLiteral("Snippet not saved: %1").arg(cause));
    }
    return std::nullopt;
}

std::optional<QString> SnippetsModel::save(const QString& trigger, const QString& text)
{
    // Trimmed as in canSave(), so a trigger typed with spaces around it replaces the one without.
    const QString key = Text::trimSpacesAndTabs(trigger);
    if (m_demo) {
        QList<Pair>& demo = *m_demo;
        const auto same = std::find_if(demo.begin(), demo.end(), [&key](const Pair& p) { return p.trigger == key; });
        if (same != demo.end())
            same->text = text;
        else
            demo.append({ key, text });
        load();
        return std::nullopt;
    }
    return change([&](QMap<QString, QString>& map) { map.insert(key, text); });
}

std::optional<QString> SnippetsModel::remove(const QString& trigger)
{
    if (m_demo) {
        m_demo->removeIf([&trigger](const Pair& p) { return p.trigger == trigger; });
        load();
        return std::nullopt;
    }
    return change([&](QMap<QString, QString>& map) { map.remove(trigger); });
}
