// Tab into a page that scrolls: the control the focus lands on is brought into view, whatever the page was
// scrolled to and from whichever side the focus comes.
#include "uikit/QVButton.h"
#include "uikit/QVPanelPage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A button before a page of many buttons and one after it, in a window too short for the page.
struct PageWindow {
    QWidget widget;
    QVButton* before = new QVButton(QStringLiteral("Prima"), {});
    QVPanelPage* page = new QVPanelPage(QStringLiteral("Pagina"));
    QList<QVButton*> rows;
    QVButton* after = nullptr;

    PageWindow()
    {
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        auto* layout = new QVBoxLayout(&widget);
        layout->addWidget(before);
        layout->addWidget(page, 1);
        for (int i = 0; i < 30; ++i) {
            rows.append(new QVButton(QStringLiteral("Riga %1").arg(i), {}));
            page->addContent(rows.last());
        }
        // Made last, it is the stop after the page's.
        after = new QVButton(QStringLiteral("Dopo"), {});
        layout->addWidget(after);
        widget.resize(400, 300);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        widget.show();
        QApplication::setActiveWindow(&widget);
        QApplication::processEvents();
    }

    // The focused control lies whole inside the part of the page that shows.
    [[nodiscard]] bool focusShows() const
    {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || !page->widget()->isAncestorOf(focused))
            return true;
        const QRect inViewport(focused->mapTo(page->viewport(), QPoint(0, 0)), focused->size());
        return page->viewport()->rect().contains(inViewport);
    }
};

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(QApplication::focusWidget(), &event);
}

TEST(ScrollFollowsFocus, TabIntoAScrolledPageShowsTheControlItLandsOn)
{
    const struct {
        const char* name;
        bool forward; // Tab from the button before, else Shift+Tab from the one after
        bool scrolledToEnd; // where the page was left
    } cases[] = {
        { "Tab into a page left at its end", true, true },
        { "Shift+Tab into a page left at its top", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageWindow window;
        QScrollBar* bar = window.page->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the page does not scroll";
        bar->setValue(c.scrolledToEnd ? bar->maximum() : 0);
        QVButton* from = c.forward ? window.before : window.after;
        from->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), from);
        press(c.forward ? Qt::Key_Tab : Qt::Key_Backtab, c.forward ? Qt::NoModifier : Qt::ShiftModifier);
        QVButton* landed = c.forward ? window.rows.first() : window.rows.last();
        ASSERT_EQ(QApplication::focusWidget(), landed);
        EXPECT_TRUE(window.focusShows()) << "the page stayed at " << bar->value();
        // And on through the page, every stop in view.
        for (int i = 0; i < window.rows.size() - 1; ++i) {
            press(c.forward ? Qt::Key_Tab : Qt::Key_Backtab, c.forward ? Qt::NoModifier : Qt::ShiftModifier);
            EXPECT_TRUE(window.focusShows()) << "stop " << i;
        }
    }
}

} // namespace
