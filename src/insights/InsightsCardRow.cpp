#include "insights/InsightsCardRow.h"

#include "insights/InsightsCardView.h"

#include <algorithm>

InsightsCardRow::InsightsCardRow(QList<InsightsCardView*> cards, QWidget* parent)
    : QWidget(parent)
    , m_cards(std::move(cards))
{
    for (InsightsCardView* card : m_cards)
        card->setParent(this);
    // The cards' texts wrap, so the row's height follows its width: a fixed policy would hold it to the
    // height at its size hint's width and cut the cards of a narrower window.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int InsightsCardRow::cardWidth(int width) const
{
    const int n = std::max<int>(1, int(m_cards.size()));
    return std::max(0, (width - spacing * (n - 1)) / n);
}

int InsightsCardRow::heightForWidth(int width) const
{
    int height = 0;
    for (const InsightsCardView* card : m_cards)
        height = std::max(height, card->heightForWidth(cardWidth(width)));
    return height;
}

QSize InsightsCardRow::sizeHint() const
{
    const int width = 860;
    return { width, heightForWidth(width) };
}

QSize InsightsCardRow::minimumSizeHint() const
{
    // Each card at least as wide as the narrowest card of the row can be without cutting its words.
    int card = 180;
    for (const InsightsCardView* each : m_cards)
        card = std::max(card, each->minimumSizeHint().width());
    const int n = int(m_cards.size());
    const int width = n * card + spacing * std::max(0, n - 1);
    return { width, heightForWidth(width) };
}

void InsightsCardRow::resizeEvent(QResizeEvent*)
{
    const int w = cardWidth(width());
    int x = 0;
    for (InsightsCardView* card : m_cards) {
        card->setGeometry(x, 0, w, card->heightForWidth(w));
        x += w + spacing;
    }
}
