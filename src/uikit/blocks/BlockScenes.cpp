/*
 * Lists the sample scenes of the page blocks, each with a function that makes a new widget filled
 * with fixed texts. Building the list makes no widget; that waits until a scene's function is
 * called. The functions ignore the color scheme they are given, so the widgets themselves have to
 * follow it when they paint.
 */
#include "uikit/blocks/BlockScenes.h"

#include "uikit/blocks/AudioRenameSheet.h"
#include "uikit/blocks/MainPageHeader.h"
#include "uikit/blocks/MainPromoBanner.h"
#include "uikit/blocks/QVUnderlineTabBar.h"
#include "uikit/QVButton.h"
#include "uikit/StillScheduler.h"

namespace BlockScenes {

namespace {
// The flag picks the form of the secondary action, a clickable link or plain text. The rest of the
// content is the same, so the two banner scenes differ there alone.
MainPromoBanner::Content teamBanner(bool withSecondaryLink)
{
    MainPromoBanner::Content content;
    // The parts are joined with nothing between them, so the spaces belong to the parts: "Il " and
    // "Dizionario" read as "Il Dizionario".
    content.titleParts = { { QStringLiteral("Il "), false }, { QStringLiteral("Dizionario"), true },
        { QStringLiteral(" condiviso col tuo team"), false } };
    content.subtitle = QStringLiteral("Nomi propri, brand e gergo tecnico: aggiungili una volta e condividili con il "
                                      "team, Quenvale li scriverà esattamente così.");
    content.primary = QStringLiteral("Provalo");
    content.secondary = QStringLiteral("Come funziona");
    // Without a picture of this name the banner paints its gradient instead.
    content.bgImage = QStringLiteral("ill-speaking");
    content.secondaryLink = withSecondaryLink;
    content.closable = true;
    return content;
}
} // namespace

QList<UIShots::Scene> scenes()
{
    return {
        { QStringLiteral("page-header"), 760, 90,
            [](ColorScheme) {
                // Both optional parts of the header are in use here, the tag and the trailing
                // control.
                return UIShots::padded(
                    new MainPageHeader(QStringLiteral("Dizionario"), true,
                        new QVButton(QStringLiteral("Aggiungi"), { ButtonLook::Style::primary, true })),
                    24);
            } },
        { QStringLiteral("promo-banner"), 860, 300,
            [](ColorScheme) { return UIShots::padded(new MainPromoBanner(teamBanner(false)), 30); } },
        { QStringLiteral("promo-banner-link"), 860, 300,
            [](ColorScheme) { return UIShots::padded(new MainPromoBanner(teamBanner(true)), 30); } },
        { QStringLiteral("rename-sheet"), 600, 280,
            [](ColorScheme) {
                // The callbacks do nothing, so saving or cancelling leaves the sheet as it is.
                return new AudioRenameSheet(
                    QStringLiteral("Riunione del lunedì"), [] {}, [](const QString&) {});
            } },
        { QStringLiteral("underline-tabs"), 560, 80,
            [](ColorScheme) {
                return UIShots::padded(
                    new QVUnderlineTabBar({ { QStringLiteral("yours"), QStringLiteral("Le tue dettature"), false },
                                              { QStringLiteral("imported"), QStringLiteral("Importati"), true } },
                        QStringLiteral("imported"), Clock::system(), stillFrames()),
                    24);
            } },
    };
}

} // namespace BlockScenes
