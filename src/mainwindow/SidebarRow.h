#pragma once

#include "uikit/KitControl.h"

#include <functional>

// One row of the sidebar: a symbol in a 20-point frame and a title, the whole rectangle clickable.
// A section row draws its selection (surface fill, divider border, semibold title); a footer row
// never does, and its title may wrap. Section rows are the tabs of the window's pages (the arrows move between
// them); footer rows are buttons.
class SidebarRow final : public KitControl {
    Q_OBJECT
public:
    enum class Kind { section, footer };
    static constexpr double paddingX = 12;
    static constexpr double paddingY = 9;
    static constexpr double symbolFrame = 20;
    static constexpr double spacing = 12;
    static constexpr double cornerRadius = 10;

    SidebarRow(Kind kind, QString symbol, QString title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    [[nodiscard]] QString title() const { return m_title; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    void click();
    void press() override { click(); }
    [[nodiscard]] QString ownText() const override { return m_title; }
    void addAccessibleState(QAccessible::State& state) const override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return m_kind == Kind::footer; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] QFont titleFont() const;
    [[nodiscard]] QRectF titleRect(double width, double height) const;

    Kind m_kind;
    QString m_symbol;
    QString m_title;
    bool m_selected = false;
    std::function<void()> m_action;
};
