#pragma once

#include "agent/hud/AgentHUDCardLayout.h"
#include "agent/hud/AgentHUDGlass.h"
#include "agent/hud/AgentHUDRender.h"
#include "overlay/AgentCardPresenter.h"
#include "uikit/KitPaintedRows.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

// The agent card: paints one AgentHUDRender as its layout says and turns clicks, keys and swipes into
// answer ids. Knows nothing of agents or sessions. Never takes the keyboard focus.
class AgentHUDView final : public QWidget, public AgentCardView, private KitPaintedRows::Source {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentHUDView)
public:
    using Style = AgentHUDCardLayout::Style;
    enum class ScrollPhase { began, changed, ended, cancelled };

    // A notch card folding into the bar: its content stays laid out at the width it had and fades
    // out during the first 35 % of the movement.
    struct CloseMorph {
        double p = 0; // eased progress 0…1
        double fade = 1; // opacity of the content, 1 → 0
        double frozenWidth = 0;
        std::optional<QRectF> brandTo; // where the bar draws its logo, in the bar's coordinates
        double toHeight = 0; // the bar's height
        // The state at raw progress t of a close that started from the template.
        static CloseMorph at(double t, const CloseMorph& from);
        // Where the header's logo is drawn during the close, in the view's y-down coordinates: it flies
        // from its header place (top: the content's top line, y-up) to brandTo, kept at 22 pt high
        // without brandTo.
        [[nodiscard]] QRectF logoRect(const QRectF& bounds, double top, double logoWidth) const;
        bool operator==(const CloseMorph&) const = default;
    };

    // defaults: the user's settings its colours follow (outlive the view).
    AgentHUDView(const UserDefaults& defaults, Style style, QWidget* parent = nullptr);

    void setGlass(const AgentHUDGlass& glass);
    // A new card clears the highlighted row and restarts the dots' phase; the same card keeps both.
    void setRender(const AgentHUDRender& render);
    void setExpanded(bool expanded) override;
    void setAnswersAlpha(double alpha) override;
    void setWidthCap(double cap);
    void setLayoutWidth(double width);
    void setContentAlpha(double alpha);
    void setCloseMorph(std::optional<CloseMorph> morph);
    // The brand logo of the header (one image for the run; none when the artwork is missing).
    [[nodiscard]] static const QImage& headerLogo();
    // The top of the black shape of a notch card, y-up in view coordinates; none in the other styles.
    [[nodiscard]] std::optional<double> notchMaskBottom() const;
    // The notch card's outline over the bounds (y-down): a top edge across the whole width, flaring
    // into the band above, a body narrower by the shoulders and round bottom corners of at most radius.
    [[nodiscard]] static QPainterPath notchCardShape(const QRectF& bounds, double radius);
    // The card's geometry, mask and alpha for the edge diagnostics.
    [[nodiscard]] QString layerDiagnostics() const;
    [[nodiscard]] std::optional<CloseMorph> closeMorph() const { return m_closeMorph; }
    [[nodiscard]] double layoutWidth() const { return m_layoutWidth; }
    // The countdown ring; redrawn only for a change above a thousandth.
    void setRingProgress(double progress);

    [[nodiscard]] QSizeF fittingSize() const;
    [[nodiscard]] bool titleOverflows(const QString& text) const override;
    [[nodiscard]] AgentHUDCardLayout::Layout currentLayout() const;
    [[nodiscard]] QList<AgentHUDCardLayout::HitArea> hitAreas() const { return currentLayout().hitAreas; }

    // Keyboard: a signed step without wrapping; nothing selected starts from outside the list.
    void moveSelection(int step) override;
    // Reports the highlighted row; false when none.
    bool activateSelection() override;
    // The first click on a row highlights it, the second answers; close and copy answer at once, and
    // every row answers at once while the close ring shows.
    void handleMouseDown(const QPointF& point);
    void handleScroll(ScrollPhase phase, double deltaX);
    void updateHover(const QPointF& point);

    [[nodiscard]] AgentHUDRender render() const override { return m_render; }
    [[nodiscard]] std::optional<int> selected() const { return m_selected; }
    [[nodiscard]] std::optional<QString> hovered() const { return m_hovered; }
    [[nodiscard]] bool expanded() const override { return m_expanded; }
    // The notch card's listening wave, top right, following the voice level while a dictation answers it.
    [[nodiscard]] bool notchListening() const override { return m_notchListening; }
    void setNotchListening(bool on) override
    {
        m_notchListening = on;
        updateTicker();
    }
    // The colour of a title's highlighted words (the greeting's name, a card's key word) on a dark or light card.
    [[nodiscard]] static QColor highlightColour(QVHintTinta tinta, bool darkGlass);
    // The seven bars of the wave, in the view's coordinates (empty when it is not drawn).
    [[nodiscard]] QList<QRectF> listeningWaveBars() const;
    [[nodiscard]] bool hasWaveLevel() const override { return bool(m_waveLevel); }
    void setWaveLevel(std::function<float()> level) override { m_waveLevel = std::move(level); }
    void startWaveTicker() override { updateTicker(); }
    void stopWaveTicker() { m_ticker.stop(); }
    void shake() override;
    [[nodiscard]] Style style() const { return m_style; }

Q_SIGNALS:
    // An answer's id: a row, the close or the copy button.
    void actionChosen(const QString& id);
    // The pointer entered the card (the card reports only entries).
    void hoverChanged(bool inside);
    void swipedAway();
    // A click on the card outside its buttons and rows.
    void cardClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintCard(QPainter& painter);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The card's answers, as a screen reader reads them.
    [[nodiscard]] int paintedRowCount() const override;
    [[nodiscard]] QString paintedRowName(int index) const override;
    [[nodiscard]] QRect paintedRowRect(int index) const override;
    [[nodiscard]] int highlightedPaintedRow() const override;
    [[nodiscard]] AgentHUDCardLayout::Input layoutInput() const;
    [[nodiscard]] bool sameCard(const AgentHUDRender& next) const;
    // The logo and the wordmark; the session's label on the band's right, clear of the close ring.
    void drawBrandHeader(QPainter& painter, const QRectF& header, const std::optional<QRectF>& ring) const;
    void drawMorphHeader(QPainter& painter, const CloseMorph& morph, double top) const;
    void paintGlass(QPainter& painter, const QPainterPath& shape, const QRectF& bounds, double radius) const;
    void paintCloseRing(QPainter& painter, const QRectF& area) const;
    void paintCompactLine(QPainter& painter, const AgentHUDCardLayout::Layout& layout) const;
    void paintRows(QPainter& painter, const AgentHUDCardLayout::Layout& layout, double contentAlpha) const;
    void paintReply(QPainter& painter, const AgentHUDCardLayout::Layout& layout, double contentAlpha) const;
    [[nodiscard]] double secondsSinceStart() const;
    void updateTicker();

    const UserDefaults& m_defaults;
    Style m_style;
    AgentHUDGlass m_glass;
    AgentHUDRender m_render = AgentHUDRender::hidden();
    bool m_expanded = false;
    double m_answersAlpha = 0;
    double m_widthCap = 0;
    double m_layoutWidth = 0;
    double m_contentAlpha = 1;
    std::optional<CloseMorph> m_closeMorph;
    std::optional<int> m_selected;
    std::optional<QString> m_hovered;
    double m_swipeX = 0;
    bool m_swipeFired = false;
    bool m_notchListening = false;
    std::function<float()> m_waveLevel;
    mutable double m_notchLevel = 0; // the smoothed voice level of the wave
    QElapsedTimer m_t0;
    QTimer m_ticker;
};
