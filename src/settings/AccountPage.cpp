/*
 * Builds the account settings page, which shows either a sign-in form or the signed-in profile
 * with name fields, Save, Sign out and Delete. rebuild() picks the face from the session's user
 * and creates its widgets, while updateState() fills their texts, visibility and enabled state
 * from the session and the page's own flags. Session signals lead to one or the other: a changed
 * user rebuilds, while busy, error and keyring changes only refresh. Saving sends the profile
 * update on a background queue and deleting goes through the session; both replies check that the
 * page still exists before touching it.
 */
#include "settings/AccountPage.h"

#include "core/SettingChanges.h"
#include "account/AuthClient.h"
#include "account/AuthSession.h"
#include "account/AuthTokenStore.h"
#include "core/Localization.h"
#include "platform/DispatchQueue.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "settings/AccountProfile.h"
#include "settings/AccountReplyGuard.h"
#include "settings/SettingsColors.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsAccount.h"
#include "settings/SettingsWidgets.h"
#include "uikit/KitPaint.h"
#include "uikit/KitTextField.h"
#include "uikit/PanelTexts.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelRow.h"
#include "uikit/QVPanelSep.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace SettingsWidgets;

namespace {

DispatchQueue& requestQueue()
{
    // Created at the first call and never deleted, so no static destructor takes the queue down at
    // exit while a request may still be running on it.
    static auto* queue = new DispatchQueue(QStringLiteral("com.quenvale.settings.account"));
    return *queue;
}

// The initials avatar: a green circle with one white letter.
class Avatar final : public QWidget {
public:
    // Keeps a callback instead of a letter: paintEvent calls it at each paint, so the owner only
    // has to call update() when the name behind the letter changes.
    explicit Avatar(std::function<QString()> letter)
        : m_letter(std::move(letter))
    {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(rgba8(62, 122, 78));
        p.drawEllipse(QRectF(rect()));
        p.setPen(Qt::white);
        p.setFont(KitPaint::systemFont(15, QFont::DemiBold));
        p.drawText(rect(), Qt::AlignCenter, m_letter());
    }

private:
    std::function<QString()> m_letter;
};

KitTextField* panelField(const QString& placeholder)
{
    return new KitTextField(FieldLook::Kind::panel, placeholder);
}

} // namespace

AccountPage::AccountPage(SettingsHost& host, AuthSession& session, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_session(session)
    , m_layout(column(this, 0))
    , m_deleteTimer(new QTimer(this))
{
    // The timer bounds the confirmation of a deletion. A first press at 0 s arms it; a second at 4
    // s deletes, while one at 6 s finds the flag cleared by the timeout and only arms again.
    m_deleteTimer->setSingleShot(true);
    m_deleteTimer->setInterval(5000);
    connect(m_deleteTimer, &QTimer::timeout, this, [this] {
        m_deleteConfirm = false;
        updateState();
    });
    // The rebuild waits for the next turn of the event loop, so the widgets are not replaced while
    // the code that emitted the signal is still running. The timer has the page as its context and
    // does nothing if the page is gone by then.
    connect(
        &m_session, &AuthSession::userChanged, this, [this] { QTimer::singleShot(0, this, [this] { rebuild(); }); });
    connect(&m_session, &AuthSession::busyChanged, this, &AccountPage::updateState);
    connect(&m_session, &AuthSession::errorMessageChanged, this, &AccountPage::updateState);
    connect(&m_session, &AuthSession::keyringNoticeChanged, this, &AccountPage::updateState);
    // Another account has other stored names. Both members are reloaded before either field is
    // set, because setText fires textChanged, whose handler writes the field's text back into the
    // member. The fields exist only on the signed-in face, hence the checks.
    onAccountSwitched(
        m_host.defaults(), this,
        [this] {
            loadNames();
            if (m_firstField)
                m_firstField->setText(m_firstName);
            if (m_lastField)
                m_lastField->setText(m_lastName);
            update();
        },
        Qt::QueuedConnection);
    // Names come first: the signed-in face that rebuild() may create fills its fields from these
    // members.
    loadNames();
    rebuild();
}

AccountPage::~AccountPage()
{
    disarmDelete();
}

void AccountPage::loadNames()
{
    const auto names = AccountProfile::loadNames(m_host.defaults());
    m_firstName = names.first;
    m_lastName = names.last;
}

// Replaces the whole page with the face that fits the session's user at this moment. The faces
// create their status texts empty, so the closing updateState() is what gives a new page its
// current state.
void AccountPage::rebuild()
{
    // Hidden at once, so the old page takes no room in the layout beside the new one, but deleted
    // only from the event loop: a handler of one of its widgets may still be on the stack. Its
    // widgets are thus still alive during the updateState() below.
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    auto* page = new QVPanelPage(QStringLiteral("Account"));
    if (m_session.user())
        page->addContent(signedInFace());
    else
        page->addContent(signedOutFace());
    // Added even when there is no notice, since one may arrive later through keyringNoticeChanged:
    // updateState() then only sets the text and shows the line.
    QWidget* keyringLine = PanelTexts::footnote({});
    m_keyring = keyringLine->findChild<KitText*>();
    m_keyring->setObjectName(QStringLiteral("account-keyring"));
    page->addContent(keyringLine);
    if (m_session.user())
        page->addContent(PanelTexts::footnote(translate(
            QStringLiteral("«Elimina account» cancella dai server di Quenvale l'account e le dettature sincronizzate."),
            QStringLiteral(
                "\"Delete account\" removes your account and your synced dictations from Quenvale servers."))));
    else
        // Whether dictation stays local depends on the engines chosen: the note says only what always holds.
        page->addContent(PanelTexts::footnote(translate(
            QStringLiteral("Accedi per usare Quenvale. Con i modelli locali la dettatura resta su questo computer."),
            QStringLiteral("Sign in to use Quenvale. With local models, dictation stays on this computer."))));
    m_page = page;
    m_layout->addWidget(page);
    updateState();
}

// Builds the form for signing in or up. Both buttons read the fields when pressed, so they share
// one pair of fields and nothing typed is copied into the page.
QWidget* AccountPage::signedOutFace()
{
    auto* group = new QVPanelGroup(
        translate(QStringLiteral("Accedi o crea un account"), QStringLiteral("Sign in or create an account")));
    auto* form = new QWidget;
    auto* layout = column(form, 10);
    layout->setContentsMargins(20, 18, 20, 18);
    m_emailField = panelField(QStringLiteral("Email"));
    m_passwordField
        = panelField(translate(QStringLiteral("Password (min 8 caratteri)"), QStringLiteral("Password (min 8 chars)")));
    m_passwordField->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_emailField);
    layout->addWidget(m_passwordField);
    m_error = dangerText({}, 11);
    layout->addWidget(m_error);
    auto* buttons = new QWidget;
    auto* buttonRow = row(buttons, 10);
    m_signIn = darkButton(translate(QStringLiteral("Accedi"), QStringLiteral("Sign in")), [this] {
        m_session.logIn(AuthSession::WelcomeKind::returning, m_emailField->text(), m_passwordField->text());
    });
    m_signUp = softButton(translate(QStringLiteral("Registrati"), QStringLiteral("Sign up")),
        [this] { m_session.signUp(AuthSession::WelcomeKind::newUser, m_emailField->text(), m_passwordField->text()); });
    buttonRow->addWidget(m_signIn);
    buttonRow->addWidget(m_signUp);
    m_busy = busyMark();
    buttonRow->addSpacing(4);
    buttonRow->addWidget(m_busy);
    buttonRow->addStretch(1);
    layout->addWidget(buttons);
    // Enter in the password field goes through the Sign in button, so it obeys the same
    // conditions: nothing happens while the session is busy or a field is empty.
    m_passwordField->setOnSubmit([this] {
        if (m_signIn && m_signIn->isEnabled())
            m_signIn->trigger();
    });
    connect(m_emailField, &QLineEdit::textChanged, this, &AccountPage::updateState);
    connect(m_passwordField, &QLineEdit::textChanged, this, &AccountPage::updateState);
    group->addRow(form);
    return group;
}

// Builds the profile face. It needs a signed-in user, because the email row dereferences it;
// rebuild() checks that before calling.
QWidget* AccountPage::signedInFace()
{
    auto* holder = new QWidget;
    auto* layout = column(holder, 22);
    auto* group = new QVPanelGroup;
    m_firstField = panelField(translate(QStringLiteral("Nome"), QStringLiteral("First name")));
    m_firstField->setFixedWidth(240);
    m_firstField->setText(m_firstName);
    // Connected after the initial setText, so filling the field does not come back here. From then
    // on m_firstName follows each edit, before any Save, and the avatar is repainted to match.
    connect(m_firstField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_firstName = text;
        // The field is connected before the avatar of this face is created further down, so there
        // may be none yet.
        if (m_avatar)
            m_avatar->update();
    });
    m_lastField = panelField(translate(QStringLiteral("Cognome"), QStringLiteral("Last name")));
    m_lastField->setFixedWidth(240);
    m_lastField->setText(m_lastName);
    connect(m_lastField, &QLineEdit::textChanged, this, [this](const QString& text) { m_lastName = text; });
    group->addRow(new QVPanelRow(
        { translate(QStringLiteral("Nome"), QStringLiteral("First name")), {}, {}, false }, m_firstField));
    group->addRow(new QVPanelSep);
    group->addRow(new QVPanelRow(
        { translate(QStringLiteral("Cognome"), QStringLiteral("Last name")), {}, {}, false }, m_lastField));
    group->addRow(new QVPanelSep);
    group->addRow(new QVPanelRow({ QStringLiteral("Email"), {}, {}, false }, quietText(m_session.user()->email, 13)));
    group->addRow(new QVPanelSep);
    // Reads the typed first name and the session's user at paint time, so the letter shows edits
    // that are not saved yet.
    m_avatar = new Avatar([this] { return AccountProfile::initials(m_firstName, m_session.user()); });
    group->addRow(new QVPanelRow(
        { translate(QStringLiteral("Immagine del profilo"), QStringLiteral("Profile picture")), {}, {}, false },
        m_avatar));
    layout->addWidget(group);

    auto* actions = new QWidget;
    actions->setMaximumWidth(720);
    auto* actionRow = row(actions, 16);
    m_signOut
        = softButton(translate(QStringLiteral("Esci"), QStringLiteral("Sign out")), [this] { m_session.signOut(); });
    actionRow->addWidget(m_signOut);
    QVButton::Options plain;
    plain.style = ButtonLook::Style::ghost;
    plain.danger = true;
    plain.compact = true;
    m_delete = new QVButton(translate(QStringLiteral("Elimina account"), QStringLiteral("Delete account")), plain);
    m_delete->setAction([this] { deleteTapped(); });
    actionRow->addWidget(m_delete);
    m_deleteLine = quietText({}, 11);
    actionRow->addWidget(m_deleteLine);
    actionRow->addStretch(1);
    m_savingMark = busyMark();
    actionRow->addWidget(m_savingMark);
    m_saveLine = text({}, 11);
    actionRow->addWidget(m_saveLine);
    m_save = darkButton(translate(QStringLiteral("Salva"), QStringLiteral("Save")), [this] { save(); });
    actionRow->addWidget(m_save);
    layout->addWidget(actions);
    return holder;
}

// Brings the widgets in line with the session and the page's flags. It changes no flag itself, so
// it can be called after any change and repeated freely.
void AccountPage::updateState()
{
    const bool busy = m_session.busy();
    // The parent is hidden along with the text, so an empty notice leaves no blank line on the
    // page.
    if (m_keyring) {
        const QString notice = m_session.keyringNotice().value_or(QString());
        m_keyring->setText(notice);
        m_keyring->parentWidget()->setVisible(!notice.isEmpty());
    }
    // The two faces are tested separately, not as alternatives: right after a rebuild, widgets of
    // the old face can still exist beside the new ones.
    if (m_signIn) {
        // Only emptiness counts here: an email with one character of password enables both
        // buttons, an email alone enables neither.
        const bool filled = !m_emailField->text().isEmpty() && !m_passwordField->text().isEmpty();
        m_signIn->setEnabled(!busy && filled);
        m_signUp->setEnabled(!busy && filled);
        m_busy->setVisible(busy);
        const QString error = m_session.errorMessage().value_or(QString());
        m_error->setText(error);
        m_error->setVisible(!error.isEmpty());
    }
    if (m_signOut) {
        m_signOut->setEnabled(!busy);
        m_delete->setLabel(m_deleteConfirm
                ? translate(QStringLiteral("Conferma: elimina l'account"), QStringLiteral("Confirm: delete account"))
                : translate(QStringLiteral("Elimina account"), QStringLiteral("Delete account")));
        m_deleteLine->setText(m_deleteMsg.value_or(QString()));
        m_deleteLine->setVisible(m_deleteMsg.has_value());
        m_savingMark->setVisible(m_saving);
        // Save depends on its own request, not on the session's busy flag. Disabling it while one
        // runs keeps two updates from overlapping.
        m_save->setEnabled(!m_saving);
        if (m_saveStatus) {
            const bool ok = m_saveStatus->ok;
            // The ink is a function of the theme, so the success colour can follow a theme change.
            // It captures the result by value because m_saveStatus may be reset or replaced before
            // it is next called.
            m_saveLine->setInk([ok](const QVTheme& t) { return ok ? t.success() : settingsDangerRed(); });
            m_saveLine->setText(m_saveStatus->text);
        }
        m_saveLine->setVisible(m_saveStatus.has_value());
    }
}

QString AccountPage::saveStatusText() const
{
    return m_saveStatus ? m_saveStatus->text : QString();
}

// Stores the names through AccountProfile first and then sends the full name to the server in the
// background. A failed request reports an error but does not undo the local step.
void AccountPage::save()
{
    // Without a token nothing is stored or sent; only the status line changes.
    const auto token = authToken();
    if (!token) {
        m_saveStatus
            = SaveStatus { translate(QStringLiteral("Accedi per salvare"), QStringLiteral("Sign in to save")), false };
        updateState();
        return;
    }
    const QString full = AccountProfile::saveNames(m_firstName, m_lastName, m_host.defaults());
    // Emitted after the names are stored, so listeners that read them back get the new ones. The
    // page itself is not connected to this signal, only to the narrower ones.
    Q_EMIT m_session.changed();
    m_saving = true;
    m_saveStatus.reset();
    updateState();
    // Taken before the request is queued, so the reply is compared with the account that pressed
    // Save.
    const AccountReplyGuard guard(m_host.defaults(), QStringLiteral("profilo"));
    const QPointer<AccountPage> self(this);
    // Everything the request needs is copied here, on the calling thread. The worker carries the
    // page pointer along without using it; it is checked and used only back on the main thread.
    requestQueue().async([self, full, token = *token, guard, account = m_host.roles().account] {
        const bool ok = account->updateProfile(full, token);
        onMain([self, ok, guard] {
            if (!self)
                return;
            // Cleared whichever account the reply belongs to, or Save would stay disabled after a
            // switch. Only the result text is held back when the account has changed.
            self->m_saving = false;
            if (guard.stillCurrent())
                self->m_saveStatus = ok
                    ? SaveStatus { translate(QStringLiteral("Salvato"), QStringLiteral("Saved")), true }
                    : SaveStatus { translate(QStringLiteral("Salvataggio non riuscito — riprova"),
                                       QStringLiteral("Couldn't save — try again")),
                          false };
            self->updateState();
        });
    });
}

// The same button arms and confirms; m_deleteConfirm tells the two presses apart, and
// updateState() changes the label to match.
void AccountPage::deleteTapped()
{
    if (m_deleteConfirm)
        performDelete();
    else
        armDelete();
}

void AccountPage::armDelete()
{
    m_deleteConfirm = true;
    m_deleteTimer->start();
    updateState();
}

// Leaves the refresh to the caller, as the destructor also calls it and has no use for updating
// widgets.
void AccountPage::disarmDelete()
{
    m_deleteTimer->stop();
    m_deleteConfirm = false;
}

void AccountPage::performDelete()
{
    // Disarmed before anything else, so the confirmation is spent: after a failure, deleting again
    // takes two new presses.
    disarmDelete();
    m_deleteMsg = translate(QStringLiteral("Eliminazione…"), QStringLiteral("Deleting…"));
    if (!authToken()) {
        m_deleteMsg = translate(QStringLiteral("Non hai effettuato l'accesso."), QStringLiteral("Not signed in."));
        updateState();
        return;
    }
    // Shows the progress message and the unarmed label before the request starts, as the answer
    // may come much later.
    updateState();
    const AccountReplyGuard guard(m_host.defaults(), QStringLiteral("eliminazione account"));
    const QPointer<AccountPage> self(this);
    m_session.deleteAccount([self, guard](bool ok) {
        if (!self)
            return;
        // A success signs this account out by itself; a failure that arrives for another account is not ours.
        if (!ok && !guard.stillCurrent())
            return;
        self->m_deleteMsg = ok
            ? translate(QStringLiteral("Account eliminato. I tuoi dati non sono più sui nostri server."),
                QStringLiteral("Account deleted. Your data is no longer on our servers."))
            : translate(QStringLiteral("Eliminazione non riuscita — riprova. Le dettature "
                                       "sincronizzate sono state comunque cancellate."),
                QStringLiteral("Deletion failed — try again. Your synced dictations were cleared anyway."));
        self->updateState();
    });
}
