#pragma once

#include <QWidget>

class KitText;

// A page's title in the display face, an optional "Beta" tag after it, and the page's own control
// at the trailing end.
class MainPageHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr double titlePoints = 30;
    static constexpr double titleTracking = -0.6;

    // trailing may be null (an empty slot). The title arrives translated.
    MainPageHeader(const QString& title, bool beta, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool hasBetaTag() const { return m_beta; }

private:
    KitText* m_title;
    bool m_beta;
};

// The "Beta" capsule of page titles: ink on lilac in both schemes.
class BetaTag final : public QWidget {
    Q_OBJECT
public:
    explicit BetaTag(QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
