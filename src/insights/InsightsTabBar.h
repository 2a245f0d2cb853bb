#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// The two tabs of the insights screen over a hairline: the selected one bold with an underline.
class InsightsTabBar final : public QWidget {
    Q_OBJECT
public:
    explicit InsightsTabBar(QWidget* parent = nullptr);

    void setSelected(const QString& id);
    [[nodiscard]] QString selected() const { return m_selected; }
    void setOnSelect(std::function<void(const QString&)> onSelect) { m_onSelect = std::move(onSelect); }
    // The tab's area, for clicks and tests.
    [[nodiscard]] QRectF tabRect(const QString& id) const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The height of the tab titles' line, as their script lays it out.
    [[nodiscard]] static double textHeight();
    QString m_selected = QStringLiteral("usage");
    std::function<void(const QString&)> m_onSelect;
};
