#pragma once

#include "insights/HighlightsData.h"

#include <QWidget>

#include <functional>

class HighlightsCardView;
class QVButton;
class Scheduler;
class UserDefaults;

// The highlights sheet: the title with its close button, the card's preview at 0.78 and the row of
// colour swatches with the share button. The colour starts from the stored choice and every swatch
// press stores the new one.
class HighlightsSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr double scala = 0.78;
    static constexpr double sheetWidth = 547.2;

    // The colour is read from and stored in defaults; the card's icons keep time on scheduler. Both outlive the
    // sheet.
    HighlightsSheet(HighlightsData data, std::function<void()> onClose, UserDefaults& defaults, Scheduler& scheduler,
        QWidget* parent = nullptr);

    [[nodiscard]] HighlightsCardColor colour() const { return m_colour; }
    void chooseColour(HighlightsCardColor colour);
    [[nodiscard]] QRectF swatchRect(int index) const;
    [[nodiscard]] QRectF closeRect() const;
    [[nodiscard]] HighlightsCardView* preview() const { return m_preview; }
    [[nodiscard]] QVButton* shareButton() const { return m_share; }
    // Replaces what the share button does (tests); by default it renders, writes and offers the image.
    void setShareAction(std::function<void(const HighlightsData&, HighlightsCardColor)> share);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] double controlsTop() const;

    HighlightsData m_data;
    std::function<void()> m_onClose;
    UserDefaults& m_defaults;
    HighlightsCardColor m_colour;
    HighlightsCardView* m_preview;
    QVButton* m_share;
};
