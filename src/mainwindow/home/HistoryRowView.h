#pragma once

#include "history/TranscriptionRecord.h"
#include "mainwindow/home/HomeRowActions.h"
#include "mainwindow/home/HomeRowNotice.h"
#include "uikit/QVActionMenuItem.h"

#include <QWidget>

#include <functional>
#include <optional>

class CorrectionEditor;
class QHBoxLayout;

// One dictation of the home page's history: its time and title, the action bar at its end (shown
// while hovered, retrying or playing), the inline editor while it is corrected and the notice
// under it. It shows the page's state and hands every click to the page.
class HistoryRowView final : public QWidget {
    Q_OBJECT
public:
    struct Model {
        TranscriptionRecord record;
        QString time;
        bool hovered = false;
        bool editing = false;
        bool playing = false;
        bool hoveringRowAction = false;
        HomeRowActions::Conditions conditions;
        std::optional<HomeRowNotice::Kind> notice;
        QString editDraft;
        [[nodiscard]] bool showsActions() const { return hovered || conditions.retrying || playing; }
    };
    struct Intents {
        std::function<void(const TranscriptionRecord&)> copy;
        std::function<void(const TranscriptionRecord&)> correct;
        std::function<void(const TranscriptionRecord&)> report;
        std::function<void(const TranscriptionRecord&)> togglePlayback;
        std::function<QList<QVActionMenuItem>(const TranscriptionRecord&, const HomeRowActions::Conditions&)> menuItems;
        std::function<void(bool inside, const QString& id)> hoverChanged;
        std::function<void(bool)> hoveringAction;
        std::function<void(const QString&)> draftChanged;
        std::function<void()> cancelCorrection;
        std::function<void(const TranscriptionRecord&)> saveCorrection;
    };
    static constexpr double timeWidth = 66;
    static constexpr double columnGap = 18;
    static constexpr double sidePadding = 4;
    static constexpr int maxTitleLines = 4;

    explicit HistoryRowView(Intents intents, QWidget* parent = nullptr);

    void setModel(const Model& model);
    [[nodiscard]] const Model& model() const { return m_model; }
    [[nodiscard]] CorrectionEditor* editor() const { return m_editor; }
    [[nodiscard]] QWidget* actionBar() const { return m_bar; }
    // The title as drawn: at most four lines, the last one elided.
    [[nodiscard]] QStringList titleLines(double width) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuildBar();
    void place();
    [[nodiscard]] double verticalPadding() const { return m_model.editing ? 10 : 13; }
    [[nodiscard]] double titleWidth(double width) const;
    [[nodiscard]] double noticeHeight() const;
    [[nodiscard]] static QStringList layoutTitle(const QString& text, double width);

    Intents m_intents;
    Model m_model;
    QWidget* m_bar;
    QHBoxLayout* m_barLayout;
    CorrectionEditor* m_editor = nullptr;
    struct LinesCache {
        QString text;
        double width = 0;
        QStringList lines;
    };
    mutable std::optional<LinesCache> m_linesCache;
    // What the bar was built for; it is rebuilt only when one of these changes.
    std::optional<std::tuple<HomeRowActions::FirstSlot, bool>> m_barBuiltFor;
};
