#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <variant>

class QPainter;

// One run of a fake terminal line: its characters, colour and weight.
struct TSpan {
    QString text;
    QColor color;
    bool bold = false;
    bool operator==(const TSpan&) const = default;
};

// One line of a fake terminal: spans, a rule, a rounded box's edge or row, or nothing.
struct TLine {
    enum class Kind { text, rule, boxEdge, boxRow, blank };
    Kind kind = Kind::blank;
    QList<TSpan> spans; // text, boxRow
    QColor color; // rule, boxEdge, boxRow
    bool top = false; // boxEdge
    int width = 0; // boxEdge, boxRow: columns

    static TLine text(QList<TSpan> spans) { return { Kind::text, std::move(spans), {}, false, 0 }; }
    static TLine rule(QColor color) { return { Kind::rule, {}, color, false, 0 }; }
    static TLine boxEdge(bool top, int width, QColor color) { return { Kind::boxEdge, {}, color, top, width }; }
    static TLine boxRow(QList<TSpan> spans, int width, QColor color)
    {
        return { Kind::boxRow, std::move(spans), color, false, width };
    }
    static TLine blank() { return {}; }
    bool operator==(const TLine&) const = default;
};

// The palette and fonts of the fake terminals, made once.
namespace TerminalPalette {
[[nodiscard]] const QColor& text();
[[nodiscard]] const QColor& dim();
[[nodiscard]] const QColor& orange();
[[nodiscard]] const QColor& green();
[[nodiscard]] const QColor& blue();
} // namespace TerminalPalette

// The two agents' scripts of the agent-mode film: pure functions of the film's time t (0 ≤ t < 16).
// Fixed English texts.
[[nodiscard]] QList<TLine> claudeDemoLines(double t, bool active);
[[nodiscard]] QList<TLine> codexDemoLines(double t);
[[nodiscard]] TLine demoThinkingLine(double t, double start);
[[nodiscard]] int demoAnswerLength(double t);
inline const QString demoAnswer = QStringLiteral("Postgres, with a sessions table and 30-day expiry");

// A fake terminal window running an agent inside tmux: title bar, content rows, tmux status bar.
class AgenticTerminalView final : public QWidget {
    Q_OBJECT
public:
    AgenticTerminalView(const QString& title, const QString& status, QWidget* parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] bool active() const { return m_active; }
    [[nodiscard]] const QList<TLine>& lines() const { return m_lines; }
    // Each answers whether anything changed (and then repaints).
    bool setActive(bool active);
    bool setLines(const QList<TLine>& lines);

    // The window at size (top-left origin), wherever the painter points.
    static void paint(QPainter& painter, const QSizeF& size, const QString& title, const QString& status, bool active,
        const QList<TLine>& lines);
    // How many content rows a window of that height shows, and how many columns at that width.
    [[nodiscard]] static int rows(double height);
    [[nodiscard]] static int columns(double width);
    // The spans of a text line cut to a number of columns.
    [[nodiscard]] static QList<TSpan> cutToColumns(const QList<TSpan>& spans, int columns);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_status;
    bool m_active = false;
    QList<TLine> m_lines;
};
