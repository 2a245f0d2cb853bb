#pragma once

#include "uikit/QVTheme.h"

#include <QFont>
#include <QMarginsF>
class QPainter;
class QTextLayout;
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A line or paragraph of text whose colour is a theme token, read at paint time so the text follows
// the scheme of the view it sits in. Shown verbatim; wraps when asked to, never truncates.
class KitText final : public QWidget {
    Q_OBJECT
public:
    using Ink = std::function<QColor(const QVTheme&)>;

    KitText(const QString& text, const QFont& font, Ink ink, bool wraps = false, QWidget* parent = nullptr);
    ~KitText() override;

    void setText(const QString& text);
    [[nodiscard]] QString text() const { return m_text; }
    void setInk(Ink ink);
    void setLetterSpacing(double points);
    // Where its lines sit across its width (left at first).
    void setHorizontalAlignment(Qt::Alignment alignment);
    // Words appended after a space in semibold and the text colour, in the same flowing paragraph.
    void setEmphasisedTail(const QString& tail);
    [[nodiscard]] QString emphasisedTail() const { return m_tail; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return m_wraps; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] int textFlags() const;
    [[nodiscard]] int singleLineHeight() const;
    struct InkRoom {
        QMarginsF overhang;
        QMarginsF vertical;
    };
    // Both measured once a text.
    [[nodiscard]] const InkRoom& inkRoom() const;
    // How far a single line's ink reaches past its advance on either side.
    [[nodiscard]] QMarginsF inkOverhang() const;
    // The room a text's ink needs above and below its lines' ascent and descent, wrapped or on one line.
    [[nodiscard]] QMarginsF verticalInkRoom() const;
    // The height at a width; given: a layout gives it that width, so its lines are kept for painting.
    [[nodiscard]] int heightAt(int width, bool given) const;
    [[nodiscard]] int wrappedHeight(int width, bool given) const;
    [[nodiscard]] QString html(const QVTheme& theme) const;
    // Whether its wrapped lines start at the right edge: the view reads from the right and the text keeps to
    // its leading side.
    [[nodiscard]] bool wrapsFromTheRight() const;
    // Lays its lines out at the width they wrap to, one under the other as drawText stacks them; the height.
    [[nodiscard]] double layOutLines(QTextLayout& layout, double width) const;
    // The width its lines wrap to in a box this wide: short of the room its letters reach past the line's ends.
    [[nodiscard]] double wrapWidth(double boxWidth) const;
    // A wrapped text's lines laid out once for a width and a direction, for measuring and painting alike: a long
    // transcript is shaped once, not at every paint, and only the lines on screen are drawn.
    struct Lines {
        int width = -1;
        bool fromTheRight = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        std::unique_ptr<QTextLayout> layout;
        double height = 0;
    };
    [[nodiscard]] Lines layOut(int boxWidth) const;
    [[nodiscard]] bool keeps(const Lines& lines, int boxWidth) const;
    // The lines kept for painting, laid out again when the width or the direction changed.
    [[nodiscard]] const Lines& linesAt(int boxWidth) const;
    // Whether a wrapped text's lines break somewhere but at its own line breaks: it does not fit on one line.
    [[nodiscard]] static bool breaksWithin(const Lines& lines, const QString& text);
    void drawLines(QPainter& painter, const QRectF& box, const QRect& exposed) const;
    void drawLinesFromTheRight(QPainter& painter, const QRectF& box, const QRect& exposed) const;
    void forgetLayout();
    QString m_tail;

    QString m_text;
    QFont m_font;
    Ink m_ink;
    bool m_wraps;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    mutable std::optional<InkRoom> m_inkRoom;
    mutable Lines m_lines;
    // The last widths asked (doubled, plus one when its lines start from the right) and their heights: layouts ask
    // for the width they give and for the hints' widths, again and again.
    mutable std::vector<std::pair<int, int>> m_heightsForWidth;
};
