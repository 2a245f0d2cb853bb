/*
 * Reads and writes the snippets JSON, and keeps in memory the text that a failed save could not
 * put on disk. A save goes through writeSnippetsLocked(), which on failure stores the text by path
 * and registers a retry with UnsavedWrites; the next successful save of that path clears the
 * entry. A load prefers this pending text to the file, so the latest edit stays in use. With no
 * pending text and no file, the template is written and parsed. The pending map is shared, and its
 * users hold unsavedLock().
 */
#include "core/SnippetsFile.h"

#include "core/AppFolders.h"
#include "core/SettingsKeys.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UnsavedFallback.h"
#include "platform/UnsavedWrites.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

#include <map>
#include <mutex>

QString snippetsTemplateText()
{
    return QStringLiteral("// Snippet vocali di Quenvale: detti il trigger, viene scritta l'espansione.\n"
                          "// Aggiungi una riga  \"trigger\": \"espansione\"  dentro le graffe (virgola dopo\n"
                          "// ogni riga tranne l'ultima). Il match ignora maiuscole e punteggiatura, e i\n"
                          "// trigger valgono solo come parole intere. Nelle espansioni: \\n = a capo,\n"
                          "// {{data}} = data di oggi (gg/mm/aaaa). Le righe che iniziano con // sono\n"
                          "// commenti. Cambia l'email qui sotto con la tua!\n"
                          "{\n"
                          "  \"mia email\": \"mario.rossi@example.com\",\n"
                          "  \"firma mail\": \"Un saluto,\\nNome\",\n"
                          "  \"data di oggi\": \"{{data}}\",\n"
                          "  \"tre punti\": \"...\"\n"
                          "}");
}

namespace {
// Texts the disk refused, per file. The lock is held across every write of a snippets file, so a retry
// never lands an older text over a newer one.
std::mutex& unsavedLock()
{
    static std::mutex lock;
    return lock;
}

std::map<QString, QByteArray>& unsavedTexts()
{
    static std::map<QString, QByteArray> texts;
    return texts;
}

QString unsavedKey(const QString& path)
{
    return QStringLiteral("snippets:") + path;
}

bool isLineSeparator(QChar c)
{
    const char16_t u = c.unicode();
    // A "\r\n" pair counts as two separators with an empty line between them; JSON ignores the
    // extra whitespace.
    return u == '\n' || u == '\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
}
} // namespace

Snippets parseSnippetsText(const QString& text)
{
    // Whole comment lines go; every kept line keeps its own separator, so a separator inside a JSON string
    // (U+2028 is valid there) survives.
    QString json;
    qsizetype start = 0;
    // The bound includes text.size() so that a text ending in a separator gets one last, empty
    // line: for "a\n" the second pass starts at 2, equal to the size, and breaks.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isLineSeparator(text.at(end)))
            ++end;
        const QString line = text.mid(start, end - start);
        const QString separator = end < text.size() ? text.mid(end, 1) : QString();
        if (!Text::trimSpacesAndTabs(line).startsWith(QStringLiteral("//")))
            json += line + separator;
        if (end >= text.size())
            break;
        start = end + 1;
    }
    QJsonParseError error {};
    const auto document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Broken JSON and a valid empty object both give no snippets, so callers cannot tell them
    // apart from the result.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    Snippets snippets;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // From {"_note": "x", "n": 3, "saluto": "ciao"} only saluto is kept: the first key is
        // marked as a note, the second value is not a string.
        if (it.key().startsWith(QLatin1String("//")) || it.key().startsWith(QLatin1Char('_')) || !it.value().isString())
            continue;
        snippets.insert(it.key(), it.value().toString());
    }
    return snippets;
}

namespace {
// The snippets the text changes against the file as it is: what a quit keeps aside.
UnsavedChanges unsavedChanges(const QString& path, const QByteArray& text)
{
    // A file that cannot be read counts as empty bytes, which parse to an object without items, so
    // the diff then compares the new text against nothing.
    const auto object = [](const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); };
    return UnsavedMerge::diff(UnsavedMerge::objectItems(object(readWholeFile(path).value_or(QByteArray()))),
        UnsavedMerge::objectItems(object(text)));
}

// Under unsavedLock().
bool writeSnippetsLocked(const QString& path, const QByteArray& text, FileError* error)
{
    FileError reason;
    if (writeFileAtomically(path, text, reason)) {
        // erase() returns 0 when no refused text was pending, so an ordinary save does not call
        // saved().
        if (unsavedTexts().erase(path) > 0)
            UnsavedWrites::shared().saved(unsavedKey(path));
        return true;
    }
    qv::log(QStringLiteral("snippets: scrittura fallita: ") + reason.text);
    // Replaces any earlier refused text for this path, so a retry writes the newest one.
    unsavedTexts()[path] = text;
    UnsavedWrites::shared().failed(
        unsavedKey(path), QStringLiteral("snippets"), path, reason,
        [path] {
            // The retry takes the lock itself and the mutex is not recursive, so it must not run
            // on a thread that already holds it. It looks the text up now instead of capturing it:
            // no entry means a later save has landed, which counts as success. The QByteArray copy
            // does not depend on the map entry that the call may erase.
            std::lock_guard guard(unsavedLock());
            const auto it = unsavedTexts().find(path);
            return it == unsavedTexts().end() || writeSnippetsLocked(path, QByteArray(it->second), nullptr);
        },
        unsavedChanges(path, text), UnsavedFallback::objectForm);
    if (error)
        *error = reason;
    return false;
}
} // namespace

bool saveSnippetsFile(const QString& path, const QByteArray& text, FileError* error)
{
    std::lock_guard guard(unsavedLock());
    return writeSnippetsLocked(path, text, error);
}

bool hasUnsavedSnippets(const QString& path)
{
    std::lock_guard guard(unsavedLock());
    return unsavedTexts().contains(path);
}

Snippets loadSnippetsFile(const QString& path)
{
    {
        // The inner scope releases the lock before the file is read.
        std::lock_guard guard(unsavedLock());
        if (const auto it = unsavedTexts().find(path); it != unsavedTexts().end())
            return parseSnippetsText(QString::fromUtf8(it->second));
    }
    if (!QFileInfo::exists(path)) {
        const QString text = snippetsTemplateText();
        QString error;
        if (!writeFileAtomically(path, text.toUtf8(), &error))
            qv::log(QStringLiteral("snippets: scrittura del modello fallita: ") + error);
        return parseSnippetsText(text);
    }
    QString error;
    const auto bytes = readWholeFile(path, &error);
    // A named decoder is needed because hasError() is asked after the conversion;
    // QString::fromUtf8() would replace invalid bytes without reporting them.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = bytes ? decoder(*bytes) : QString();
    if (!bytes || decoder.hasError()) {
        // The user's snippets are in there: never replace them. The template's are examples (an address
        // that is not the user's), so none are live until the file reads again, as with invalid JSON.
        qv::log(QStringLiteral("snippets: %1 non leggibile come UTF-8 (%2), nessuno snippet attivo")
                    .arg(path, bytes ? QStringLiteral("codifica non valida") : error));
        return {};
    }
    return parseSnippetsText(text);
}

Snippets loadSnippetsFile(const UserDefaults& defaults)
{
    return loadSnippetsFile(userDataDirectory(defaults) + QStringLiteral("/snippets.json"));
}

Snippets loadSnippetsFile()
{
    return loadSnippetsFile(standardDefaults());
}
