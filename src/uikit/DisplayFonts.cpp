/*
 * Finds the serif faces for titles and builds fonts from them. The first faceName() call triggers
 * a single registration of the whole table, whose results sit in names at the same indices as
 * faces(). displayTitleFont() uses index 0 and displayItalicFont() index 1, so reordering the
 * table changes both.
 */
#include "uikit/DisplayFonts.h"

#include "uikit/ResourceBundle.h"

#include <QFontDatabase>

#include <mutex>

namespace {
std::array<std::optional<QString>, 4> names;
int registrations = 0;

// Tries the bundled file first, then the installed family. The family name is asked from Qt after
// loading, because a font's family need not match its file name; a file that fails to load (id
// below 0) falls through to the installed face.
std::optional<QString> registerFace(const DisplayFonts::Face& face)
{
    if (auto path = ResourceBundle::shared().onboardingAssetURL(face.fileName, QStringLiteral("ttf"))) {
        const int id = QFontDatabase::addApplicationFont(*path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.first();
    }
    if (!face.installedFamily.isEmpty() && QFontDatabase::families().contains(face.installedFamily))
        return face.installedFamily;
    return std::nullopt;
}
} // namespace

const std::array<DisplayFonts::Face, 4>& DisplayFonts::faces()
{
    // EB Garamond (Debian fonts-ebgaramond) stands in for the title faces when their files are absent.
    static const std::array<Face, 4> table = { {
        { QStringLiteral("Newsreader20pt-Medium"), QStringLiteral("EB Garamond"), false },
        { QStringLiteral("Newsreader20pt-MediumItalic"), QStringLiteral("EB Garamond"), true },
        { QStringLiteral("InstrumentSerif-Regular"), {}, false },
        { QStringLiteral("InstrumentSerif-Italic"), {}, true },
    } };
    return table;
}

void DisplayFonts::registerDisplayFonts()
{
    // Concurrent first callers wait here until names is filled; later calls skip the work.
    static std::once_flag once;
    std::call_once(once, [] {
        ++registrations;
        for (size_t i = 0; i < faces().size(); ++i)
            names[i] = registerFace(faces()[i]);
    });
}

std::optional<QString> DisplayFonts::faceName(int index)
{
    registerDisplayFonts();
    // An index of -1 or 4 gives none, the same answer as a face that was not found.
    if (index < 0 || index >= int(names.size()))
        return std::nullopt;
    return names[size_t(index)];
}

int DisplayFonts::registrationCount()
{
    return registrations;
}

QFont DisplayFonts::titleFont(double pointSize, const std::optional<QString>& family, bool italic)
{
    QFont font;
    if (family) {
        font.setFamily(*family);
    } else {
        font.setFamily(QStringLiteral("serif"));
        font.setStyleHint(QFont::Serif);
        font.setWeight(QFont::Medium);
    }
    // Points of the kit are logical pixels.
    font.setPixelSize(qRound(pointSize));
    font.setItalic(italic);
    return font;
}

QFont displayTitleFont(double pointSize)
{
    return DisplayFonts::titleFont(pointSize, DisplayFonts::faceName(0), false);
}

QFont displayItalicFont(double pointSize)
{
    return DisplayFonts::titleFont(pointSize, DisplayFonts::faceName(1), true);
}
