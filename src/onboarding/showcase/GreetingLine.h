#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

// A line of text made of runs, each with its font, colour and kerning.
struct QVAttributedText {
    struct Run {
        QString text;
        QFont font;
        QColor color;
        double kerning = 0;
        bool operator==(const Run&) const = default;
    };
    QList<Run> runs;

    [[nodiscard]] QString plainText() const;
    [[nodiscard]] QSizeF size() const;
    // The runs one after the other, the line's top-left corner at the point.
    void draw(QPainter& painter, const QPointF& topLeft) const;
};

// The greeting word for a moment: evening from 18:00 to 23:59, morning otherwise, in the UI language.
[[nodiscard]] QString greetingText(const QDateTime& date);
// The greeting of `now` in near-white, then (when the name is not empty) a space and the first name
// in lilac, in the serif display face at the size, kerned −0.02 × size.
[[nodiscard]] QVAttributedText greetingAttributedText(
    const QString& firstName, double size, const QDateTime& now = QDateTime::currentDateTime());

// A greeting line centred on a dark capsule.
class QVGreetingBarView final : public QWidget {
    Q_OBJECT
public:
    explicit QVGreetingBarView(const QVAttributedText& attr, QWidget* parent = nullptr);
    [[nodiscard]] const QVAttributedText& attr() const { return m_attr; }
    // Corner radius of the capsule for a height: half of it, at most 18.
    [[nodiscard]] static double cornerRadius(double height);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVAttributedText m_attr;
};
