#pragma once

#include <QWidget>

class QVBoxLayout;

// An optional subheading over a rounded card holding rows; at most 720 wide, at the leading edge.
class QVPanelGroup final : public QWidget {
    Q_OBJECT
public:
    explicit QVPanelGroup(const QString& subhead = {}, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    [[nodiscard]] QWidget* card() const { return m_card; }

private:
    QWidget* m_card;
    QVBoxLayout* m_rows;
};
