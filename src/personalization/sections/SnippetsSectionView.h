#pragma once

#include "personalization/sections/SnippetsModel.h"

#include <QPointer>
#include <QWidget>

class UserDefaults;
class MainSectionScroll;
class SheetOverlay;
class QVBoxLayout;

// The snippets section: header with "New", the promotion banner, and the account's snippets with a delete
// button each; the add sheet saves a trigger and its text.
class SnippetsSectionView final : public QWidget {
    Q_OBJECT
public:
    // The section follows the account switch of defaults, which outlives it.
    SnippetsSectionView(UserDefaults& defaults, std::optional<QList<SnippetsModel::Pair>> demoSnippets,
        QWidget* parent = nullptr, std::function<QString()> path = {});

    [[nodiscard]] SnippetsModel& model() { return m_model; }
    void openEditor(const QString& trigger, const QString& text);
    [[nodiscard]] QWidget* sheet() const;
    // Saves what the open sheet holds (the sheet's confirm).
    void confirmEditor();

private:
    void rebuild();
    void closeEditor();

    SnippetsModel m_model;
    MainSectionScroll* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    bool m_showBanner = true;
    QString m_newTrigger;
    QString m_newText;
    QPointer<SheetOverlay> m_sheet;
};
