#pragma once

#include <QWidget>

#include <functional>

// A choice tile of the appearance rows: a picture over a label, outlined in the accent when chosen.
class ChoiceTile final : public QWidget {
    Q_OBJECT
public:
    ChoiceTile(
        QWidget* picture, const QString& label, bool chosen, std::function<void()> choose, QWidget* parent = nullptr);

    [[nodiscard]] bool isChosen() const { return m_chosen; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_chosen;
    std::function<void()> m_choose;
};
