#pragma once

#include "personalization/PackFiles.h"
#include "uikit/blocks/QVUnderlineTabBar.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The fixed content of the style section, rebuilt in the interface language on every call: the tabs, the
// cleanup levels with their sample, and one writing context per style category.
namespace StyleData {

struct Tone {
    QString id;
    QString title;
    QString subtitle;
    QString body;
};

struct AppIcon {
    QString symbol;
    QColor tint;
};

struct Context {
    QString id;
    QString bannerTitle;
    QList<AppIcon> icons;
    QList<Tone> tones;
    int speaker = 0; // position among the demo speakers
    int replySpeaker = 0;
    QString reply;
    QStringList more;
};

[[nodiscard]] QList<QVUnderlineTab> tabs();
[[nodiscard]] QList<Tone> cleanupLevels();
[[nodiscard]] QStringList cleanupExchange();
[[nodiscard]] QList<Context> contexts();
// The context of that id; the personal one for any other text.
[[nodiscard]] Context context(const QString& id);
// The first names of the four demo speakers.
[[nodiscard]] QStringList speakerNames();

} // namespace StyleData

// One tone card of the style section.
struct StyleCardModel {
    QString id;
    QString title;
    QString subtitle;
    QList<PackLine> base;
    QList<PackLine> more;
    bool operator==(const StyleCardModel&) const = default;

    // The context's three tone cards, then the pack's card when the pack has preview lines for the category.
    [[nodiscard]] static QList<StyleCardModel> cards(const QString& categoryRaw, const std::optional<StylePack>& pack);
};
