#pragma once

#include "core/StyleTone.h"
#include "personalization/sections/StylePackCreatorModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QFileDialog;
class QScrollArea;
class QVBoxLayout;
class QVModalCard;

// The sheet in which a company writes its rules per category, approves an opening line (by hand or
// rewritten by the local cleanup model through the transform given) and exports a style pack. What was typed
// stays until the file is saved: cancelling the save panel returns to the sheet as it was. Without a transform
// nothing is rewritten: each generation says so in the log and shows the missing engine's note.
class StylePackCreator final : public QWidget {
    Q_OBJECT
public:
    using Transform = std::function<std::optional<QString>(const QString& text, const QString& instruction)>;
    StylePackCreator(std::function<void()> onClose, Transform transform = {}, QWidget* parent = nullptr);

    [[nodiscard]] StylePackCreatorModel::Draft& draft() { return m_draft; }
    [[nodiscard]] QVModalCard* card() const { return m_card; }
    // Opens the save panel (the confirm action).
    void exportPack();
    // The save panel's answer: a path writes the file and closes the sheet; none keeps the sheet.
    void finishExport(const std::optional<QString>& path);
    void generateOpening(const QString& categoryKey);
    [[nodiscard]] const std::optional<QString>& generating() const { return m_generating; }
    [[nodiscard]] bool engineMissing() const { return m_engineMissing; }

private:
    QScrollArea* categoryScroll();
    QVBoxLayout* categorySection(StyleCategory category);
    void refresh();

    std::function<void()> m_onClose;
    Transform m_transform;
    StylePackCreatorModel::Draft m_draft;
    std::optional<StylePack> m_exporting;
    std::optional<QString> m_generating;
    bool m_engineMissing = false;
    QVModalCard* m_card = nullptr;
    QWidget* m_note = nullptr;
    QList<std::function<void()>> m_refreshers;
    QPointer<QFileDialog> m_panel;
};
