/*
 * Logs that no sheet is shown, then runs done when there is one.
 */
#include "insights/HighlightsPresenter.h"

#include "platform/Log.h"

void NullHighlightsPresenter::present(InsightsView&, const HighlightsData&, std::function<void()> done)
{
    qv::log(QStringLiteral("insights: nessuno presenta i momenti salienti"));
    if (done)
        done();
}
