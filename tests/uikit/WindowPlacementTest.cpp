#include "uikit/WindowPlacement.h"

#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVTheme.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A notice like the audios-sync one: a fixed-width panel of wrapped text. Its layout would make the narrowest
// form of the text (a word a line) the dialog's minimum height.
QWidget* notice(QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget;
    panel->setFixedWidth(440);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(28, 28, 28, 22);
    QString text;
    for (int i = 0; i < 6; ++i)
        text += QStringLiteral("Le dettature di questo computer degli ultimi novanta giorni vengono salvate. ");
    column->addWidget(new KitText(text, KitPaint::systemFont(13), [](const QVTheme& t) { return t.text(); }, true));
    layout->addWidget(panel);
    return dialog;
}

TEST(WindowPlacement, ADialogFitsItsTextAndStandsCentredOnItsParent)
{
    QWidget parent;
    parent.setGeometry(120, 80, 900, 700);
    parent.show();
    QWidget* dialog = notice(&parent);
    const int narrowest = dialog->layout()->minimumSize().height();
    fitAndCentre(dialog);
    dialog->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->width(), 440);
    EXPECT_LT(dialog->height(), narrowest / 2) << "the height of the text at its width, not of its narrowest form";
    EXPECT_GE(dialog->height(), dialog->layout()->totalHeightForWidth(440));
    // Within the rounding of odd sizes and the frame.
    EXPECT_LE(std::abs(dialog->geometry().center().x() - parent.geometry().center().x()), 3);
    EXPECT_LE(std::abs(dialog->geometry().center().y() - parent.geometry().center().y()), 3);
}

TEST(WindowPlacement, AWindowWithoutParentStandsInsideItsScreen)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    QWidget window;
    window.resize(area.width() + 300, area.height() + 200);
    fitAndCentre(&window);
    EXPECT_TRUE(area.contains(window.geometry())) << "fits the screen";

    QWidget fixed;
    fixed.setFixedSize(400, 300);
    fitAndCentre(&fixed);
    EXPECT_EQ(fixed.size(), QSize(400, 300));
    EXPECT_EQ(fixed.geometry().center(), area.center());
}

TEST(WindowPlacement, AMinimizedWindowComesBackWhenBroughtToFront)
{
    QWidget window;
    window.show();
    window.showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.isMinimized());
    bringWindowToFront(&window);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    window.hide();
    bringWindowToFront(&window);
    EXPECT_TRUE(window.isVisible());
}

} // namespace
