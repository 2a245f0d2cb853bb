#pragma once

#include "settings/SettingsPageIds.h"

#include <QWidget>

class KitItemKey;
#include <optional>

// The settings window's sidebar: the SETTINGS and ACCOUNT groups, the marked row, and the footer with the
// version and the account refresh. Each row and the refresh button take the focus as tabs and a button would (the
// arrows move between the rows).
class SettingsSidebar final : public QWidget {
    Q_OBJECT
public:
    // Its width where every title's longest word fits; wider where one does not (a title is never broken inside
    // a word).
    static constexpr int width = 218;

    explicit SettingsSidebar(QWidget* parent = nullptr);

    // Rebuilds the rows (titles follow the language; the Developer row follows the administrator state).
    void setItems(
        const QList<QVSideItem>& settings, const QList<QVSideItem>& account, const std::optional<QString>& selected);
    [[nodiscard]] const std::optional<QString>& selected() const { return m_selected; }
    [[nodiscard]] QStringList rowIds() const;
    // The height its rows and footer take: less than that and the last rows would be under the footer.
    [[nodiscard]] QSize minimumSizeHint() const override { return { m_width, m_neededHeight }; }
    // The marked row's key (the first row's when none is marked): where the focus goes when the window opens.
    [[nodiscard]] QWidget* selectedEntry() const;
    // A row's title as it is painted, line by line.
    [[nodiscard]] QStringList titleLines(const QString& id) const;
    // The rectangle of a row, for clicks in tests.
    [[nodiscard]] QRect rowRect(const QString& id) const;

Q_SIGNALS:
    // A row was clicked or pressed.
    void rowChosen(const QString& id);
    // The footer's account refresh was clicked or pressed.
    void refreshRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Row {
        QVSideItem item;
        QRectF rect;
    };
    void fitWidth();
    void layoutRows();
    void placeKeys();
    void resizeEvent(QResizeEvent* event) override;
    [[nodiscard]] QRectF refreshButtonRect() const;

    QList<QVSideItem> m_settings;
    QList<QVSideItem> m_account;
    std::optional<QString> m_selected;
    QList<Row> m_rows;
    int m_neededHeight = 0;
    int m_width = width;
    QList<QPair<QString, double>> m_headers; // text, baseline top
    QString m_hovered;
    QList<KitItemKey*> m_rowKeys;
    KitItemKey* m_refreshKey = nullptr;
};
