#pragma once

#include <QColor>
#include <QList>
#include <QString>

// Contact sheets of the program's own icons (QUENVALE_ICON_SHEET names the folder): the icons at both
// pixel densities on the light and the dark page, the status icons also in the accent tints, and the
// large illustrations at double density. Drawn straight into bitmaps, no window.
namespace IconSheet {

struct Icon {
    QString name;
    int points;
    bool isTemplate;
};
struct Hero {
    QString name;
    int pixels;
    int points;
};
struct Background {
    QString name;
    QColor colour;
};

[[nodiscard]] const QList<Icon>& icons();
[[nodiscard]] const QList<Hero>& heroes();
[[nodiscard]] const QList<Background>& backgrounds();
// The file names in the order written.
[[nodiscard]] QStringList fileNames();

// Acts only when QUENVALE_ICON_SHEET holds a folder; the number of sheets that could not be written.
int render();

} // namespace IconSheet
