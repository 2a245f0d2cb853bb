#pragma once

#include <QFont>
#include <QList>
#include <QWidget>

#include <functional>

// One row of the audios section, dictation or import: the play button, the title (at most two lines) over
// the meta line, and the symbol buttons at the end, on the rounded row frame. It places its parts itself,
// by the same arithmetic that gives its height, so a list can know every row's height without building it.
class AudioRow final : public QWidget {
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

    [[nodiscard]] static QFont titleFont();
    [[nodiscard]] static QFont metaFont();
    [[nodiscard]] static int titleWidth(int rowWidth, int buttons);
    // The lines the title takes at that width, at most two.
    [[nodiscard]] static int titleLines(const QString& title, int width);
    [[nodiscard]] static int heightFor(const QString& title, int rowWidth, int buttons);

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
};
