#pragma once

#include "history/TranscriptionRecord.h"
#include "mainwindow/home/HomeRowActions.h"
#include "mainwindow/home/HomeRowNotice.h"
#include "mainwindow/home/HomeTransition.h"
#include "uikit/KitControl.h"
#include "uikit/QVActionMenuItem.h"

#include <QPointer>

#include <optional>

class CorrectionEditor;
class HistoryRowMenu;
class QGraphicsOpacityEffect;
class QHBoxLayout;

// One dictation of the home page's history: its time and title, the action bar at its end (shown
// while hovered, retrying or playing), the inline editor while it is corrected and the notice
// under it. It shows the page's state and tells the page every click through its signals; the page's
// menu gives the items of the "more" menu.
class QVIconButton;

class HistoryRowView final : public KitControl {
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
        // The curve a change of the notice takes in this update; none: at once.
        std::optional<HomeMotion::Curve> noticeCurve;
        // The curve the play or stop symbol comes in with when playing changes in this update.
        std::optional<HomeMotion::Curve> playCurve;
        [[nodiscard]] bool showsActions() const { return hovered || conditions.retrying || playing; }
    };
    static constexpr double timeWidth = 66;
    static constexpr double columnGap = 18;
    static constexpr double sidePadding = 4;
    static constexpr int maxTitleLines = 4;
    // Every button of the action bar is this side, this far from the next.
    static constexpr int barButton = 26;
    static constexpr int barSpacing = 6;

    // menu outlives the row (the page that owns the row).
    HistoryRowView(HistoryRowMenu& menu, Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr);

    void setModel(const Model& model);
    [[nodiscard]] const Model& model() const { return m_model; }
    [[nodiscard]] CorrectionEditor* editor() const { return m_editor; }
    [[nodiscard]] QWidget* actionBar() const { return m_bar; }
    // Motion: the action bar's opacity, the notice's share (0 gone, 1 shown) and the progress of the
    // last change between the title and the editor (1 at rest).
    [[nodiscard]] const HomeTransition& barMotion() const { return m_barMotion; }
    [[nodiscard]] const HomeTransition& noticeMotion() const { return m_noticeMotion; }
    [[nodiscard]] const HomeTransition& editMotion() const { return m_editMotion; }
    // The play or stop symbol coming in (1 at rest).
    [[nodiscard]] const HomeTransition& playMotion() const { return m_playMotion; }
    [[nodiscard]] bool isAnimating() const;
    void settleMotion();
    // The title as drawn: at most four lines, the last one elided.
    [[nodiscard]] QStringList titleLines(double width) const;
    // The height of a row showing the record at rest (not corrected, no notice), without building one.
    [[nodiscard]] static int restingHeight(
        const TranscriptionRecord& record, const HomeRowActions::Conditions& conditions, int width);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

    // Space and Return copy the row as a click does; the keyboard's focus on the row or its buttons shows the
    // buttons as the pointer's hover does, and Tab goes from the row through them.
    void press() override;
    [[nodiscard]] QString ownText() const override;

Q_SIGNALS:
    void copyRequested(const TranscriptionRecord& record);
    void correctRequested(const TranscriptionRecord& record);
    void reportRequested(const TranscriptionRecord& record);
    void playbackToggled(const TranscriptionRecord& record);
    // The pointer or the keyboard came into the row (inside) or left it; id: the record's.
    void hoverChanged(bool inside, const QString& id);
    // The pointer is over one of the action bar's buttons, or no longer.
    void hoveringActionChanged(bool hovering);
    // The correction's draft, its cancelling and its saving, from the editor.
    void draftChanged(const QString& draft);
    void correctionCancelled();
    void correctionSaved(const TranscriptionRecord& record);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuildBar();
    void focusMoved(QWidget* from, QWidget* to);
    void place();
    // The action bar shows: hovered, retrying, playing, or the keyboard in the row; never while editing.
    [[nodiscard]] bool showsBar() const;
    void barFrame();
    void editorFrame();
    void playFrame();
    [[nodiscard]] int naturalHeight(int width) const;
    static constexpr double restingPadding = 13;
    [[nodiscard]] double verticalPadding() const { return m_model.editing ? 10 : restingPadding; }
    [[nodiscard]] double titleWidth(double width) const;
    [[nodiscard]] static double titleWidth(double width, HomeRowActions::FirstSlot slot);
    [[nodiscard]] static double restingContent(int titleLineCount);
    [[nodiscard]] double noticeHeight() const;
    [[nodiscard]] static QStringList layoutTitle(const QString& text, double width);

    HistoryRowMenu& m_menu;
    Scheduler& m_scheduler;
    Model m_model;
    QWidget* m_bar;
    QHBoxLayout* m_barLayout;
    CorrectionEditor* m_editor = nullptr;
    QGraphicsOpacityEffect* m_barFade;
    HomeTransition m_barMotion;
    HomeTransition m_noticeMotion;
    HomeTransition m_editMotion;
    HomeTransition m_playMotion;
    QGraphicsOpacityEffect* m_playFade = nullptr; // on the play or stop button, while there is one
    // The notice drawn: the last one shown, kept while it fades out.
    std::optional<HomeRowNotice::Kind> m_noticeKind;
    int m_heightFrom = 0; // the row's height when the editor last opened or closed
    struct LinesCache {
        QString text;
        double width = 0;
        QStringList lines;
    };
    mutable std::optional<LinesCache> m_linesCache;
    // What the bar was built for; it is rebuilt only when that changes. Play and stop trade faces on the
    // same button: a button rebuilt under the pointer would lose the hover that keeps the bar shown.
    std::optional<HomeRowActions::FirstSlot> m_barBuiltFor;
    bool m_barPlaying = false;
    bool m_keyboardHere = false; // the focus is in the row, or in a sheet opened from it
    QPointer<QVIconButton> m_playButton;
};
