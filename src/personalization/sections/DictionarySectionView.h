#pragma once

#include "personalization/sections/DictionaryModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class MainSectionScroll;
class Scheduler;
class UserDefaults;
class SheetOverlay;
class QVBoxLayout;

// The dictionary section: header with "Add new", the source filters, the learn-from-usage switch, the
// suggestion banner, the team panel or the pack card, and the rows. Redraws from its model.
class DictionarySectionView final : public QWidget {
    Q_OBJECT
public:
    // scheduler, which outlives the view, times its switch.
    DictionarySectionView(UserDefaults& defaults, Scheduler& scheduler, DictionaryModel::Roles roles,
        std::optional<QStringList> demoTerms, QWidget* parent = nullptr);
    ~DictionarySectionView() override;

    [[nodiscard]] DictionaryModel& model() { return *m_model; }
    [[nodiscard]] const DictionaryModel& model() const { return *m_model; }

    void openAddSheet(const QString& word = {});
    void openCreateTeamSheet();
    void openJoinTeamSheet();
    void openTeamAddSheet();
    [[nodiscard]] QWidget* sheet() const;

private:
    void rebuild();
    [[nodiscard]] QWidget* filterBar();
    [[nodiscard]] QWidget* learnRow();
    [[nodiscard]] QWidget* teamPanel();
    [[nodiscard]] QWidget* noTeamInvitation();
    [[nodiscard]] QWidget* teamMembership();
    [[nodiscard]] QWidget* packCard();
    [[nodiscard]] QWidget* rowsBlock();
    void presentTextSheet(const QString& title, const QString& subtitle, const QString& confirm,
        const QString& placeholder, const QString& initial, std::function<bool(const QString&)> canConfirm,
        std::function<void(const QString&)> submit);
    void closeSheet();

    Scheduler& m_scheduler;
    std::unique_ptr<DictionaryModel> m_model;
    MainSectionScroll* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QPointer<SheetOverlay> m_sheet;
};
