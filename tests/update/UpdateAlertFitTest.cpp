// The update offer fitted to a small screen: it is shorter than its long notes, so the notes scroll while the
// title and the buttons stay whole inside the window.
#include "update/UpdateAlert.h"
#include "update/Updater.h"

#include "support/TextFit.h"
#include "uikit/KitText.h"
#include "uikit/QVButton.h"
#include "uikit/QVTheme.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Thirty numbered lines, enough to outgrow every height in the test. The alert is built by the
// updater's own function, so its title, text and buttons are those a real offer would have.
UpdateAlert longOffer()
{
    UpdateFeedEntry entry;
    entry.version = QStringLiteral("2.4.0");
    for (int i = 1; i <= 30; ++i)
        entry.changelog += QStringLiteral("• Change number %1 of a large release\n").arg(i);
    return Updater::makeUpdateAlert(entry, QStringLiteral("2.3.1"));
}

// The widget's rectangle in its window's coordinates. Widgets with different parents have to be
// brought to this common origin before they can be compared.
QRect inWindow(const QWidget* widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint()), widget->size());
}

// Describes a rectangle for failure messages, for example "300x20 at 10,5".
std::string text(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

struct Fit {
    const char* name;
    // The height forced on the window, somewhat less than that of the screen the case is named
    // after.
    int height;
    ColorScheme scheme;
};

TEST(UpdateAlertFit, AnOfferShorterThanItsNotesKeepsTitleAndButtonsWholeAndScrollsTheNotes)
{
    const UpdateAlert alert = longOffer();
    const Fit fits[] = {
        { "a 700-pixel screen, light", 679, ColorScheme::light },
        { "a 700-pixel screen, dark", 679, ColorScheme::dark },
        { "a 400-pixel screen", 380, ColorScheme::light },
    };
    for (const Fit& fit : fits) {
        SCOPED_TRACE(fit.name);
        std::unique_ptr<QWidget> window(UpdateAlertWindow::makeWindow(alert, [](int) {}));
        // The unique_ptr owns the window, so Qt must not delete it on closing as well.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Measured before the window is resized: if the notes fitted anyway, the checks below
        // would prove nothing about scrolling.
        ASSERT_GT(window->height(), fit.height) << "the notes are meant to be taller than the fitted window";
        QVTheme::setScheme(window.get(), fit.scheme);
        // The width stays the normal one and only the height shrinks, so the missing room has to
        // come from the notes.
        window->setFixedSize(UpdateAlertView::viewWidth, fit.height);
        window->show();
        // Lets the pending layout work run, since the positions and sizes read below are not final
        // before it.
        QApplication::processEvents();

        const QList<TextFit::Fault> faults = TextFit::check(window.get());
        EXPECT_TRUE(faults.isEmpty()) << TextFit::describe(faults).toStdString();
        const QRect inside = window->rect();
        QList<QRect> whole;
        KitText* title = nullptr;
        // The title is found by its text, as the notes are further down; the buttons are found by
        // object name, which ends in their index.
        for (KitText* candidate : window->findChildren<KitText*>())
            if (candidate->text() == alert.title)
                title = candidate;
        ASSERT_TRUE(title);
        whole.append(inWindow(title));
        // Wrapped text needs more height the narrower it is, so the title is measured against the
        // height for its actual width.
        EXPECT_GE(title->height(), title->heightForWidth(title->width())) << "the title is squeezed";
        for (int i = 0; i < alert.buttons.size(); ++i) {
            auto* button = window->findChild<QVButton*>(QStringLiteral("alert-button-%1").arg(i));
            ASSERT_TRUE(button);
            EXPECT_GE(button->height(), button->sizeHint().height()) << "button " << i << " is squeezed";
            whole.append(inWindow(button));
        }
        for (qsizetype i = 0; i < whole.size(); ++i) {
            EXPECT_TRUE(inside.contains(whole[i])) << text(whole[i]) << " is cut by the window's edge";
            // Starting at i + 1 compares each pair once and never a rectangle with itself: a title
            // and two buttons give three pairs.
            for (qsizetype j = i + 1; j < whole.size(); ++j)
                EXPECT_FALSE(whole[i].intersects(whole[j])) << text(whole[i]) << " overlaps " << text(whole[j]);
        }

        auto* notes = window->findChild<QScrollArea*>();
        ASSERT_TRUE(notes) << "the notes do not scroll";
        const QRect notesRect = inWindow(notes);
        EXPECT_TRUE(inside.contains(notesRect)) << "the notes area, " << text(notesRect) << ", leaves the window";
        for (const QRect& r : whole)
            EXPECT_FALSE(notesRect.intersects(r)) << "the notes area overlaps " << text(r);
        // Scrolled to the end, the text's last line is in sight and the text has all the height it needs.
        KitText* body = nullptr;
        // Searching inside the scroll area and not the whole window also proves that the notes are
        // the part that scrolls.
        for (KitText* candidate : notes->findChildren<KitText*>())
            if (candidate->text() == alert.text)
                body = candidate;
        ASSERT_TRUE(body) << "the notes area does not hold the notes";
        // Exactly its lines' height: a squeezed text is cut, a stretched one sits away from where it scrolls.
        EXPECT_EQ(body->height(), body->heightForWidth(body->width()));
        EXPECT_LE(body->width(), notes->viewport()->width()) << "the text runs under the scroller";
        notes->verticalScrollBar()->setValue(notes->verticalScrollBar()->maximum());
        QApplication::processEvents();
        // Scrolling moves the text up, so its top becomes negative here. A text 900 high in a
        // viewport 300 high, scrolled by 600, runs from -600 to 299, which is exactly the
        // viewport's last row.
        const QRect bodyInView(body->mapTo(notes->viewport(), QPoint()), body->size());
        EXPECT_LE(bodyInView.bottom(), notes->viewport()->rect().bottom()) << "the last line cannot be scrolled to";
        // A maximum of 0 would mean there was nothing to scroll, and the check above would pass
        // without testing anything.
        EXPECT_GT(notes->verticalScrollBar()->maximum(), 0);
    }
}

// Notes whose lines grow a short word at a time: at any width some line only just fits, so a height reckoned
// at a width other than the text's own is off by a line.
UpdateAlert steppedOffer()
{
    UpdateFeedEntry entry;
    entry.version = QStringLiteral("2.4.0");
    QString line = QStringLiteral("• Fixed");
    // Each pass adds one more short word and keeps the longer line, from one "a" up to forty, so
    // the lengths rise in steps of two characters.
    for (int i = 0; i < 40; ++i) {
        line += QStringLiteral(" a");
        entry.changelog += line + u'\n';
    }
    return Updater::makeUpdateAlert(entry, QStringLiteral("2.3.1"));
}

// The counterpart of the test above: the window keeps the size makeWindow gave it, and that height
// has to match the text exactly, neither cutting it nor leaving a gap.
TEST(UpdateAlertFit, AtItsOwnHeightTheOfferShowsItsWholeTextWithoutScrolling)
{
    const UpdateAlert alert = steppedOffer();
    std::unique_ptr<QWidget> window(UpdateAlertWindow::makeWindow(alert, [](int) {}));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    QApplication::processEvents();
    auto* notes = window->findChild<QScrollArea*>();
    ASSERT_TRUE(notes);
    // The scroll bar's maximum is the part of the content that does not fit, so 0 means all of it
    // is in view.
    EXPECT_EQ(notes->verticalScrollBar()->maximum(), 0) << "the window's own height leaves part of the text out";
    EXPECT_FALSE(notes->verticalScrollBar()->isVisible());
    ASSERT_TRUE(notes->widget());
    // Equal widths show that no strip is kept free for a scroll bar that is not needed; a narrower
    // text could also wrap into more lines.
    EXPECT_EQ(notes->widget()->width(), notes->viewport()->width()) << "the text leaves room for a scroller";
    EXPECT_EQ(notes->viewport()->height(), notes->widget()->height()) << "the window is taller than its text";
    const QList<TextFit::Fault> faults = TextFit::check(window.get());
    EXPECT_TRUE(faults.isEmpty()) << TextFit::describe(faults).toStdString();
}

} // namespace
