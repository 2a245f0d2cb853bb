/*
 * Finds the font of the text beside the caret and builds the indicator's font from it. resolve()
 * answers from a short-lived cache or combines two sources: the per-application rules of
 * tableFontChoice() and the attributes the focused element reports, read by axFontChoice().
 * Reported attributes take precedence; the rules supply a missing size, or the whole answer when
 * nothing usable is reported. makeIndicatorFont() then turns the choice, or its absence, into a
 * QFont. resolve() changes m_cache without a lock, so a resolver should be used from one thread.
 */
#include "overlay/caret/CaretFontResolver.h"

#include "overlay/OverlayFonts.h"
#include "overlay/caret/CaretApps.h"
#include "platform/AppIdentityTable.h"
#include "platform/Log.h"
#include "platform/FileOpening.h"
#include "platform/KnownTerminals.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {
// Plain C strings keep the table constexpr; appFonts() converts them. The ids must be in lower
// case, since CaretApps::matchIn() looks them up that way.
struct Row {
    const char* appId;
    const char* family; // nullptr: none
    double size;
    bool monospace;
};

// Font of the text fields of well-known applications (keys are macOS identifiers, lower case); the terminals'
// are in their own table.
constexpr Row kAppFontTable[] = {
    { "com.apple.notes", nullptr, 13, false },
    { "com.apple.mobilesms", nullptr, 13, false },
    { "com.apple.reminders", nullptr, 13, false },
    { "com.apple.ical", nullptr, 13, false },
    { "com.apple.finder", nullptr, 13, false },
    { "com.apple.addressbook", nullptr, 13, false },
    { "com.apple.freeform", nullptr, 13, false },
    { "com.apple.systempreferences", nullptr, 13, false },
    { "com.apple.mail", "Helvetica", 12, false },
    { "com.apple.textedit", "Helvetica", 12, false },
    { "com.apple.iwork.pages", "Helvetica Neue", 11, false },
    { "com.apple.iwork.keynote", "Helvetica Neue", 13, false },
    { "com.apple.iwork.numbers", "Helvetica Neue", 10, false },
    { "com.apple.dt.xcode", nullptr, 11, true },
    { "net.whatsapp.whatsapp", nullptr, 14, false },
    { "desktop.whatsapp", nullptr, 14, false },
    { "ru.keepcoder.telegram", nullptr, 13, false },
    { "com.hnc.discord", nullptr, 12, false },
    { "com.tinyspeck.slackmacgap", nullptr, 11.5, false },
    { "notion.id", nullptr, 12, false },
    { "md.obsidian", nullptr, 12, false },
    { "com.anthropic.claudefordesktop", nullptr, 11.5, false },
    { "com.openai.chat", nullptr, 11.5, false },
    { "com.spotify.client", nullptr, 11, false },
    { "com.microsoft.teams2", nullptr, 12, false },
    { "com.figma.desktop", nullptr, 11.5, false },
    { "com.linear", nullptr, 11.5, false },
    { "org.whispersystems.signal-desktop", nullptr, 11.5, false },
    { "com.lemon.lvoverseas", nullptr, 12, false },
    { "com.adobe.photoshop", nullptr, 11, false },
    { "com.electron.wispr-flow", nullptr, 12, false },
};

struct AppFont {
    QString family; // empty: none
    double size = 0;
    bool monospace = false;
};

// Merges the table above with the terminals' fonts. Terminals are inserted last, so a terminal
// replaces a row with the same id; one without a caret font is left out.
const QHash<QString, AppFont>& appFonts()
{
    static const QHash<QString, AppFont> fonts = [] {
        QHash<QString, AppFont> all;
        for (const Row& row : kAppFontTable)
            all.insert(QString::fromLatin1(row.appId),
                { row.family ? QString::fromLatin1(row.family) : QString(), row.size, row.monospace });
        for (const KnownTerminals::Terminal& terminal : KnownTerminals::all())
            if (terminal.caretFont)
                all.insert(terminal.appId,
                    { terminal.caretFont->family, terminal.caretFont->size, terminal.caretFont->monospace });
        return all;
    }();
    return fonts;
}

// The same ids as a list, the form matchIn() takes. Their order is that of the hash and has no
// meaning, since matchIn() only tests membership.
const QStringList& tableKeys()
{
    static const QStringList keys = appFonts().keys();
    return keys;
}

// Lower case, compared with the whole name: "Fira Code" is found, "Fira Code Retina" is not.
const QStringList& monospaceFamilies()
{
    static const QStringList list { QStringLiteral("menlo"), QStringLiteral("monaco"), QStringLiteral("sf mono"),
        QStringLiteral("sfmono-regular"), QStringLiteral("courier"), QStringLiteral("courier new"),
        QStringLiteral("andale mono"), QStringLiteral("pt mono"), QStringLiteral("jetbrains mono"),
        QStringLiteral("fira code"), QStringLiteral("hack"), QStringLiteral("source code pro"),
        QStringLiteral("ibm plex mono"), QStringLiteral("iosevka"), QStringLiteral("cascadia code"),
        QStringLiteral("consolas") };
    return list;
}

// CSS placeholders that name no particular font; editorFontFamilies() drops them from a setting.
const QStringList& genericFamilies()
{
    static const QStringList list { QStringLiteral("monospace"), QStringLiteral("sans-serif"), QStringLiteral("serif"),
        QStringLiteral("system-ui"), QStringLiteral("ui-monospace"), QStringLiteral("cursive"),
        QStringLiteral("fantasy") };
    return list;
}

CaretFontChoice tableChoice(std::optional<QString> family, double size, bool monospace)
{
    return CaretFontChoice { std::move(family), size, QFont::Medium, monospace, QStringLiteral("tabella") };
}
} // namespace

// Uses the real font database and the user's configuration folder; the other constructor accepts
// replacements for both.
CaretFontResolver::CaretFontResolver()
    : CaretFontResolver(&CaretFontResolver::isFontFamilyInstalled,
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
{
}

CaretFontResolver::CaretFontResolver(FamilyInstalled installed, QString configFolder)
    : m_installed(std::move(installed))
    , m_configFolder(std::move(configFolder))
{
}

CaretFontResolver& CaretFontResolver::shared()
{
    static CaretFontResolver resolver;
    return resolver;
}

// Either source may be absent: a null element leaves the rules alone, a missing application id
// leaves the reported attributes alone. The outcome is cached and logged in both cases.
std::optional<CaretFontChoice> CaretFontResolver::resolve(CaretAccess::Element* element, int caretIndex,
    const std::optional<QString>& appId, const std::optional<QString>& title, const QDateTime& now)
{
    // The caret position is not part of the key, so moving into differently styled text of the
    // same window keeps the earlier font until the entry expires.
    const QString key = appId.value_or(QStringLiteral("?")) + QLatin1Char('\n') + title.value_or(QString());
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.cend() && cached->at.isValid() && cached->at.msecsTo(now) < kCacheMs)
        return cached->choice;
    // The rules are worked out even if the element will answer, because its answer may lack a
    // size.
    std::optional<CaretFontChoice> rules;
    if (appId) {
        std::optional<QString> settings;
        if (const auto path = editorSettingsPath(*appId)) {
            const std::unique_ptr<QFile> file = openFileForReading(*path);
            // A file that cannot be opened leaves the settings unset, and the rules then use their
            // default editor font.
            if (file)
                settings = QString::fromUtf8(file->readAll());
        }
        rules = tableFontChoice(*appId, title, settings);
    }
    std::optional<CaretFontChoice> result = element ? axFontChoice(*element, caretIndex) : std::nullopt;
    if (result) {
        // Only the size is borrowed: if Mail's text reports Georgia without a size, the result is
        // Georgia at the table's 12, still marked "ax".
        if (!result->size)
            result->size = rules ? rules->size : std::nullopt;
    } else {
        result = rules;
    }
    // An empty result is stored too, so a failed lookup is not repeated on every call.
    m_cache.insert(key, Entry { result, now });
    qv::log(fontLogLine(result));
    return result;
}

// Goes through browsers, code editors, office applications and then the table; the first group
// that matches decides. An application in none of them gives no choice, unlike a choice without a
// family, which means the system font.
std::optional<CaretFontChoice> CaretFontResolver::tableFontChoice(
    const QString& appId, const std::optional<QString>& title, const std::optional<QString>& settingsText) const
{
    // A family that is not installed becomes none, so the choice falls back to a system font
    // instead of naming one that cannot be drawn.
    const auto installedOr = [&](const QString& family) -> std::optional<QString> {
        return m_installed(family) ? std::optional<QString>(family) : std::nullopt;
    };
    const auto monospaceOf = [](const std::optional<QString>& family) { return family && isMonospaceFamily(*family); };
    if (CaretApps::isIn(CaretApps::browsers(), appId)) {
        const QString t = title.value_or(QString()).toLower();
        // In a browser the window title is the only hint at the page, in English or Italian. A
        // title containing "Google Docs" gives size 11, and Docs wins if Gmail appears as well.
        const bool docs = t.contains(QLatin1String("google docs")) || t.contains(QLatin1String("documenti google"));
        if (docs || t.contains(QLatin1String("gmail"))) {
            const auto family = installedOr(QStringLiteral("Arial"));
            return tableChoice(family, docs ? 11 : 13, monospaceOf(family));
        }
        return tableChoice(std::nullopt, 13, false);
    }
    if (CaretApps::isIn(CaretApps::codeEditors(), appId)) {
        std::optional<QString> family;
        if (settingsText)
            if (const auto families = editorFontFamilies(*settingsText))
                for (const QString& candidate : *families)
                    if (m_installed(candidate)) {
                        family = candidate;
                        break;
                    }
        if (!family)
            family = installedOr(QStringLiteral("Menlo"));
        // Monospace stays true even without a family, so makeIndicatorFont() picks the system's
        // fixed font.
        return tableChoice(family, 12, true);
    }
    if (const auto size = officeFontSize(appId)) {
        auto family = installedOr(QStringLiteral("Aptos"));
        if (!family)
            family = installedOr(QStringLiteral("Helvetica Neue"));
        return tableChoice(family, *size, monospaceOf(family));
    }
    if (const auto key = CaretApps::matchIn(tableKeys(), appId)) {
        const AppFont font = appFonts().value(*key);
        // For an entry with a family, monospace follows from the family name and not from the
        // entry's flag. It is judged on the wanted name, so a missing Menlo is still replaced by a
        // fixed font.
        if (!font.family.isEmpty())
            return tableChoice(installedOr(font.family), font.size, isMonospaceFamily(font.family));
        return tableChoice(std::nullopt, font.size, font.monospace);
    }
    return std::nullopt;
}

std::optional<CaretFontChoice> CaretFontResolver::axFontChoice(CaretAccess::Element& element, int caretIndex)
{
    // Reads the character before the caret, whose style the typed text usually continues: caret 5
    // reads position 4, carets 0 and 1 read position 0.
    const int location = caretIndex <= 1 ? 0 : caretIndex - 1;
    auto font = element.fontAt(location, 1);
    // The position may have no attributes, for example past the end of the text; the first
    // character is then tried.
    if (!font && location != 0)
        font = element.fontAt(0, 1);
    if (!font)
        return std::nullopt;
    return fontChoiceFromAttributes(*font);
}

std::optional<CaretFontChoice> CaretFontResolver::fontChoiceFromAttributes(const CaretAccess::Font& font)
{
    // A weight by itself says too little to count as a known font.
    if (!font.family && !font.size)
        return std::nullopt;
    const int weight = font.weight ? std::clamp(*font.weight, 100, 900) : int(QFont::Medium);
    bool monospace = font.family && isMonospaceFamily(*font.family);
    // The database is asked just for installed families, because QFontInfo would otherwise
    // describe the substitute font. The size 12 does not influence the result.
    if (font.family && !monospace && isFontFamilyInstalled(*font.family))
        monospace = QFontInfo(QFont(*font.family, 12)).fixedPitch();
    return makeAXFontChoice(font.family, font.size, monospace, weight);
}

// Cleans up reported values. Names of system fonts become no family, which CaretFontChoice reads
// as the system font, and names of the monospaced system font also set the flag: "SF Mono" turns
// into no family with monospace true.
std::optional<CaretFontChoice> CaretFontResolver::makeAXFontChoice(
    std::optional<QString> family, std::optional<double> size, bool monospace, int weight)
{
    if (family) {
        const QString f = family->toLower();
        if (f.startsWith(QLatin1Char('.')) || f.startsWith(QLatin1String("system font")) || f == QLatin1String("sf pro")
            || f == QLatin1String("sf pro text") || f == QLatin1String("sf pro display")
            || f == QLatin1String("system-ui")) {
            family.reset();
        } else if (f.contains(QLatin1String("monospaced")) || f == QLatin1String("sf mono")
            || f == QLatin1String("sfmono-regular") || f == QLatin1String("monospace")) {
            family.reset();
            monospace = true;
        }
    }
    // An unusable size is dropped without rejecting the rest, so resolve() can still fill it in
    // from the rules.
    if (size && !(std::isfinite(*size) && *size > 1 && *size < 200))
        size.reset();
    // A plain system font without a size carries no information; returning none lets resolve() use
    // the rules in full.
    if (!family && !size && !monospace)
        return std::nullopt;
    return CaretFontChoice { std::move(family), size, weight, monospace, QStringLiteral("ax") };
}

// Builds the path without checking that the file exists. matchIn() returns the list's own id, so
// an application known through the identity table reaches the same branches.
std::optional<QString> CaretFontResolver::editorSettingsPath(const QString& appId) const
{
    const auto editor = CaretApps::matchIn(CaretApps::codeEditors(), appId);
    if (!editor || m_configFolder.isEmpty())
        return std::nullopt;
    QString tail;
    if (*editor == QLatin1String("com.microsoft.vscode") || *editor == QLatin1String("com.visualstudio.code.oss"))
        tail = QStringLiteral("Code/User/settings.json");
    else if (*editor == QLatin1String("com.microsoft.vscodeinsiders"))
        tail = QStringLiteral("Code - Insiders/User/settings.json");
    else if (*editor == QLatin1String("com.todesktop.230313mzl4w4u92"))
        tail = QStringLiteral("Cursor/User/settings.json");
    else if (*editor == QLatin1String("com.exafunction.windsurf") || *editor == QLatin1String("com.codeium.windsurf"))
        tail = QStringLiteral("Windsurf/User/settings.json");
    else
        return std::nullopt;
    return m_configFolder + QLatin1Char('/') + tail;
}

std::optional<QStringList> CaretFontResolver::editorFontFamilies(const QString& settingsText)
{
    // Searches the raw text instead of parsing JSON, so comments in the settings file do not get
    // in the way. The first occurrence is taken.
    static const QRegularExpression setting(QStringLiteral("\"editor\\.fontFamily\"\\s*:\\s*\"([^\"]*)\""));
    const auto match = setting.match(settingsText);
    if (!match.hasMatch())
        return std::nullopt;
    QStringList families;
    // Splits the value into clean names in their given order: "'Fira Code', Menlo, monospace"
    // yields Fira Code and Menlo.
    for (const QString& piece : match.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qsizetype from = 0, to = piece.size();
        const auto strip = [](QChar c) {
            return c == QLatin1Char(' ') || c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('\\');
        };
        // Trims quotes, blanks and backslashes from both ends but keeps those inside the name. The
        // bounds cannot cross, so a piece made up of such characters becomes empty and is skipped.
        while (from < to && strip(piece[from]))
            ++from;
        while (to > from && strip(piece[to - 1]))
            --to;
        const QString family = piece.mid(from, to - from);
        if (!family.isEmpty() && !genericFamilies().contains(family.toLower()))
            families.append(family);
    }
    if (families.isEmpty())
        return std::nullopt;
    return families;
}

std::optional<double> CaretFontResolver::officeFontSize(const QString& appId)
{
    static const QStringList keys { QStringLiteral("com.microsoft.word"), QStringLiteral("com.microsoft.powerpoint"),
        QStringLiteral("com.microsoft.outlook"), QStringLiteral("com.microsoft.excel") };
    const auto key = CaretApps::matchIn(keys, appId);
    if (!key)
        return std::nullopt;
    // The position in keys selects the size: the first two get 12, the others 11. Reordering the
    // list changes the sizes.
    return keys.indexOf(*key) < 2 ? 12.0 : 11.0;
}

// Ignores case, and reads the family list anew on each call, so newly installed fonts are noticed.
bool CaretFontResolver::isFontFamilyInstalled(const QString& family)
{
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.cbegin(), families.cend(),
        [&](const QString& name) { return name.compare(family, Qt::CaseInsensitive) == 0; });
}

bool CaretFontResolver::isMonospaceFamily(const QString& family)
{
    return monospaceFamilies().contains(family.toLower());
}

QFont CaretFontResolver::makeIndicatorFont(const std::optional<CaretFontChoice>& choice, double scale)
{
    // The limits apply after scaling: size 13 at scale 2 gives 26 and is cut to 20, size 11 at 0.8
    // gives 8.8 and is raised to 10. Without a size, 10.5 is scaled.
    const double size = std::clamp(scale * (choice && choice->size ? *choice->size : 10.5), 10.0, 20.0);
    // The fixed system font is used only when no family is named. A named family that is not
    // installed leaves the general system font in place.
    QFont font = QFontDatabase::systemFont(
        choice && choice->monospace && !choice->family ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    if (choice) {
        if (choice->family && isFontFamilyInstalled(*choice->family))
            font.setFamily(*choice->family);
        font.setWeight(QFont::Weight(std::clamp(choice->weight, 100, 900)));
    } else {
        // The brand look: a semibold serif where one is installed.
        font.setWeight(QFont::DemiBold);
        // QFontInfo tells which real family the generic name resolves to, and that name is what
        // the font gets.
        const QFont serif(QStringLiteral("serif"));
        if (QFontInfo(serif).styleHint() == QFont::Serif || !QFontInfo(serif).family().isEmpty())
            font.setFamily(QFontInfo(serif).family());
    }
    return OverlayFonts::sized(font, size);
}

// A monospaced choice without a family, 12 points, from the attributes reads "caret font:
// famiglia=sistema-mono corpo=12.0 via=ax".
QString CaretFontResolver::fontLogLine(const std::optional<CaretFontChoice>& choice)
{
    if (!choice)
        return QStringLiteral("caret font: famiglia=marchio corpo=— via=ripiego");
    const QString family
        = choice->family.value_or(choice->monospace ? QStringLiteral("sistema-mono") : QStringLiteral("sistema"));
    const QString size = choice->size ? QString::asprintf("%.1f", *choice->size) : QStringLiteral("—");
    // Filling the three places in one arg() call keeps a percent sign in a family name from being
    // taken for a placeholder.
    return QStringLiteral("caret font: famiglia=%1 corpo=%2 via=%3").arg(family, size, choice->via);
}
