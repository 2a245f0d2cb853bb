#pragma once

#include <QFont>
#include <QString>

#include <optional>

// The font of the text next to the caret, as far as it is known.
struct CaretFontChoice {
    std::optional<QString> family; // none: the system font
    std::optional<double> size; // points; none: the indicator's default size
    int weight = QFont::Medium; // 100 … 900
    bool monospace = false; // the monospaced system font when no family applies
    QString via; // "ax" (the text's attributes) or "tabella" (the application rules)
    bool operator==(const CaretFontChoice&) const = default;
};
