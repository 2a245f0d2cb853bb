#pragma once

#include "overlay/caret/CaretFontChoice.h"
#include "platform/CaretAccess.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The font of the focused text for the caret indicator: what the application reports for the
// character before the caret, completed by fixed rules per application. Answers are kept 2 s per
// application and window title. Main thread only.
class CaretFontResolver final {
public:
    using FamilyInstalled = std::function<bool(const QString&)>;

    CaretFontResolver();
    // For tests: which families count as installed, and where the editors keep their settings.
    CaretFontResolver(FamilyInstalled installed, QString configFolder);

    // The one the caret locator uses.
    static CaretFontResolver& shared();

    [[nodiscard]] std::optional<CaretFontChoice> resolve(CaretAccess::Element* element, int caretIndex,
        const std::optional<QString>& appId, const std::optional<QString>& title, const QDateTime& now);

    // The application rules.
    [[nodiscard]] std::optional<CaretFontChoice> tableFontChoice(
        const QString& appId, const std::optional<QString>& title, const std::optional<QString>& settingsText) const;
    // The focused text's attributes.
    [[nodiscard]] static std::optional<CaretFontChoice> axFontChoice(CaretAccess::Element& element, int caretIndex);
    [[nodiscard]] static std::optional<CaretFontChoice> fontChoiceFromAttributes(const CaretAccess::Font& font);
    [[nodiscard]] static std::optional<CaretFontChoice> makeAXFontChoice(
        std::optional<QString> family, std::optional<double> size, bool monospace, int weight);

    [[nodiscard]] std::optional<QString> editorSettingsPath(const QString& appId) const;
    [[nodiscard]] static std::optional<QStringList> editorFontFamilies(const QString& settingsText);
    [[nodiscard]] static std::optional<double> officeFontSize(const QString& appId);
    [[nodiscard]] static bool isFontFamilyInstalled(const QString& family);
    [[nodiscard]] static bool isMonospaceFamily(const QString& family);

    // The indicator's font for a choice at a scale, 10 … 20 pt; without a choice the brand look.
    [[nodiscard]] static QFont makeIndicatorFont(const std::optional<CaretFontChoice>& choice, double scale);
    [[nodiscard]] static QString fontLogLine(const std::optional<CaretFontChoice>& choice);

    static constexpr qint64 kCacheMs = 2000;

private:
    struct Entry {
        std::optional<CaretFontChoice> choice;
        QDateTime at;
    };
    FamilyInstalled m_installed;
    QString m_configFolder;
    QHash<QString, Entry> m_cache; // key: application id or "?", a line feed, the title
};
