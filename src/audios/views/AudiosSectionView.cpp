/*
 * Shows the audios section: a title, a banner, a tab bar, and under them either a list of audio
 * rows or one empty card. reload() copies the dictations and the imports out of the history and
 * the syncer, and render() decides from those copies, the shown tab, the sign-in and the sync
 * setting what is on screen. The row list then calls back rowCount(), rowHeight() and buildRow(),
 * which read the same copies. The rows' buttons lead to actions that change the outside stores and
 * then reload, or show a toast or a sheet. Downloads and exports go through offMain(), which runs
 * the slow half in the background and brings the result back to the main thread, where the view
 * may be touched.
 */
#include "audios/views/AudiosSectionView.h"

#include "core/SettingChanges.h"
#include "core/SettingsKeys.h"

#include "audios/summary/ImportedAudioSummarizer.h"
#include "audios/sync/AudiosSyncer.h"
#include "audios/sync/AudiosSyncStorage.h"
#include "audios/views/AudioRow.h"
#include "audios/views/AudiosSectionRules.h"
#include "audios/views/AudiosSignIn.h"
#include "audios/views/ImportedAudioDetailSheet.h"
#include "audios/views/RecordAudioFiles.h"
#include "core/AccountScope.h"
#include "core/FileFault.h"
#include "core/Localization.h"
#include "history/TranscriptionHistoryStore.h"
#include "mainwindow/home/AudioExport.h"
#include "mainwindow/home/HomeAudioPlaying.h"
#include "mainwindow/home/HomeSavePanel.h"
#include "onboarding/showcase/QVGetIPhoneBanner.h"
#include "platform/AtomicFile.h"
#include "platform/AudioTools.h"
#include "platform/Clock.h"
#include "platform/Clipboard.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "uikit/blocks/MainSectionScroll.h"
#include "uikit/blocks/QVUnderlineTabBar.h"
#include "uikit/blocks/SectionCard.h"
#include "uikit/blocks/SheetOverlay.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitControl.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/LazyRowList.h"
#include "uikit/MainSymbols.h"
#include "uikit/QVActionMenuButton.h"
#include "uikit/QVButton.h"
#include "uikit/QVIconButton.h"
#include "uikit/QVTheme.h"
#include "uikit/QVToastCenter.h"
#include "uikit/StillScheduler.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The round play button: a 34-point circle of the accent at 12 % with the face's symbol or a spinner.
class PlayCircle final : public KitControl {
public:
    // The face is fixed for the life of the button: a change from play to spinner or stop shows
    // only because render() has the row built again.
    PlayCircle(AudiosSectionRules::PlayFace face, std::function<void()> action)
        : KitControl(QAccessible::Button)
        , m_face(std::move(face))
        , m_action(std::move(action))
    {
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
    }

    void press() override
    {
        if (m_action)
            m_action();
    }
    [[nodiscard]] QString ownText() const override
    {
        // The name follows the symbol alone, so a muted or loading face still reads as Play.
        if (m_face.symbol == QStringLiteral("stop.fill"))
            return translate(QStringLiteral("Ferma"), QStringLiteral("Stop"));
        return translate(QStringLiteral("Riproduci"), QStringLiteral("Play"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        QColor wash = theme.accent();
        wash.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawEllipse(QRectF(rect()));
        const QPointF c = QRectF(rect()).center();
        if (m_face.spinner) {
            painter.setPen(QPen(theme.accent(), 2, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, from three o'clock and
            // anticlockwise. 90 * 16 starts at the top and -270 * 16 runs three quarters
            // clockwise, leaving the gap between nine and twelve o'clock.
            painter.drawArc(QRectF(c.x() - 7, c.y() - 7, 14, 14), 90 * 16, -270 * 16);
        } else {
            KitPaint::symbol(painter, m_face.symbol, c, 13, m_face.muted ? theme.textAt(0.4) : theme.accent(), 0.7);
        }
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        paintFocusRing(painter, circle);
    }
    // Accepting the press makes this widget the one that gets the release. Ignored, it would go on
    // to the parent, and an imported row has a click action of its own.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The action runs on the release and for the left button alone. The view disables the
        // button while its audio is loading.
        if (isEnabled() && event->button() == Qt::LeftButton)
            press();
    }

private:
    AudiosSectionRules::PlayFace m_face;
    std::function<void()> m_action;
};

// A symbol drawn alone (the empty cards' 28-point symbol, the meta line's 11-point phone).
class SymbolMark final : public QWidget {
public:
    SymbolMark(QString name, double points, bool accent)
        : m_name(std::move(name))
        , m_points(points)
        , m_accent(accent)
    {
        // The box is 1.3 times the symbol's size, cut to whole pixels: 28 points give 36.4, so 36
        // by 36.
        setFixedSize(int(points * 1.3), int(points * 1.3));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QVTheme theme(QVTheme::schemeOf(this));
        // The main window's set first ("waveform"), then the kit's.
        MainSymbols::draw(
            painter, m_name, QRectF(rect()).center(), m_points, m_accent ? theme.accent() : theme.textAt(0.4), 0.6);
    }

private:
    QString m_name;
    double m_points;
    bool m_accent;
};

// The empty card's message: centred lines, wrapped to the width, the text at 64 %.
class CenteredMessage final : public QWidget {
public:
    explicit CenteredMessage(QString text)
        : m_text(std::move(text))
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Layouts ask heightForWidth() only of widgets that answer true here. Without it a long
    // message would keep the height it has at 400 pixels and could be clipped in a narrow window.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const QFontMetricsF metrics(KitPaint::systemFont(14, QFont::Medium));
        // The box is a million high so that only the width limits the text, and the result is
        // rounded up so the last line keeps its fraction of a pixel. The font and the flags must
        // stay the same as in paintEvent(), or the measured lines and the drawn ones differ.
        return int(std::ceil(metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, m_text).height()));
    }
    [[nodiscard]] QSize sizeHint() const override { return { 400, heightForWidth(400) }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(KitPaint::systemFont(14, QFont::Medium));
        painter.setPen(QVTheme(QVTheme::schemeOf(this)).textAt(0.64));
        painter.drawText(QRectF(rect()), flags, m_text);
    }

private:
    static constexpr int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    QString m_text;
};

// The meta line under a row's title: an optional 11-point symbol, then the date and the notes, elided at the
// column's end.
class RowMeta final : public QWidget {
public:
    RowMeta(QString symbol, QString text)
        : m_symbol(std::move(symbol))
        , m_text(std::move(text))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QVTheme theme(QVTheme::schemeOf(this));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QRectF box(rect());
        if (!m_symbol.isEmpty()) {
            // The symbol takes 11 * 1.3 = 14.3 pixels and a gap of 6, so the text loses 20.3
            // pixels of width when there is a symbol and none when there isn't.
            const double side = 11 * 1.3;
            // Painting isn't mirrored by Qt, so in a right-to-left layout the symbol is put at the
            // right edge by hand and the text box gives up its right side instead of its left.
            const QRectF mark(rtl ? box.right() - side : box.left(), box.center().y() - side / 2, side, side);
            MainSymbols::draw(painter, m_symbol, mark.center(), 11, theme.textAt(0.4), 0.6);
            box = rtl ? box.adjusted(0, 0, -(side + 6), 0) : box.adjusted(side + 6, 0, 0, 0);
        }
        // The text is elided with the metrics of the very font it is drawn in; other metrics would
        // cut it too early or let it run past the box.
        const QFont font = AudioRow::metaFont();
        painter.setFont(font);
        painter.setPen(theme.textAt(0.4));
        painter.drawText(box, int((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter),
            QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, box.width()));
    }

private:
    QString m_symbol;
    QString m_text;
};

// Makes one of a row's small buttons. It has no parent yet: the row it is handed to has to take
// it. The scheduler is held by reference and so must outlive the button.
QVIconButton* iconButton(const QString& symbol, const QString& tip, std::function<void()> action, Scheduler& scheduler)
{
    auto* button = new QVIconButton({ symbol, 30, 14, tip, 7, std::chrono::milliseconds(500), false }, scheduler);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setAction(std::move(action));
    return button;
}

// The words match PlayCircle::ownText(), so the tooltip and the accessible name agree.
QString playTip(bool playing)
{
    return playing ? translate(QStringLiteral("Ferma"), QStringLiteral("Stop"))
                   : translate(QStringLiteral("Riproduci"), QStringLiteral("Play"));
}

} // namespace

AudiosSectionView::AudiosSectionView(AudiosSectionServices services, QWidget* parent)
    : QWidget(parent)
    , m_s(std::move(services))
{
    QStringList nulls;
    // These three roles are used further down without a null check, so they are filled before
    // anything else runs. The player, the syncer, the history, the toasts, the clipboard and the
    // summarizer may stay empty and are tested at each use; the defaults are dereferenced at once
    // and must be given.
    fillEmptyRole<NullRecordAudioFiles>(m_s.audioFiles, "audioFiles", nulls);
    fillEmptyRole<NullAudiosSignIn>(m_s.signIn, "signIn", nulls);
    fillEmptyRole<NullHomeSavePanel>(m_s.savePanel, "savePanel", nulls);
    if (!m_s.frames)
        qv::log(QStringLiteral("audio: nessuno scheduler dei fotogrammi, i controlli della sezione restano fermi"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new MainSectionScroll(this);
    layout->addWidget(m_scroll);
    auto* title = new KitText(translate(QStringLiteral("Audio"), QStringLiteral("Audios")), displayTitleFont(30),
        [](const QVTheme& t) { return t.text(); });
    title->setLetterSpacing(-0.6);
    m_scroll->addBlock(title);
    m_scroll->addBlock(new QVGetIPhoneBanner(QStringLiteral("welcome-bg")));
    // The bar opens on the stored tab, so the section comes back where the user left it.
    m_tabs = new QVUnderlineTabBar(AudiosSectionRules::tabs(),
        readSetting(*m_s.defaults, SettingsKeys::audiosActiveTab), Clock::system(), frameScheduler());
    connect(m_tabs, &QVUnderlineTabBar::tabChosen, this, &AudiosSectionView::selectTab);
    m_scroll->addBlock(m_tabs);
    // The view itself is the list's source of rows, which is why render() has to reset the list
    // whenever the copies or the kind change.
    m_rows = new LazyRowList(*this, 8);
    m_scroll->addBlock(m_rows);
    // A standing container for the empty card: render() empties and refills it, and shows either
    // it or the list, not both.
    m_empty = new QWidget;
    m_emptyLayout = new QVBoxLayout(m_empty);
    m_emptyLayout->setContentsMargins(0, 0, 0, 0);
    m_emptyLayout->setSpacing(8);
    m_scroll->addBlock(m_empty);

    // Queued, so the rows are rebuilt from the event loop and not from inside the syncer's own
    // signal.
    if (m_s.syncer)
        connect(m_s.syncer.get(), &AudiosSyncer::synced, this, &AudiosSectionView::reload, Qt::QueuedConnection);
    onAccountSwitched(
        *m_s.defaults, this,
        [this] {
            // What is sounding belongs to the account being left, and so do the ids marked as
            // unplayable.
            if (m_s.player)
                m_s.player->stop();
            m_unplayable.clear();
            reload();
        },
        Qt::QueuedConnection);
    // Queued: a change made from one of the section's own rows must not rebuild the rows under it. A change
    // the section made itself is shown by its own reload, which also gives the focus back to the row: a second
    // rebuild after it would delete the widget the focus went back to.
    if (m_s.history)
        connect(m_s.history, &TranscriptionHistoryStore::changed, this, [this] {
            // The flag is read while the signal is being sent, and only the reload is queued. Were
            // the whole connection queued, updateOwnRecord() would have lowered the flag before it
            // was read, and each own change would rebuild the rows twice.
            if (!m_ownChange)
                QMetaObject::invokeMethod(this, &AudiosSectionView::reload, Qt::QueuedConnection);
        });
    if (m_s.player)
        m_s.player->setOnChange([this, alive = QPointer<AudiosSectionView>(this)] {
            // The player is shared and may outlive the view, so its callback checks that the view
            // still exists. A player change alters only the rows' faces, so render() is enough and
            // the stores aren't read again.
            if (alive)
                render();
        });
    reload();
}

void AudiosSectionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Read again at each showing, and before the sync is asked for: what is already stored appears
    // at once, and what the sync brings comes later through synced().
    reload();
    if (m_s.syncer)
        m_s.syncer->scheduleSync(0);
}

bool AudiosSectionView::syncEnabled() const
{
    return readSetting(*m_s.defaults, SettingsKeys::audioSyncEnabled);
}

std::optional<QString> AudiosSectionView::playingID() const
{
    // No player and nothing playing both give an empty optional, which equals no id. So where
    // playingID() matches a row's id the player is known to exist, and callers stop it without
    // another check.
    return m_s.player ? m_s.player->playingID() : std::nullopt;
}

QString AudiosSectionView::shownTab() const
{
    // The stored id is matched against the present tabs, since a setting may hold an id that is
    // not among them.
    return QVUnderlineTabBar::effectiveSelection(
        AudiosSectionRules::tabs(), readSetting(*m_s.defaults, SettingsKeys::audiosActiveTab));
}

void AudiosSectionView::selectTab(const QString& id)
{
    // Written before render(), which reads the tab back from the settings through shownTab().
    writeSetting(*m_s.defaults, SettingsKeys::audiosActiveTab, id);
    m_tabs->showSelection(id);
    render();
}

// Takes fresh copies from the stores and shows them. Call it when the data may have changed; when
// only the tab, the player or a row's state changed, render() will do.
void AudiosSectionView::reload()
{
    m_records.clear();
    const std::vector<TranscriptionRecord> all
        = m_s.history ? m_s.history->records() : std::vector<TranscriptionRecord>();
    // Walks the history backwards, so its last record becomes the first row, and skips records
    // without an audio URL. With records A, B, C where B has none, the rows are C, A.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (m_s.audioFiles->audioURL(*it))
            m_records.push_back(*it);
    // With the sync switched off the imports are left out even if the syncer still holds some, so
    // the count given to the rules is zero.
    m_imports = (syncEnabled() && m_s.syncer) ? m_s.syncer->importedAudios() : std::vector<AudioItemWire>();
    // The title lists run index for index beside m_records and m_imports, because rowHeight()
    // looks titles up by row number. Whatever fills one must fill the other.
    m_recordTitles.clear();
    for (const TranscriptionRecord& record : m_records)
        m_recordTitles.push_back(record.displayTitle());
    m_importTitles.clear();
    for (const AudioItemWire& item : m_imports)
        m_importTitles.push_back(AudiosSectionRules::importRowTitle(item));
    render();
}

void AudiosSectionView::render()
{
    // takeAt() hands over the layout item, which has to be deleted here; spacings have no widget.
    // The widgets go by deleteLater() because render() can be running inside a click on the card's
    // own button, which an immediate delete would destroy under its handler.
    while (QLayoutItem* item = m_emptyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const AudiosSectionRules::Content content = AudiosSectionRules::content(
        { shownTab(), m_s.signIn->signedIn(), syncEnabled(), m_records.size(), m_imports.size() });
    using Kind = AudiosSectionRules::Content::Kind;
    // Set before the list is reset: rowCount(), rowHeight() and buildRow() choose between
    // dictations and imports by it, and an old kind would pair one list's count with the other's
    // rows.
    m_rowsKind = content.kind;
    // Only the rows on screen are built again.
    m_rows->reset();
    m_rows->setVisible(content.kind != Kind::emptyCard);
    m_empty->setVisible(content.kind == Kind::emptyCard);
    if (content.kind != Kind::emptyCard)
        return;
    m_emptyLayout->addWidget(emptyCard(content.symbol, content.message));
    if (content.turnOnSyncButton) {
        auto* button
            = new QVButton(translate(QStringLiteral("Attiva la sincronizzazione"), QStringLiteral("Turn on sync")),
                { ButtonLook::Style::soft, false, false, false });
        button->setAction([this] { turnOnSync(); });
        m_emptyLayout->addSpacing(6);
        m_emptyLayout->addWidget(button, 0, Qt::AlignHCenter);
    }
}

int AudiosSectionView::rowCount() const
{
    using Kind = AudiosSectionRules::Content::Kind;
    if (m_rowsKind == Kind::dictations)
        return int(m_records.size());
    // The empty card gives zero rows, so rowHeight() and buildRow() are not asked for an index
    // then.
    return m_rowsKind == Kind::imports ? int(m_imports.size()) : 0;
}

int AudiosSectionView::rowHeight(int index, int width) const
{
    using Kind = AudiosSectionRules::Content::Kind;
    // The index must be below rowCount(); it goes into the vector unchecked.
    const QString& title
        = m_rowsKind == Kind::dictations ? m_recordTitles[size_t(index)] : m_importTitles[size_t(index)];
    // The list measures every row at each width it is asked about, and again at every change: thousands of
    // rows, each title shaped once.
    if (m_heights.rowWidth != width)
        m_heights = AudioRow::Heights::at(width, 3);
    return m_heights.of(AudioRow::titleNaturalWidth(title));
}

QWidget* AudiosSectionView::buildRow(int index)
{
    using Kind = AudiosSectionRules::Content::Kind;
    return m_rowsKind == Kind::dictations ? dictationRow(m_records[size_t(index)])
                                          : importRow(m_imports[size_t(index)]);
}

QWidget* AudiosSectionView::emptyCard(const QString& symbol, const QString& message)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(30, 54, 30, 54);
    column->setSpacing(12);
    column->addWidget(new SymbolMark(symbol, 28, true), 0, Qt::AlignHCenter);
    column->addWidget(new CenteredMessage(message));
    return new SectionCard(body, 0);
}

QWidget* AudiosSectionView::dictationRow(const TranscriptionRecord& record)
{
    // Compares an optional with an id: while nothing plays it is false for every row.
    const bool playing = playingID() == record.id;
    // Each button's lambda holds its own copy of the record. A reference into m_records would
    // dangle after the next reload(), while an open sheet or save panel may still need the record.
    auto* play = new PlayCircle(
        AudiosSectionRules::playFace(false, playing, false), [this, record] { playDictation(record); });
    play->setToolTip(playTip(playing));
    QList<QWidget*> buttons;
    buttons << iconButton(
        QStringLiteral("pencil"), translate(QStringLiteral("Rinomina"), QStringLiteral("Rename")),
        [this, record] {
            // The field starts from the record's own title, so it is empty for a record without
            // one, even though the row then shows a display title.
            beginRename({ record.id, AudioRenameTarget::Kind::dictation, record.title.value_or(QString()) });
        },
        frameScheduler());
    buttons << iconButton(
        QStringLiteral("square.and.arrow.down"),
        translate(QStringLiteral("Esporta audio"), QStringLiteral("Export audio")),
        [this, record] { exportDictationAudio(record); }, frameScheduler());
    buttons << iconButton(
        QStringLiteral("trash"), translate(QStringLiteral("Rimuovi audio"), QStringLiteral("Remove audio")),
        [this, record] { removeDictationAudio(record); }, frameScheduler());
    auto* meta = new RowMeta({}, AudiosSectionRules::metaLine(record.timestamp, record.durationSeconds));
    // The last argument, the row's click action, is empty here: a dictation has no detail sheet to
    // open.
    return new AudioRow(play, record.displayTitle(), meta, buttons, {});
}

QWidget* AudiosSectionView::importRow(const AudioItemWire& item)
{
    const bool loading = m_loadingID == item.id;
    const bool playing = playingID() == item.id;
    // An import can't play if its conversion failed earlier or if it has no audio. A missing
    // has_audio counts as none.
    const bool cantPlay = m_unplayable.contains(item.id) || !item.has_audio.value_or(false);
    auto* play
        = new PlayCircle(AudiosSectionRules::playFace(loading, playing, cantPlay), [this, item] { playImport(item); });
    // Disabled while its download runs, so a second click can't start the same download again.
    play->setEnabled(!loading);
    play->setToolTip(playTip(playing));
    // created_at counts milliseconds since the epoch, read here as UTC; 1000 is one second past
    // midnight on 1 January 1970.
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(item.created_at, QTimeZone::utc());
    QString line = AudiosSectionRules::metaLine(created, item.duration_sec);
    const QString note
        = AudiosSectionRules::importNote(m_unplayable.contains(item.id), m_unavailable.contains(item.id));
    // The note is added to the meta line after a space, and an empty one adds nothing, so no
    // trailing space is left.
    if (!note.isEmpty())
        line += QLatin1Char(' ') + note;
    auto* meta = new RowMeta(QStringLiteral("iphone"), line);
    meta->setToolTip(translate(QStringLiteral("Importato sull'iPhone"), QStringLiteral("Imported on iPhone")));
    QList<QWidget*> buttons;
    buttons << iconButton(
        QStringLiteral("doc.on.doc"), translate(QStringLiteral("Copia il testo"), QStringLiteral("Copy text")),
        [this, item] { copyImportText(item); }, frameScheduler());
    buttons << iconButton(
        QStringLiteral("text.alignleft"),
        translate(QStringLiteral("Riassunto e trascrizione"), QStringLiteral("Summary and transcript")),
        [this, item] { openDetail(item); }, frameScheduler());
    auto* more = new QVActionMenuButton(
        translate(QStringLiteral("Altre opzioni"), QStringLiteral("More options")), 30,
        [this, item] {
            // The entries are made when the button calls this function, so the check for a
            // summarizer and the connections below are made anew for each list.
            QList<QVActionMenuItem> items;
            for (const AudiosSectionRules::MenuEntry& entry : AudiosSectionRules::importMenu(item)) {
                // Without a summarizer the entry stays, disabled.
                const bool available
                    = entry.action != AudiosSectionRules::MenuEntry::Action::summarize || m_s.summarizer != nullptr;
                QVActionMenuItem menuItem;
                menuItem.title = entry.title;
                menuItem.icon = entry.icon;
                menuItem.destructive = entry.destructive;
                menuItem.disabled = entry.disabled || !available;
                // The action is copied into the lambda, because the entry belongs to a list that
                // is gone by the time the user picks something. With the view as context, the
                // connection ends when the view does.
                connect(menuItem.trigger.get(), &ActionMenuTrigger::triggered, this, [this, item, action = entry.action] {
                    using Action = AudiosSectionRules::MenuEntry::Action;
                    if (action == Action::rename)
                        beginRename({ item.id, AudioRenameTarget::Kind::import, item.title.value_or(QString()) });
                    else if (action == Action::summarize)
                        summarizeImport(item);
                    else if (action == Action::saveAudio)
                        saveImportAudio(item);
                    else if (action == Action::remove)
                        deleteImport(item);
                });
                items.append(menuItem);
            }
            return items;
        },
        frameScheduler());
    buttons << more;
    return new AudioRow(
        play, AudiosSectionRules::importRowTitle(item), meta, buttons, [this, item] { openDetail(item); });
}

void AudiosSectionView::toast(const QString& it, const QString& en, bool success)
{
    // Anything that isn't a success is shown with the off kind. Without a toast center the message
    // is dropped silently.
    if (m_s.toasts)
        m_s.toasts->showToast(translate(it, en), success ? QVToastCenter::Kind::success : QVToastCenter::Kind::off);
}

// MARK: dictation rows

void AudiosSectionView::playDictation(const TranscriptionRecord& record)
{
    // The audio's location is looked up at the click, not when the row was built.
    if (m_s.player)
        m_s.player->toggle(record.id, m_s.audioFiles->audioURL(record));
}

void AudiosSectionView::exportDictationAudio(const TranscriptionRecord& record)
{
    if (!record.audioFile)
        return;
    const QString source = m_s.audioFiles->archiveFile(*record.audioFile);
    // The record can name a file that is no longer in the archive; then the panel isn't opened at
    // all.
    if (!QFileInfo(source).isFile())
        return;
    (void)m_s.savePanel->askForPath(this, AudiosSectionRules::dictationExportName(record.id),
        translate(QStringLiteral("Esporta audio"), QStringLiteral("Export audio")),
        [this, source, alive = QPointer<AudiosSectionView>(this)](const QString& destination) {
            // Taken into a local shared pointer on the main thread, so the background work keeps
            // the tools alive and never reads m_s from another thread.
            auto tools = m_s.audioTools;
            // The outer function does the blocking write in the background, and the one it returns
            // shows the outcome on the main thread. Missing tools count as a failed export, so the
            // user still gets a message.
            offMain([this, tools, source, destination]() -> std::function<void()> {
                const AudioExport::Result result = tools
                    ? AudioExport::write(*tools, source, destination)
                    : AudioExport::Result { false, QStringLiteral("no audio tools") };
                return [this, result] {
                    if (result.ok) {
                        toast(QStringLiteral("Audio esportato"), QStringLiteral("Audio exported"), true);
                        return;
                    }
                    qv::log(QStringLiteral("audio: esportazione fallita (%1)").arg(result.message));
                    if (m_s.toasts)
                        m_s.toasts->showToast(FileFault::exportFailed(result.fault), QVToastCenter::Kind::off);
                };
            });
        });
}

Scheduler& AudiosSectionView::frameScheduler()
{
    // The process's still scheduler, not one of the view's own: the controls cancel on it as the view deletes them,
    // after its members are gone.
    return m_s.frames ? *m_s.frames : stillFrames();
}

// Both schedulers are needed: one to do the work, the other to bring its result back.
bool AudiosSectionView::runsOffMain() const
{
    return m_s.background && m_s.mainThread;
}

// Runs work in the background and then, on the main thread, the function that work returns. The
// work runs to its end even if the view is deleted meanwhile, so it must not use the view: it may
// only pass the pointer on to the returned function, which is skipped once the view is gone.
void AudiosSectionView::offMain(std::function<std::function<void()>()> work)
{
    if (!runsOffMain()) {
        qv::log(QStringLiteral("audio: nessun lavoro in background collegato, azione ignorata"));
        return;
    }
    // The main scheduler is copied into the lambda because m_s dies with the view. The guard is
    // tested on the main thread, where widgets are deleted; a test in the background could be out
    // of date a moment later.
    m_s.background->schedule(std::chrono::milliseconds(0),
        [alive = QPointer<AudiosSectionView>(this), mainThread = m_s.mainThread, work = std::move(work)] {
            std::function<void()> finish = work();
            mainThread->schedule(std::chrono::milliseconds(0), [alive, finish = std::move(finish)] {
                if (alive)
                    finish();
            });
        });
}

void AudiosSectionView::removeDictationAudio(const TranscriptionRecord& record)
{
    // Stopped first, so the player isn't left on a file that is about to be deleted.
    if (playingID() == record.id)
        m_s.player->stop();
    m_s.audioFiles->deleteAudio(record);
    // Only the link to the audio is cleared; the record goes back into the history with its text
    // and title.
    TranscriptionRecord kept = record;
    kept.audioFile.reset();
    updateOwnRecord(kept);
    reload();
}

void AudiosSectionView::updateOwnRecord(const TranscriptionRecord& record)
{
    if (!m_s.history)
        return;
    // The flag is up just for the length of the update, so the history's changed() signal sent
    // from inside it starts no second reload. The caller has to reload by itself.
    m_ownChange = true;
    m_s.history->update(record, false);
    m_ownChange = false;
}

void AudiosSectionView::beginRename(const AudioRenameTarget& target)
{
    present(new AudioRenameSheet(
        target.current, [this] { dismissSheet(); },
        [this, target, stop = focusedRowStop()](const QString& text) {
            // The order matters: the commit rebuilds the rows, returnFocusTo() then finds the new
            // row's widget and hands it to the overlay, and only then is the sheet dismissed.
            // Dismissed earlier, there would be no overlay left to tell.
            commitRename(target, text);
            returnFocusTo(target.id, stop);
            dismissSheet();
        }));
}

qsizetype AudiosSectionView::focusedRowStop() const
{
    // Climbs from the focused widget to the row around it, since the focus sits on one of the
    // row's buttons. Outside a row, or with no focus at all, the answer is -1.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        if (const auto* row = dynamic_cast<const AudioRow*>(widget))
            return row->stopIndex(QApplication::focusWidget());
    return -1;
}

void AudiosSectionView::returnFocusTo(const QString& id, qsizetype stop)
{
    using Kind = AudiosSectionRules::Content::Kind;
    // The row is looked for by id because its index may have changed with the reload. If the id is
    // gone or its row isn't built, the overlay's return focus is left as it was.
    int index = -1;
    if (m_rowsKind == Kind::dictations) {
        for (size_t i = 0; i < m_records.size(); ++i)
            if (m_records[i].id == id)
                index = int(i);
    } else if (m_rowsKind == Kind::imports) {
        for (size_t i = 0; i < m_imports.size(); ++i)
            if (m_imports[i].id == id)
                index = int(i);
    }
    auto* row = index >= 0 ? dynamic_cast<AudioRow*>(m_rows->builtRow(index)) : nullptr;
    if (QWidget* widget = row ? row->stop(stop) : nullptr; widget && m_overlay)
        m_overlay->setReturnFocus(widget);
}

void AudiosSectionView::commitRename(const AudioRenameTarget& target, const QString& text)
{
    if (target.kind == AudioRenameTarget::Kind::import) {
        if (m_s.syncer)
            m_s.syncer->renameImport(target.id, text);
    } else {
        // Fetched again by id, so changes made to the record while the sheet was open aren't
        // overwritten by the row's older copy. If the record has been removed meanwhile, nothing
        // is renamed and no toast claims it was.
        auto record = m_s.history ? m_s.history->find(target.id) : std::nullopt;
        if (!record)
            return;
        record->title = AudiosSectionRules::renamedTitle(text);
        updateOwnRecord(*record);
    }
    toast(QStringLiteral("Rinominato"), QStringLiteral("Renamed"), true);
    reload();
}

// MARK: imported rows

void AudiosSectionView::playImport(const AudioItemWire& item)
{
    // A click on the import that is playing stops it, with no new download.
    if (playingID() == item.id) {
        m_s.player->stop();
        return;
    }
    if (!item.has_audio.value_or(false)) {
        toast(QStringLiteral("Audio non disponibile"), QStringLiteral("Audio not available"), false);
        return;
    }
    // Tested before the spinner is set: offMain() would drop the work, preparedImport() would
    // never run, and the row would stay loading.
    if (!m_s.syncer || !runsOffMain())
        return;
    m_loadingID = item.id;
    render();
    auto syncer = m_s.syncer;
    offMain([this, syncer, item]() -> std::function<void()> {
        // Starts as the download error, so a fetch error not named below ends with the message to
        // try again.
        std::variant<QString, PrepareError> result = PrepareError::download;
        const auto fetched = syncer->fetchImportedAudio(item);
        if (const auto* error = std::get_if<AudiosSyncer::AudioFetchError>(&fetched)) {
            // Fetching and converting fail apart: a file that can't be fetched is a matter of
            // download or availability, while one that arrives but has no playable form is
            // unplayable. On success the result holds the path from makePlayable(), not the
            // downloaded one.
            if (*error == AudiosSyncer::AudioFetchError::notFound)
                result = PrepareError::notFound;
            else if (*error == AudiosSyncer::AudioFetchError::temporarilyUnavailable)
                result = PrepareError::temporarilyUnavailable;
        } else if (const auto playable = syncer->makePlayable(std::get<QString>(fetched))) {
            result = *playable;
        } else {
            result = PrepareError::unplayable;
        }
        return [this, item, result] { preparedImport(item, result); };
    });
}

void AudiosSectionView::preparedImport(const AudioItemWire& item, const std::variant<QString, PrepareError>& result)
{
    // Cleared on success and on failure alike, before the render() at the end, so the row leaves
    // its spinner and can be clicked again.
    m_loadingID.reset();
    if (const auto* file = std::get_if<QString>(&result)) {
        // A fetch that worked shows that the audio is available again, so the note goes from the
        // row.
        m_unavailable.remove(item.id);
        if (m_s.player)
            m_s.player->toggle(item.id, *file);
    } else {
        switch (std::get<PrepareError>(result)) {
        case PrepareError::notFound:
            toast(QStringLiteral("Audio non disponibile"), QStringLiteral("Audio not available"), false);
            break;
        case PrepareError::download:
            toast(QStringLiteral("Download dell'audio non riuscito, riprova"),
                QStringLiteral("Couldn't download the audio, try again"), false);
            break;
        case PrepareError::unplayable:
            // Remembered, so the row is muted and carries a note after the toast has gone. It
            // stays so through later reloads; an account switch clears it.
            m_unplayable.insert(item.id);
            toast(QStringLiteral("Questo formato audio non si può riprodurre su questo computer"),
                QStringLiteral("Can't play this audio format on this computer"), false);
            break;
        case PrepareError::temporarilyUnavailable:
            // Marks the row with a note but doesn't mute it: the user can try again, and a later
            // success takes the mark away.
            m_unavailable.insert(item.id);
            toast(QStringLiteral("Audio temporaneamente non disponibile"),
                QStringLiteral("Audio temporarily unavailable"), false);
            break;
        }
    }
    render();
}

// Downloads first and asks for the destination afterwards, so the panel opens only when there is a
// file to save. makePlayable() isn't used, so an import this computer can't play can still be
// saved.
void AudiosSectionView::saveImportAudio(const AudioItemWire& item)
{
    if (!m_s.syncer || !runsOffMain())
        return;
    auto syncer = m_s.syncer;
    offMain([this, syncer, item]() -> std::function<void()> {
        const auto fetched = syncer->fetchImportedAudio(item);
        return [this, item, fetched] {
            if (const auto* error = std::get_if<AudiosSyncer::AudioFetchError>(&fetched)) {
                // Only this error marks the row. The others, a missing audio included, get the
                // general download message and leave the row as it is, so no render() is needed.
                if (*error == AudiosSyncer::AudioFetchError::temporarilyUnavailable) {
                    m_unavailable.insert(item.id);
                    toast(QStringLiteral("Audio temporaneamente non disponibile"),
                        QStringLiteral("Audio temporarily unavailable"), false);
                    render();
                } else {
                    toast(QStringLiteral("Download dell'audio non riuscito, riprova"),
                        QStringLiteral("Couldn't download the audio, try again"), false);
                }
                return;
            }
            const QString source = std::get<QString>(fetched);
            (void)m_s.savePanel->askForPath(this, AudiosSectionRules::importSaveName(item, m_s.zone),
                translate(QStringLiteral("Salva l'audio"), QStringLiteral("Save audio")),
                [this, source](const QString& destination) {
                    // The downloaded bytes as they are, written beside the destination and renamed over it,
                    // so a failure never leaves half a file where the user's file was.
                    QString unread;
                    const auto data = readWholeFile(source, &unread);
                    FileError error;
                    // The write is tried only if the whole source was read; an unreadable source
                    // leaves the destination untouched.
                    if (data && writeFileAtomically(destination, *data, error)) {
                        toast(QStringLiteral("Audio salvato"), QStringLiteral("Audio saved"), true);
                        return;
                    }
                    // The log tells the two failures apart: a read error is prefixed with
                    // "lettura: ", a write error stands alone.
                    qv::log(QStringLiteral("audio: esportazione fallita (%1)")
                                .arg(data ? error.text : QStringLiteral("lettura: ") + unread));
                    if (m_s.toasts)
                        m_s.toasts->showToast(
                            FileFault::exportFailed(FileFault::ofErrno(error.code)), QVToastCenter::Kind::off);
                });
        };
    });
}

void AudiosSectionView::deleteImport(const AudioItemWire& item)
{
    // The player is stopped before the import goes, or its sound would go on with no row left to
    // stop it.
    if (playingID() == item.id)
        m_s.player->stop();
    if (m_s.syncer)
        m_s.syncer->deleteImport(item.id);
    toast(QStringLiteral("Audio eliminato"), QStringLiteral("Audio deleted"), true);
    reload();
}

void AudiosSectionView::copyImportText(const AudioItemWire& item)
{
    if (m_s.clipboard)
        (void)m_s.clipboard->setText(item.text);
    toast(QStringLiteral("Trascrizione copiata"), QStringLiteral("Transcription copied"), true);
}

void AudiosSectionView::openDetail(const AudioItemWire& item)
{
    auto* sheet = new ImportedAudioDetailSheet(item, m_s.syncer);
    // The sheet only signals what it wants; closing and copying are done here, where the overlay
    // and the clipboard are known.
    connect(sheet, &ImportedAudioDetailSheet::closeRequested, this, [this] { dismissSheet(); });
    connect(sheet, &ImportedAudioDetailSheet::copyRequested, this, [this](const QString& text) {
        if (m_s.clipboard)
            (void)m_s.clipboard->setText(text);
        toast(QStringLiteral("Trascrizione copiata"), QStringLiteral("Transcription copied"), true);
    });
    // Given before the sheet is shown. The summarizer may be null, the sign-in never is, as the
    // constructor fills it.
    sheet->setSummarizer(m_s.summarizer, m_s.signIn);
    present(sheet);
}

void AudiosSectionView::summarizeImport(const AudioItemWire& item)
{
    // Started before the sheet opens, so the sheet appears with the summary already asked for.
    if (m_s.summarizer)
        m_s.summarizer->summarizeImportedAudio(item);
    openDetail(item);
}

void AudiosSectionView::turnOnSync()
{
    // The setting is written first because render() reads it back through syncEnabled() to choose
    // between the card and the rows.
    writeSetting(*m_s.defaults, SettingsKeys::audioSyncEnabled, true);
    if (m_s.syncer)
        m_s.syncer->switchSync(true);
    render();
}

// MARK: sheets

void AudiosSectionView::present(QWidget* sheet)
{
    // One sheet at a time: a new one takes the place of the sheet that is open.
    dismissSheet();
    m_overlay = new SheetOverlay(sheet, this);
    m_overlay->show();
}

void AudiosSectionView::dismissSheet()
{
    if (!m_overlay)
        return;
    m_overlay->hide();
    // Deleted later because the call often comes from the sheet's own button or signal, whose
    // handler is still running. It is hidden at once, so the user doesn't see the delay.
    m_overlay->deleteLater();
    // Cleared so that a second call does nothing and sheet() returns null, although the overlay
    // still exists until the event loop deletes it.
    m_overlay = nullptr;
}

QWidget* AudiosSectionView::sheet() const
{
    return m_overlay ? m_overlay->sheet() : nullptr;
}
