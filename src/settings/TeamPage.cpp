/*
 * Builds a page with a list of address fields and turns what was typed into a mailto link, which
 * the host's desktop is asked to open. m_emails holds the text and each field writes to its entry
 * by index; after each edit validEmails() decides whether Continue is enabled. Pressing it passes
 * the same list to inviteURL(), which filters it again. The page itself sends no mail.
 */
#include "settings/TeamPage.h"

#include "core/Endpoints.h"
#include "core/Localization.h"
#include "platform/Text.h"
#include "settings/SettingsColors.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsDesktop.h"
#include "settings/SettingsWidgets.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/KitTextField.h"
#include "uikit/QVButton.h"
#include "uikit/QVPanelPage.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// The invitation card: the team card colour in a rounded rectangle of radius 18, outlined by the divider.
class InviteCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme scheme = QVTheme::schemeOf(this);
        const QVTheme theme(scheme);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the outline, 1 wide and centred on the path, inside the
        // widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        painter.fillPath(path, settingsTeamCardColor(scheme));
        painter.setPen(QPen(theme.divider(), 1));
        painter.drawPath(path);
    }
};
} // namespace

QStringList TeamPage::validEmails(const QStringList& emails)
{
    QStringList valid;
    for (const QString& entry : emails) {
        const QString trimmed = Text::trimSpacesAndTabs(entry);
        if (trimmed.contains(u'@') && trimmed.contains(u'.'))
            valid.append(trimmed);
    }
    return valid;
}

std::optional<QUrl> TeamPage::inviteURL(const QStringList& emails)
{
    const QStringList valid = validEmails(emails);
    // No usable address means no link, so callers must check the result before using it.
    if (valid.isEmpty())
        return std::nullopt;
    const QString link = webPagesBaseURL().toString();
    const QString body = translate(
        QStringLiteral("Ciao!\n\nUso Quenvale per dettare a voce sul computer ed è velocissimo. Ti va "
                       "di provarlo con me? Lo trovi qui: ")
            + link + QStringLiteral("\n\nA presto!"),
        QStringLiteral("Hi!\n\nI use Quenvale to dictate on my computer and it's incredibly fast. Want to try it with me? "
                       "You'll find it here: ")
            + link + QStringLiteral("\n\nSee you soon!"));
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(valid.join(u','));
    // Subject and body are encoded separately, before "&body=" joins them, so that an "&" or "#"
    // in the text could not cut a field short. A line break becomes %0A and "è" becomes %C3%A8.
    // The encoded result is plain ASCII, so fromLatin1 loses nothing.
    const auto encoded = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    const QString subject
        = translate(QStringLiteral("Ti invito su Quenvale"), QStringLiteral("I'm inviting you to Quenvale"));
    url.setQuery(QStringLiteral("subject=") + encoded(subject) + QStringLiteral("&body=") + encoded(body));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

TeamPage::TeamPage(SettingsHost& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
{
    auto* layout = SettingsWidgets::column(this, 0);
    auto* page = new QVPanelPage(QStringLiteral("Team"));
    layout->addWidget(page);

    auto* content = new QWidget;
    content->setMaximumWidth(720);
    auto* column = SettingsWidgets::column(content, 0);

    auto* card = new InviteCard;
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(28, 28, 28, 28);
    cardColumn->setSpacing(18);
    auto* title = new KitText(translate(QStringLiteral("Invita il tuo team su Quenvale"),
                                  QStringLiteral("Invite your team to join you on Quenvale")),
        displayTitleFont(21), [](const QVTheme& t) { return t.text(); });
    cardColumn->addWidget(title, 0, Qt::AlignHCenter);

    auto* fields = new QWidget;
    m_fields = SettingsWidgets::column(fields, 18);
    cardColumn->addWidget(fields);
    // One field for each entry already in the list, so that field and entry share an index from
    // the start.
    for (int i = 0; i < m_emails.size(); ++i)
        addFieldWidget(i);

    auto* addMore
        = new QVButton(QStringLiteral("+ ") + translate(QStringLiteral("Aggiungi altri"), QStringLiteral("Add more")),
            { ButtonLook::Style::soft, false, false, false });
    addMore->setAction([this] { addField(); });
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(addMore);
    addRow->addStretch(1);
    cardColumn->addLayout(addRow);

    m_continue = new QVButton(translate(QStringLiteral("Continua"), QStringLiteral("Continue")),
        { ButtonLook::Style::dark, false, false, false });
    m_continue->setAction([this] { sendInvites(); });
    // Disabled until an edit leaves at least one address that passes validEmails(); setEmail()
    // makes that decision.
    m_continue->setEnabled(false);
    cardColumn->addSpacing(6);
    cardColumn->addWidget(m_continue, 0, Qt::AlignHCenter);
    column->addWidget(card);

    column->addSpacing(16);
    auto* footer = new QHBoxLayout;
    const auto quiet = [](const QVTheme& t) { return t.textAt(0.64); };
    footer->addWidget(new KitText(
        translate(QStringLiteral("FAQ sui team"), QStringLiteral("Team FAQ")), KitPaint::systemFont(12), quiet));
    footer->addStretch(1);
    footer->addWidget(new KitText(translate(QStringLiteral("Altre domande sui team? Scrivici"),
                                      QStringLiteral("More questions about teams? Contact us")),
        KitPaint::systemFont(12), quiet));
    column->addLayout(footer);
    page->addContent(content);
}

void TeamPage::addFieldWidget(int index)
{
    auto* field = new KitTextField(
        FieldLook::Kind::panel, translate(QStringLiteral("Inserisci un'email"), QStringLiteral("Enter email")));
    // The text is set before the signal is connected, so filling the field does not call
    // setEmail(). That matters in the constructor, which adds its first fields before m_continue
    // is created.
    field->setText(m_emails.value(index));
    // The index is captured by value and stays right because entries are appended at the end.
    // Removing or reordering entries would make existing fields write to the wrong ones.
    connect(field, &QLineEdit::textChanged, this, [this, index](const QString& text) { setEmail(index, text); });
    m_fields->addWidget(field);
}

void TeamPage::setEmail(int index, const QString& text)
{
    if (index < 0 || index >= m_emails.size())
        return;
    m_emails[index] = text;
    // Looks at the whole list, not just this entry: clearing one address leaves the button enabled
    // while another still qualifies.
    m_continue->setEnabled(!validEmails(m_emails).isEmpty());
}

void TeamPage::addField()
{
    // The entry must exist before its field, which reads it and later writes to it. With three
    // entries, the append makes four and the new field gets index 3.
    m_emails.append(QString());
    addFieldWidget(int(m_emails.size()) - 1);
}

void TeamPage::sendInvites()
{
    const auto url = inviteURL(m_emails);
    // Without a valid address or a valid link the press does nothing, even if the button was
    // somehow enabled.
    if (!url)
        return;
    m_host.desktop().openUrl(*url);
}
