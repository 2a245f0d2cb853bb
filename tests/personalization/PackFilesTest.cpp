/*
 * Checks how style and dictionary packs are decoded, sanitised, encoded and kept on disk. The
 * small builders make valid JSON packs, from which a test breaks one field at a time, and
 * errorOf() turns a decoding result into its error, if there is one. The PackFiles tests work on
 * bytes alone, while the PackStoreTest ones go through the application support folder. Installed
 * packs are also held in memory for the whole process, so a test that wants an answer from the
 * file has to call resetPackCaches() first.
 */
#include "core/AppFolders.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "personalization/PackStore.h"
#include "personalization/StoredStylePack.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/StoreFailureCounter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The fields around the categories are all valid, so a refusal comes from the categories passed in
// or from the one field a test changes afterwards.
QJsonObject styleObject(const QJsonObject& categories)
{
    return { { "version", 1 }, { "nome", "Acme" }, { "azienda", "Acme Srl" }, { "creatoIl", "2025-03-01T09:30:00Z" },
        { "categorie", categories } };
}

QJsonObject category(const QString& rules, const QJsonArray& lines)
{
    return { { "regole", rules }, { "anteprima", lines } };
}

QJsonObject line(const QString& who, const QString& text)
{
    return { { "chiParla", who }, { "testo", text } };
}

QJsonObject dictionaryObject(const QJsonArray& terms)
{
    return { { "version", 1 }, { "nome", "Glossario" }, { "azienda", "" }, { "creatoIl", "2025-03-01T09:30:00Z" },
        { "termini", terms } };
}

// A decoded pack gives nullopt, so a single EXPECT_EQ can state either the exact error or that
// there was none.
template <class T> std::optional<PackError> errorOf(const PackResult<T>& result)
{
    if (const auto* error = std::get_if<PackError>(&result))
        return *error;
    return std::nullopt;
}

class PackStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Files are removed before the caches are dropped, so the first read in a test finds
        // neither a remembered pack nor a stored one.
        StylePacks::remove(UserDefaults::standard());
        DictionaryPacks::remove();
        resetPackCaches();
    }
    void TearDown() override
    {
        StylePacks::remove(UserDefaults::standard());
        DictionaryPacks::remove();
        // Tones are separate settings that outlive the pack: a test that stores formal for a
        // category would otherwise pass it on to the next test.
        for (const StyleCategory c : allStyleCategories)
            removeSetting(UserDefaults::standard(), styleToneSetting(c));
    }
    // Built from the store's own folder and file name, so tests can delete, read or block the very
    // file that StylePacks uses.
    static QString stylePath() { return QDir(appSupportDirectory()).filePath(StylePacks::kFileName); }
};

TEST(PackFiles, TheEnvelopeRefusesBeforeDecoding)
{
    // The rows show the order of the checks. 2097153 spaces are not JSON either, yet the size is
    // what gets reported. A version that is absent is a missing field, while one of the wrong type
    // counts as not JSON. Zero and below are invalid, 2 is a future format, and 1 passes even with
    // no other field, since the envelope looks no further.
    const struct {
        QByteArray bytes;
        qint64 cap;
        std::optional<PackError> error;
    } rows[] = {
        { QByteArray(2097153, ' '), kStylePackCap, PackError::tooLarge(2097153, kStylePackCap) },
        { QByteArray(), kStylePackCap, PackError::notJSON() },
        { "[1]", kStylePackCap, PackError::notJSON() },
        { R"({"version":"1"})", kStylePackCap, PackError::notJSON() },
        { "{}", kStylePackCap, PackError::missingField(QStringLiteral("version")) },
        { R"({"version":0})", kStylePackCap, PackError::invalidVersion(0) },
        { R"({"version":-3})", kStylePackCap, PackError::invalidVersion(-3) },
        { R"({"version":2})", kStylePackCap, PackError::futureVersion(2) },
        { R"({"version":1})", kStylePackCap, std::nullopt },
        // Invalid UTF-8 and nesting deeper than any parser should follow are not packs.
        { "{\"version\":1,\"nome\":\"\xff\xfe\"}", kStylePackCap, PackError::notJSON() },
        { QByteArray(5000, '[') + QByteArray(5000, ']'), kStylePackCap, PackError::notJSON() },
    };
    for (const auto& row : rows) {
        // The trace is cut to 40 bytes because the first row alone is over two million long.
        SCOPED_TRACE(row.bytes.left(40).toStdString());
        EXPECT_EQ(PackDecoding::checkEnvelope(row.bytes, row.cap), row.error);
    }
    // A file of exactly the cap goes on to parsing.
    QByteArray exact = R"({"version":1,"x":")";
    // The opening text is 18 bytes and the closing quote and brace take 2, so the filler is the
    // cap minus 20 and the total lands exactly on the cap.
    exact += QByteArray(kStylePackCap - exact.size() - 2, 'a') + "\"}";
    ASSERT_EQ(exact.size(), kStylePackCap);
    EXPECT_EQ(PackDecoding::checkEnvelope(exact, kStylePackCap), std::nullopt);
}

TEST(PackFiles, MessagesSayWhatWasRefused)
{
    // Sizes with the interface language's decimal mark.
    setAppLanguage(QStringLiteral("it"));
    // One decimal is kept, so 2097153 bytes, a single byte over 2 MB, prints as 2,0 just like the
    // maximum. In the next check 1200000 / 1048576 is about 1.14 and prints as 1,1.
    EXPECT_EQ(PackError::tooLarge(2097153, kStylePackCap).message(),
        QStringLiteral("Il file è troppo grande (2,0 MB, il massimo è 2,0 MB)."));
    EXPECT_TRUE(PackError::tooLarge(1200000, kDictionaryPackCap).message().contains(QStringLiteral("(1,1 MB")));
    setAppLanguage(QStringLiteral("en"));
    EXPECT_EQ(PackError::tooLarge(2097153, kStylePackCap).message(),
        QStringLiteral("The file is too large (2.0 MB, the maximum is 2.0 MB)."));
    // The language is process-wide, so it is set back to Italian before going on.
    setAppLanguage(QStringLiteral("it"));
    EXPECT_EQ(PackError::futureVersion(2).message(),
        translate(QStringLiteral("Il pacchetto è in formato versione 2: aggiorna Quenvale per importarlo."),
            QStringLiteral("This package uses format version 2: update Quenvale to import it.")));
    EXPECT_TRUE(PackError::missingField(QStringLiteral("termini")).message().contains(QStringLiteral("termini")));
}

TEST(PackFiles, TheFirstFailingFieldIsReported)
{
    // Each object spoils one thing. A date that is absent or not a string is reported as a missing
    // field. A string that does not parse as a date, including one with fractions of a second, is
    // reported as not JSON.
    QJsonObject noDate = styleObject({});
    noDate.remove("creatoIl");
    QJsonObject numberDate = styleObject({});
    numberDate["creatoIl"] = 5;
    QJsonObject textDate = styleObject({});
    textDate["creatoIl"] = "1 marzo";
    QJsonObject fractional = styleObject({});
    fractional["creatoIl"] = "2025-03-01T09:30:00.5Z";
    // Inside an array the error names the position counted from zero: the number 7 is the second
    // line, so the field is "1". An object that lacks a key, as in badText, is reported by that
    // key instead.
    QJsonObject badLine = styleObject({ { "personal", category("r", { line("kip", "a"), 7 }) } });
    QJsonObject badText
        = styleObject({ { "personal", category("r", { line("kip", "a"), QJsonObject { { "chiParla", "kip" } } }) } });
    const struct {
        QByteArray bytes;
        PackError error;
    } rows[] = {
        { json(noDate), PackError::missingField(QStringLiteral("creatoIl")) },
        { json(numberDate), PackError::missingField(QStringLiteral("creatoIl")) },
        { json(textDate), PackError::notJSON() },
        { json(fractional), PackError::notJSON() },
        { json(badLine), PackError::missingField(QStringLiteral("1")) },
        { json(badText), PackError::missingField(QStringLiteral("testo")) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes.toStdString());
        EXPECT_EQ(errorOf(StylePacks::decode(row.bytes)), row.error);
    }
    QJsonObject noNote = dictionaryObject({ "a" });
    EXPECT_EQ(errorOf(DictionaryPacks::decode(json(noNote))), std::nullopt);
    noNote.remove("termini");
    EXPECT_EQ(errorOf(DictionaryPacks::decode(json(noNote))), PackError::missingField(QStringLiteral("termini")));
    QJsonObject wrongTerm = dictionaryObject({ "a", QJsonObject() });
    EXPECT_EQ(errorOf(DictionaryPacks::decode(json(wrongTerm))), PackError::missingField(QStringLiteral("1")));
}

TEST(PackFiles, SanitisingKeepsWhatTheLimitsAllow)
{
    // Only known category keys count; blank rules and blank lines leave nothing.
    EXPECT_EQ(
        errorOf(StylePacks::decode(json(styleObject({ { "Personal", category("regole", {}) } })))), PackError::empty());
    EXPECT_EQ(errorOf(StylePacks::decode(json(styleObject({ { "work", category("  ", { line("kip", " \n ") }) } })))),
        PackError::empty());

    QJsonArray lines;
    for (int i = 0; i < 25; ++i)
        lines.append(line(i == 4 ? "KORVIN" : "nessuno", i < 3 ? "   " : QStringLiteral("riga %1").arg(i)));
    QJsonObject object = styleObject({ { "email", category("", lines) } });
    object["nome"] = "   ";
    const auto decoded = StylePacks::decode(json(object));
    ASSERT_FALSE(errorOf(decoded));
    const StylePack& pack = std::get<StylePack>(decoded);
    const auto& kept = pack.categorie[QStringLiteral("email")].anteprima;
    ASSERT_EQ(kept.size(), 17);
    EXPECT_EQ(kept.first().testo, QStringLiteral("riga 3"));
    EXPECT_EQ(kept[1].chiParla, QStringLiteral("korvin"));
    EXPECT_EQ(kept.first().chiParla, QStringLiteral("mireva"));
    EXPECT_EQ(pack.nome, translate(QStringLiteral("Pacchetto"), QStringLiteral("Package")));

    // Six entries leave three terms. api and " Api " repeat API once trimmed and compared without
    // case, and the first spelling wins. The empty entry is dropped, the tab becomes a space and
    // the zero-width space is removed.
    QJsonArray terms { "API", "api", " Api ", "", "x\ty", "zero\u200Bwidth" };
    // With these there are 6003 distinct terms. Here the limit counts the terms kept, not the
    // entries read: cutting the raw list at 5000 first would leave only 4997.
    for (int i = 0; i < 6000; ++i)
        terms.append(QStringLiteral("termine%1").arg(i));
    const auto dictionary = DictionaryPacks::decode(json(dictionaryObject(terms)));
    ASSERT_FALSE(errorOf(dictionary));
    const QStringList kept2 = std::get<DictionaryPack>(dictionary).termini;
    EXPECT_EQ(kept2.size(), 5000);
    EXPECT_EQ(
        kept2.mid(0, 3), (QStringList { QStringLiteral("API"), QStringLiteral("x y"), QStringLiteral("zerowidth") }));
}

TEST(PackFiles, AWrittenPackReadsBackTheSame)
{
    StylePack pack;
    pack.nome = QStringLiteral("Acme / Nord");
    pack.azienda = QStringLiteral("Acme");
    // The 700 milliseconds are there to be lost. The file holds whole seconds, and a fraction
    // would be refused when the pack is read back.
    pack.creatoIl = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0, 700), Qt::UTC);
    pack.categorie.insert(QStringLiteral("work"),
        { QStringLiteral("Frasi brevi.\nNiente emoji."), { { QStringLiteral("ondine"), QStringLiteral("Ciao!") } } });
    pack.categorie.insert(QStringLiteral("email"), { QStringLiteral("Saluti formali."), {} });
    const QByteArray bytes = encodeStylePack(pack);
    // The exact text matters as well as its meaning: a space on both sides of the colon, slashes
    // escaped, and keys in alphabetical order, although work was inserted before email.
    EXPECT_TRUE(bytes.contains("\"nome\" : \"Acme \\/ Nord\"")) << bytes.toStdString();
    EXPECT_LT(bytes.indexOf("\"azienda\""), bytes.indexOf("\"categorie\""));
    EXPECT_LT(bytes.indexOf("\"email\""), bytes.indexOf("\"work\""));
    EXPECT_TRUE(bytes.contains("\"2025-03-01T09:30:00Z\""));
    const auto back = StylePacks::decode(bytes);
    ASSERT_FALSE(errorOf(back));
    StylePack expected = pack;
    expected.creatoIl = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC);
    EXPECT_EQ(std::get<StylePack>(back), expected);
}

TEST_F(PackStoreTest, InstallCachesRemoveResetsImportedTones)
{
    // Taken before the install, so that only the log lines written from here on are counted.
    const LogMark mark;
    const QJsonObject object = styleObject({ { "personal", category("Scrivi breve.", { line("kip", "ciao") }) },
        { "work", category("Tono asciutto.", {}) }, { "email", category("", { line("mireva", "Gentile cliente") }) } });
    PackError refusal;
    QString writeError;
    const auto pack = StylePacks::install(json(object), &refusal, &writeError);
    ASSERT_TRUE(pack) << refusal.message().toStdString() << writeError.toStdString();
    EXPECT_EQ(mark.linesWith(QStringLiteral("pacchetto stile importato: «Acme» (3 categorie)")).size(), 1);
    EXPECT_EQ(StylePacks::rules(StyleCategory::work), QStringLiteral("Tono asciutto."));
    // The email category is installed for its preview line, but its empty rules are answered as
    // nullopt rather than as an empty string.
    EXPECT_EQ(StylePacks::rules(StyleCategory::email), std::nullopt);
    // Answers come from memory: the file going away behind the program's back changes nothing until restart.
    ASSERT_TRUE(QFile::remove(stylePath()));
    EXPECT_TRUE(StylePacks::isInstalled());
    EXPECT_EQ(StylePacks::rules(StyleCategory::personal), QStringLiteral("Scrivi breve."));

    const StoredStylePack stored;
    setStyleTone(UserDefaults::standard(), StyleCategory::personal, StyleTone::imported);
    setStyleTone(UserDefaults::standard(), StyleCategory::email, StyleTone::imported);
    // The work tone is the control: removing the pack must turn the two imported tones back to
    // casual and leave this formal one alone.
    setStyleTone(UserDefaults::standard(), StyleCategory::work, StyleTone::formal);
    EXPECT_TRUE(
        stylePromptRule(StyleCategory::personal, StyleTone::imported, stored).endsWith(QStringLiteral("Scrivi breve.")));
    EXPECT_EQ(stored.name(), QStringLiteral("Acme"));
    EXPECT_EQ(styleTone(UserDefaults::standard(), StyleCategory::personal, stored), StyleTone::imported);
    StylePacks::remove(UserDefaults::standard());
    EXPECT_FALSE(StylePacks::isInstalled());
    EXPECT_EQ(storedStyleTone(StyleCategory::personal, UserDefaults::standard()), QStringLiteral("casual"));
    EXPECT_EQ(storedStyleTone(StyleCategory::email, UserDefaults::standard()), QStringLiteral("casual"));
    EXPECT_EQ(storedStyleTone(StyleCategory::work, UserDefaults::standard()), QStringLiteral("formal"));
}

TEST_F(PackStoreTest, HostilePacksChangeNothing)
{
    PackError refusal;
    QString writeError;
    // A good pack goes in first, so there is something to lose. Its file is read here and compared
    // byte for byte at the end.
    ASSERT_TRUE(StylePacks::install(json(styleObject({ { "work", category("Prima.", {}) } })), &refusal, &writeError));
    QFile file(stylePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    QJsonArray many;
    // Zero padding makes every term equally long: 14 characters, or 17 with quotes and comma,
    // about 1.7 million bytes in all. That is under the style cap, so as a style pack this one is
    // refused for its content, but it is over the dictionary cap.
    for (int i = 0; i < 100000; ++i)
        many.append(QStringLiteral("Termine-%1").arg(i, 6, 10, QLatin1Char('0')));
    QJsonObject wrongTypes = styleObject({ { "work", category("x", {}) } });
    wrongTypes["nome"] = QJsonArray { 1, 2 };
    const QByteArray hostile[] = {
        QByteArray(kStylePackCap + 1, '{'),
        json(wrongTypes),
        QByteArray(3000, '[') + QByteArray(3000, ']'),
        "{\"version\":1,\"nome\":\"\xc3\x28\"}",
        json(dictionaryObject(many)),
    };
    for (const QByteArray& bytes : hostile) {
        EXPECT_FALSE(StylePacks::install(bytes, &refusal, &writeError));
        EXPECT_FALSE(refusal.message().isEmpty());
        // The rules are asked for after each refusal, so the input that disturbed the installed
        // pack would show at once.
        EXPECT_EQ(StylePacks::rules(StyleCategory::work), QStringLiteral("Prima."));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // A dictionary pack of 100,000 terms is over its cap and refused from its size.
    EXPECT_EQ(errorOf(DictionaryPacks::decode(json(dictionaryObject(many)))),
        PackError::tooLarge(json(dictionaryObject(many)).size(), kDictionaryPackCap));
}

TEST_F(PackStoreTest, AnImportOverTheCapIsRefusedFromItsSize)
{
    // A sparse file: its size says 3 GB, reading it whole would take that much memory.
    const QString path = QDir::temp().filePath(QStringLiteral("enorme.qvstyle"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The qint64 matters: 3 * 1024 * 1024 * 1024 does not fit in a 32-bit int. Divided by 1048576
    // it gives the 3072,0 looked for in the message.
    ASSERT_TRUE(file.resize(qint64(3) * 1024 * 1024 * 1024));
    file.close();
    setAppLanguage(QStringLiteral("it"));
    const auto outcome = StylePacks::installFromFile(path);
    ASSERT_TRUE(std::holds_alternative<QString>(outcome));
    // In the Italian interface, with its decimal comma.
    EXPECT_TRUE(std::get<QString>(outcome).contains(QStringLiteral("3072,0")))
        << std::get<QString>(outcome).toStdString();
    QFile::remove(path);
    // A file that cannot be opened also comes back as a text for the user, in the same variant
    // that holds the pack on success.
    EXPECT_EQ(std::get<QString>(StylePacks::installFromFile(QStringLiteral("/nessuna/cartella/x.qvstyle"))),
        translate(
            QStringLiteral("Non è stato possibile leggere il file."), QStringLiteral("The file could not be read.")));
    EXPECT_FALSE(StylePacks::isInstalled());
}

// A pack that decodes but cannot be saved is not reported as an unreadable file: it is in use from memory, the
// user is told it is not saved, and it is written once the obstacle is gone.
TEST_F(PackStoreTest, AFailedSaveKeepsThePackInUseAndWritesItOnceTheDiskAllows)
{
    const QString source = QDir::temp().filePath(QStringLiteral("buono.qvstyle"));
    {
        // The inner scope closes the source file before it is imported; with QSaveFile nothing
        // appears at the path until commit().
        QSaveFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json(styleObject({ { "work", category("Frasi brevi.", {}) } })));
        ASSERT_TRUE(file.commit());
    }
    // A folder where the pack file goes: the replacement cannot land, whoever runs the test.
    const auto cleanup = qScopeGuard([&] {
        // The guard is set before the folder is made, so the folder is cleared even when a failed
        // ASSERT returns from the test early. Left behind, it would block every later save of a
        // style pack.
        QDir(stylePath()).removeRecursively();
        QFile::remove(source);
        StylePacks::remove(UserDefaults::standard());
    });
    ASSERT_TRUE(QDir().mkpath(stylePath()));
    // Created before the import, so that the one failed save falls within its count.
    const StoreFailureCounter failures(QStringLiteral("style-pack"), stylePath());
    const auto outcome = StylePacks::installFromFile(source);
    ASSERT_TRUE(std::holds_alternative<StylePack>(outcome)) << std::get<QString>(outcome).toStdString();
    EXPECT_EQ(StylePacks::rules(StyleCategory::work), QStringLiteral("Frasi brevi."));
    EXPECT_EQ(failures.count(), 1) << "the user is not told the pack was not saved";
    // The folder is still in place, so no file was written and the rules read above came from
    // memory.
    EXPECT_TRUE(QFileInfo(stylePath()).isDir());

    ASSERT_TRUE(QDir(stylePath()).removeRecursively());
    // The failed write was kept for another attempt. Now that the folder is gone it goes through,
    // and retryNow() answers true.
    EXPECT_TRUE(UnsavedWrites::shared().retryNow());
    // Without this the next line would be answered from memory and would pass even if nothing had
    // reached the disk.
    resetPackCaches();
    EXPECT_EQ(StylePacks::rules(StyleCategory::work), QStringLiteral("Frasi brevi.")) << "the file does not hold it";
}

TEST_F(PackStoreTest, AnInstalledDictionaryPackIsReadOnceAndRemoved)
{
    // The file is put in place directly, without the installer, so the store has to find and
    // decode it by itself.
    QSaveFile file(QDir(appSupportDirectory()).filePath(DictionaryPacks::kFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json(dictionaryObject({ "Zentrix", "Orlenz" })));
    ASSERT_TRUE(file.commit());
    // Needed because the store has not been told about the new file: an earlier answer of no pack
    // would still be in memory.
    resetPackCaches();
    EXPECT_EQ(DictionaryPacks::currentTerms(), (QStringList { QStringLiteral("Zentrix"), QStringLiteral("Orlenz") }));
    // The lowercased set is for lookups that ignore case; currentTerms() keeps the pack's own
    // spelling and order.
    EXPECT_TRUE(DictionaryPacks::lowercasedTerms().contains(QStringLiteral("zentrix")));
    DictionaryPacks::remove();
    // Both halves are checked, the remembered terms here and the file below, since clearing only
    // one would leave a pack that is gone until restart or one that comes back after it.
    EXPECT_TRUE(DictionaryPacks::currentTerms().isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(appSupportDirectory()).filePath(DictionaryPacks::kFileName)));
}

} // namespace
