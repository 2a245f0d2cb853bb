#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class KitItemKey;

// The two tabs of the insights screen over a hairline: the selected one bold with an underline. Each tab takes the
// focus (the arrows move between them) and Space or Return selects it.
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
    void resizeEvent(QResizeEvent* event) override;

private:
    // The height of the tab titles' line, as their script lays it out.
    [[nodiscard]] static double textHeight();
    QString m_selected = QStringLiteral("usage");
    std::function<void(const QString&)> m_onSelect;
    QList<KitItemKey*> m_keys;
    void placeKeys();
};
