#pragma once

#include <QScrollArea>

class QVBoxLayout;

// A settings page: a scrolling column under a large serif title, on the settings window colour.
class QVPanelPage final : public QScrollArea {
    Q_OBJECT
public:
    explicit QVPanelPage(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    void addContent(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_column;
    QVBoxLayout* m_layout;
};
