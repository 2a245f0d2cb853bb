#include "core/L10nTables.h"

#include <array>

namespace {
// The rows arrive with the localization tables; until then every table is empty and texts fall back to English.
const std::array<const char*, 10> kTableCodes { "zh", "hi", "es", "fr", "ar", "bn", "pt", "ru", "ur", "de" };

struct Tables {
    QHash<QString, L10nTable> byCode;
    Tables()
    {
        for (const char* code : kTableCodes)
            byCode.insert(QString::fromLatin1(code), L10nTable());
    }
};
} // namespace

const L10nTable* l10nTable(const QString& code)
{
    static const Tables tables;
    const auto it = tables.byCode.constFind(code);
    return it == tables.byCode.cend() ? nullptr : &it.value();
}
