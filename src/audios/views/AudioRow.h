#pragma once

#include "uikit/KitControl.h"

#include <QFont>
#include <QList>

#include <functional>

// One row of the audios section, dictation or import: the play button, the title (at most two lines) over
// the meta line, and the symbol buttons at the end, on the rounded row frame. It places its parts itself,
// by the same arithmetic that gives its height, so a list can know every row's height without building it.
class AudioRow final : public KitControl {
public:
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 13;
    static constexpr int spacing = 14;
    static constexpr int minimumGap = 12;
    static constexpr int playSize = 34;
    static constexpr int buttonSize = 30;
    static constexpr int lineGap = 4;
    static constexpr int maxTitleLines = 2;

    // The meta widget takes the text column's width and its own height; buttons are buttonSize wide.
    AudioRow(QWidget* play, const QString& title, QWidget* meta, QList<QWidget*> buttons, std::function<void()> onTap);

    // A row that opens something takes the focus and opens it on Space and Return; a screen reader reads its title.
    void press() override;
    [[nodiscard]] QString ownText() const override { return m_titleText; }
    // The row's focus stops by place (the row, its play button, its buttons): where the focus was in a row that
    // is built again, found again in the new one. -1: the widget is none of them.
    [[nodiscard]] qsizetype stopIndex(const QWidget* widget) const;
    [[nodiscard]] QWidget* stop(qsizetype index);
    [[nodiscard]] static QFont titleFont();
    [[nodiscard]] static QFont metaFont();
    [[nodiscard]] static int titleWidth(int rowWidth, int buttons);
    // The width a title takes on one line (infinite when it breaks a line of its own). Shaped once, it
    // tells the row's height at every width: one line when the title fits, else the most.
    [[nodiscard]] static double titleNaturalWidth(const QString& title);
    // The heights of rows at one width, worked out once for all of them.
    struct Heights {
        int rowWidth = -1; // none yet
        int titleWidth = 0;
        int oneLine = 0;
        int most = 0;
        [[nodiscard]] static Heights at(int rowWidth, int buttons);
        [[nodiscard]] int of(double titleNaturalWidth) const
        {
            return titleNaturalWidth <= titleWidth ? oneLine : most;
        }
    };

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_play;
    QWidget* m_title;
    QWidget* m_meta;
    QList<QWidget*> m_buttons;
    std::function<void()> m_onTap;
    QString m_titleText;
};
