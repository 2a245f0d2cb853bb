#pragma once

#include "insights/AppIconSource.h"
#include "insights/InsightsCards.h"
#include "insights/InsightsMotion.h"

#include <QIcon>
#include <QWidget>

#include <memory>

class QPainter;
struct QVTheme;

// One card of the insights screen: paints its CardContent in the card container (padding 20, radius 18,
// the surface fill and a divider outline), with the entrance of its position. A bare card (the
// unlock banner) has no container.
class InsightsCardView final : public QWidget {
    Q_OBJECT
public:
    // The applications card asks the icons of its rows.
    InsightsCardView(CardContent content, int position, std::shared_ptr<const AppIconSource> icons, bool bare = false,
        QWidget* parent = nullptr);

    void setContent(CardContent content);
    [[nodiscard]] const CardContent& content() const { return m_content; }
    void setMotion(const InsightsMotion& motion);
    [[nodiscard]] const InsightsMotion& motion() const { return m_motion; }
    [[nodiscard]] int position() const { return m_position; }

    // The height of the content stacked in a width (the padding not included).
    [[nodiscard]] static double contentHeight(const CardContent& content, double width);
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    // As narrow as its pieces that cannot wrap allow (a big figure, the pills, a bar with its icon, the heat map):
    // narrower, their words would be cut.
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] static double minimumContentWidth(const CardContent& content);

    static constexpr double padding = 20;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintCard(QPainter& painter) const;
    void paintItem(QPainter& painter, const CardItem& item, const QRectF& rect, const QVTheme& theme) const;

    CardContent m_content;
    int m_position;
    bool m_bare;
    InsightsMotion m_motion;
    std::shared_ptr<const AppIconSource> m_icons;
};
