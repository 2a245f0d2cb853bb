/*
 * Builds small text widgets and padded holders for settings pages, with one helper giving the
 * texts their common font and colour. Each function returns a new widget without a parent, which
 * the caller must place in a layout or otherwise own. The holders own what is put in their
 * layouts.
 */
#include "uikit/PanelTexts.h"

#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/PanelMetrics.h"

#include <QHBoxLayout>

namespace PanelTexts {

namespace {
KitText* quiet(const QString& text, bool wraps)
{
    // The colour is passed as a function of the theme, not as a fixed value.
    return new KitText(
        text, KitPaint::systemFont(PanelMetrics::captionPoints), [](const QVTheme& t) { return t.textAt(0.64); },
        wraps);
}
} // namespace

QWidget* caption(const QString& text)
{
    return quiet(text, true);
}

QWidget* footnote(const QString& text)
{
    auto* holder = new QWidget;
    holder->setMaximumWidth(int(PanelMetrics::groupMaxWidth));
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(int(PanelMetrics::subheadLeading), 0, 0, 0);
    layout->addWidget(quiet(text, true));
    return holder;
}

QWidget* footerLinks(const QString& left, const QString& right)
{
    auto* holder = new QWidget;
    holder->setMaximumWidth(int(PanelMetrics::groupMaxWidth));
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(quiet(left, false));
    // The stretch takes the spare width and so pushes the two texts to opposite ends.
    layout->addStretch(1);
    layout->addWidget(quiet(right, false));
    return holder;
}

QWidget* block(QWidget* content)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    const int p = int(PanelMetrics::blockPadding);
    layout->setContentsMargins(p, p, p, p);
    layout->addWidget(content, 1);
    return holder;
}

} // namespace PanelTexts
