#pragma once

#include <QList>
#include <QWidget>

class InsightsCardView;

// A row of cards that share its width equally, spacing 18, aligned at the top: each card keeps the
// height its content needs.
class InsightsCardRow final : public QWidget {
    Q_OBJECT
public:
    explicit InsightsCardRow(QList<InsightsCardView*> cards, QWidget* parent = nullptr);

    [[nodiscard]] const QList<InsightsCardView*>& cards() const { return m_cards; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int spacing = 18;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] int cardWidth(int width) const;
    QList<InsightsCardView*> m_cards;
};
