/*
 * Builds the column of section and footer rows and keeps it in step with the navigator and the
 * language. A section row only sets the navigator's section; the highlight comes back through
 * sectionChanged to showSelection, so a change made elsewhere marks the right row too. Footer rows
 * go to the settings callback or open the assistant through the navigator. A language change
 * rewrites the titles of the rows already made, without rebuilding them.
 */
#include "mainwindow/MainSidebar.h"

#include "core/L10nState.h"
#include "core/L10nMark.h"
#include "core/Localization.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/SidebarRow.h"
#include "platform/Log.h"
#include "uikit/QVBrandLogo.h"
#include "uikit/QVTheme.h"
#include "uikit/SlimScroller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Takes its content's height when there is room and shrinks (scrolling) when there is not, so the
// logo and the footer always keep theirs.
class SectionList final : public QScrollArea {
public:
    SectionList()
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Shorter than its rows (a small screen, a large scale) it shows that it scrolls.
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Lets the scroll area stretch the rows' widget to the viewport, so the rows fill the
        // width and the stretch below them takes the spare height.
        setWidgetResizable(true);
        keepSlimScroller(this);
        setFocusPolicy(Qt::NoFocus); // its rows are the Tab stops, not the list
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Asks for the rows' full height, where QScrollArea's own hint is capped. Before setWidget
    // there is nothing to measure, hence the invalid size.
    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QSize(); }
    // Zero lets the column squeeze the list as far as it must, instead of stopping at the scroll
    // area's own minimum.
    QSize minimumSizeHint() const override { return QSize(0, 0); }
};

// The footer's box with its hairline over the top edge.
class Footer final : public QWidget {
public:
    // Its rows' titles wrap, so its height follows its width: a fixed policy would hold it to the height of
    // one line per row.
    Footer() { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The scheme is looked up at each paint, so a repaint after a theme change takes the new
        // colour.
        painter.fillRect(QRectF(0, 0, width(), 1), QVTheme(QVTheme::schemeOf(this)).divider());
    }
};

struct FooterRowSpec {
    QString symbol;
    QString italian;
    QString english;
};

// The order is a contract: the constructor attaches the actions by index, and retranslate pairs
// rows with entries by index. An entry added or moved here needs the same change in the
// constructor. Both wordings are kept so that the title can be chosen again later.
const FooterRowSpec footerSpecs[] = {
    { QStringLiteral("person.2"), QStringLiteral("Invita il team"), QV_L10N(QStringLiteral("Invite your team")) },
    { QStringLiteral("gearshape"), QStringLiteral("Impostazioni"), QV_L10N(QStringLiteral("Settings")) },
    { QStringLiteral("questionmark.circle"), QStringLiteral("Aiuto"), QV_L10N(QStringLiteral("Help")) },
};

} // namespace

QString MainSidebar::symbolFor(MainSection section)
{
    switch (section) {
    case MainSection::dictation:
        return QStringLiteral("mic");
    case MainSection::audios:
        return QStringLiteral("waveform");
    case MainSection::insights:
        return QStringLiteral("chart.bar");
    case MainSection::dictionary:
        return QStringLiteral("character.book.closed");
    case MainSection::snippets:
        return QStringLiteral("scissors");
    case MainSection::style:
        return QStringLiteral("textformat");
    }
    return {};
}

MainSidebar::MainSidebar(MainNavigator& navigator, OpenSettings settings, QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_openSettings(std::move(settings))
    , m_list(new SectionList)
{
    setFixedWidth(sidebarWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 24, 18, 18);
    headerRow->setSpacing(8);
    headerRow->addWidget(new QVBrandLogo(26, [](const QVTheme& theme) { return !theme.isDark(); }));
    headerRow->addStretch(1);
    column->addWidget(header);

    auto* rows = new QWidget;
    rows->setAttribute(Qt::WA_TranslucentBackground);
    auto* rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(12, 0, 12, 0);
    rowsColumn->setSpacing(3);
    // allCases sets the order on screen; the map filled below serves to find a row by its section.
    for (MainSection section : MainSections::allCases) {
        auto* row = new SidebarRow(SidebarRow::Kind::section, symbolFor(section), MainSections::title(section));
        // Without animation: the page changes at once.
        row->setAction([this, section] { m_navigator.setSection(section); });
        rowsColumn->addWidget(row);
        m_rows[section] = row;
    }
    rowsColumn->addStretch(1);
    m_list->setWidget(rows);
    // The window background shows through (the scroll area fills what it is given).
    rows->setAutoFillBackground(false);
    column->addWidget(m_list);
    // Takes the spare height so that the footer sits at the bottom. Its 8 pixels are a preferred
    // height: the Expanding policy lets it shrink as well as grow.
    column->addSpacerItem(new QSpacerItem(0, 8, QSizePolicy::Minimum, QSizePolicy::Expanding));

    column->addSpacing(4);
    auto* footer = new Footer;
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(12, 14, 12, 18);
    footerColumn->setSpacing(3);
    for (const FooterRowSpec& spec : footerSpecs) {
        auto* row = new SidebarRow(SidebarRow::Kind::footer, spec.symbol, translate(spec.italian, spec.english));
        footerColumn->addWidget(row);
        m_footer << row;
    }
    // Indices follow footerSpecs: 0 is the invitation, 1 the settings on their current page, 2 the
    // help.
    m_footer[0]->setAction([this] { this->openSettings(QStringLiteral("team")); });
    m_footer[1]->setAction([this] { this->openSettings(std::nullopt); });
    m_footer[2]->setAction([this] { openHelp(); });
    column->addWidget(footer);

    connect(&m_navigator, &MainNavigator::sectionChanged, this, &MainSidebar::showSelection);
    connect(&L10nState::shared(), &L10nState::langChanged, this, &MainSidebar::retranslate);
    // The signal tells only of later changes, so the present section is marked here, once m_rows
    // is filled.
    showSelection(m_navigator.section());
}

void MainSidebar::showSelection(MainSection section)
{
    // Every row is told, which clears the old mark without having to remember which row had it.
    for (const auto& [rowSection, row] : m_rows)
        row->setSelected(rowSection == section);
}

void MainSidebar::retranslate()
{
    for (const auto& [section, row] : m_rows)
        row->setTitle(MainSections::title(section));
    for (int i = 0; i < m_footer.size(); ++i)
        m_footer[i]->setTitle(translate(footerSpecs[i].italian, footerSpecs[i].english));
}

void MainSidebar::openSettings(const std::optional<QString>& page)
{
    // The callback may be empty, and calling an empty std::function throws.
    if (m_openSettings)
        m_openSettings(page);
}

void MainSidebar::openHelp()
{
    m_navigator.setAssistantOpen(true);
}
