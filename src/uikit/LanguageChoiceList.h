#pragma once

#include "uikit/LanguageChoiceLook.h"

#include <QWidget>

#include <functional>

class QScrollArea;

// A titled, scrolling radio list of languages, its marks and names in the page's inks (the accent marks the
// chosen one). Clicking a row hands its code to onPick, where the
// caller stores it; the mark moves when the caller passes the new code back (setSelected). The arrows move a
// highlight through the rows (from the focus, or from the popover that holds the list) and Space or Return picks.
class LanguageChoiceList final : public QWidget {
    Q_OBJECT
public:
    LanguageChoiceList(const QString& title, LanguageChoiceLook::Options options, const QString& selected,
        std::function<void(const QString&)> onPick, QWidget* parent = nullptr);

    void setSelected(const QString& code);
    [[nodiscard]] QString selected() const { return m_selected; }
    [[nodiscard]] LanguageChoiceLook look() const;
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }
    // The column of rows inside the scroll area.
    [[nodiscard]] QWidget* column() const { return m_column; }
    void pick(const QString& code);
    // The row the arrows reached; -1 before any arrow.
    [[nodiscard]] int keyRow() const { return m_keyRow; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    LanguageChoiceLook::Options m_options;
    QString m_selected;
    std::function<void(const QString&)> m_onPick;
    QScrollArea* m_scroll;
    QWidget* m_column;
    int m_keyRow = -1;
};
