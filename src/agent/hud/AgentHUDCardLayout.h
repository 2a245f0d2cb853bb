#pragma once

#include "agent/hud/AgentHUDRender.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// Measuring and laying out one agent card, in view coordinates (y down), so that tests read where
// everything goes and which areas answer clicks without painting. Needs the application's fonts
// (a QGuiApplication), nothing else.
class AgentHUDCardLayout final {
public:
    enum class Style { glass, notch, offscreen };
    struct Input {
        AgentHUDRender render;
        Style style = Style::glass;
        bool expanded = false;
        double answersAlpha = 0;
        double widthCap = 0;
        double layoutWidth = 0;
    };
    struct HitArea {
        QString id;
        QRectF rect;
        bool operator==(const HitArea&) const = default;
    };
    struct TextBox {
        QRectF rect;
        QString text;
        int lines = 0;
    };
    struct Layout {
        double contentDx = 0;
        QRectF header; // the logo and wordmark band
        std::optional<QRectF> ring;
        std::optional<TextBox> compactLine;
        std::optional<QPointF> dots; // centre of the first activity dot
        std::optional<TextBox> title2;
        std::optional<TextBox> command;
        std::optional<TextBox> body;
        bool monospacedBody = false;
        QList<QRectF> rows; // one per button; drawn only when rowsShown
        bool rowsShown = false;
        bool rowsCentred = false;
        std::optional<QRectF> replyRow;
        std::optional<TextBox> replyText;
        std::optional<QRectF> copyIcon;
        std::optional<TextBox> hint;
        QList<HitArea> hitAreas;
    };

    static constexpr double cardWidth = 300;
    static constexpr double lineHeight = 17;
    static constexpr double monoLineHeight = 16;

    static QFont font(double pixels, QFont::Weight weight, double kern = 0, bool monospaced = false);
    static QFont bodyFont(bool monospaced);
    static QFont compactFont();
    static QFont rowFont();
    static QFont hintFont();
    static QFont commandFont();
    static QFont title2Font();
    // The brand word of the header, in the display serif.
    static QFont wordmarkFont();

    static double summaryWidth(double widthCap);
    static QSizeF fittingSize(const Input& input);
    static bool titleOverflows(const QString& text, bool showsBars);
    static bool expandedCompact(const Input& input);
    // Lines the text takes when wrapped at the width (0 for an empty text).
    static int wrappedLines(const QString& text, const QFont& font, double width);
    static int bodyLineCount(const QString& text, double width, bool monospaced);
    // The body's line pitch: the card's own, or the taller one a script's face asks for (Bengali's marks
    // reach above and below the Latin line), so that lines do not run into each other.
    static double bodyLineHeight(const QString& text, bool monospaced);
    static int hintLineCount(const QString& hint, const Input& input);
    static int replyLineCount(const QString& text, bool typed, const Input& input);
    // Cards that are not summaries show at most three lines: longer texts end in "…".
    static QString truncateToLines(const QString& text, double width);
    static QString shapedReplyText(const QString& text, bool typed, const Input& input);
    static QList<QRectF> buttonRects(
        bool centred, double top, double cw, double minWidth, const QList<AgentHUDRender::Button>& buttons);

    // Everything drawn in a view of that size.
    static Layout layout(const Input& input, const QSizeF& viewSize);
};
