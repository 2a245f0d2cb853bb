/*
 * Shows the highlights sheet in a dialog that deletes itself once closed, then reports back
 * through done. present returns at once, since open does not wait for the dialog.
 */
#include "insights/DialogHighlightsPresenter.h"

#include "insights/HighlightsData.h"
#include "insights/HighlightsSheet.h"
#include "insights/InsightsView.h"
#include "uikit/QVTheme.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

DialogHighlightsPresenter::DialogHighlightsPresenter(UserDefaults& defaults, Scheduler& scheduler)
    : m_defaults(defaults)
    , m_scheduler(scheduler)
{
}

void DialogHighlightsPresenter::present(InsightsView& screen, const HighlightsData& data, std::function<void()> done)
{
    auto* dialog = new QDialog(screen.window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Highlights"));
    dialog->setWindowModality(Qt::WindowModal);
    QVTheme::setScheme(dialog, QVTheme::schemeOf(&screen));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // The sheet's close callback holds the dialog weakly, so a call after its deletion does
    // nothing.
    QPointer<QDialog> weak(dialog);
    layout->addWidget(new HighlightsSheet(
        data,
        [weak] {
            if (weak)
                weak->close();
        },
        m_defaults, m_scheduler));
    // The dialog's destruction runs done, and the screen as context drops the connection if the
    // screen goes first.
    QObject::connect(dialog, &QObject::destroyed, &screen, [done = std::move(done)] {
        if (done)
            done();
    });
    dialog->open();
}
