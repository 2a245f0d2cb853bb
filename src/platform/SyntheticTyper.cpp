/*
 * Supplies the typer for sessions where no key can be posted: it sends nothing and reports every
 * grapheme of the text as unsent, with the reason.
 */
#include "platform/SyntheticTyper.h"

#include <QTextBoundaryFinder>

namespace {
class NullSyntheticTyper final : public SyntheticTyper {
public:
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override
    {
        return QStringLiteral("scrittura sintetica non disponibile senza X11 (sessione Wayland o nessun display)");
    }
    Result typeText(const QString& text, const Options&) override
    {
        Result result;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        while (finder.toNextBoundary() != -1)
            ++result.graphemesTotal;
        // For an empty text both counts are 0 and equal; the error still makes complete() false.
        result.error = unavailableReason();
        return result;
    }
    bool postKeyStroke(quint32, quint32) override { return false; }
};
} // namespace

std::shared_ptr<SyntheticTyper> SyntheticTyper::makeNull()
{
    return std::make_shared<NullSyntheticTyper>();
}
