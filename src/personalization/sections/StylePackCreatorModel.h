#pragma once

#include "personalization/PackFiles.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

// The rules of the style pack creator: what may be exported, the default openings, the preview lines,
// the pack it builds, the file name it proposes and the file it writes.
namespace StylePackCreatorModel {

// The first tone's sample of the category's writing context, in the interface language.
[[nodiscard]] QString defaultPackOpening(const QString& categoryKey);
// The opening, the context's reply, then its further lines alternating between the two speakers.
[[nodiscard]] QList<PackLine> packPreviewLines(const QString& categoryKey, const QString& opening);
[[nodiscard]] QString packRulesInstruction(const QString& rules);
[[nodiscard]] QString packFileSlug(const QString& text);
[[nodiscard]] QString suggestedPackFileName(const QString& company, const QString& name);

struct Draft {
    QString nome;
    QString azienda;
    QMap<QString, QString> regole;
    QMap<QString, QString> aperture;

    [[nodiscard]] bool canExport() const;
    // The sanitized pack of the draft at that moment.
    [[nodiscard]] StylePack pack(const QDateTime& now) const;
};

// Writes the pack atomically; false when it could not be written (the file is then as it was).
[[nodiscard]] bool writeStylePackFile(const StylePack& pack, const QString& path);

} // namespace StylePackCreatorModel
