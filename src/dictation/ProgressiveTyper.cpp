/*
 * Cuts a streamed text into sentences, corrects each and types it on a serial queue, so that the
 * caller never waits for keystrokes while feeding. feed collects deltas in m_pending and cuts them
 * with cutPoint; processSegment corrects a piece, adds it to m_typedText and queues typeSegment.
 * finish sends what is left and waits for the queue, while cancel drops what has not been typed.
 * m_lock guards the text, the refusal and the cancelled flag, which the caller and the typing
 * queue share.
 */
#include "dictation/ProgressiveTyper.h"

#include "platform/DispatchQueue.h"
#include "platform/Log.h"

#include <QRegularExpression>

namespace {
bool isSentenceEnd(QChar ch)
{
    return ch == QLatin1Char('.') || ch == QLatin1Char('!') || ch == QLatin1Char('?') || ch == QLatin1Char('\n');
}
} // namespace

// The constructor is private because weak_from_this only works on an object that a shared_ptr
// owns; make_shared could not reach it.
std::shared_ptr<ProgressiveTyper> ProgressiveTyper::create(std::shared_ptr<const Injector> injector, AppContext context,
    std::shared_ptr<const TypingCorrections> corrections, std::optional<QString> expectedBundleID,
    std::function<void()> beforeFirstType, std::function<void()> onFirstType)
{
    return std::shared_ptr<ProgressiveTyper>(new ProgressiveTyper(std::move(injector), context, std::move(corrections),
        std::move(expectedBundleID), std::move(beforeFirstType), std::move(onFirstType)));
}

ProgressiveTyper::ProgressiveTyper(std::shared_ptr<const Injector> injector, AppContext context,
    std::shared_ptr<const TypingCorrections> corrections, std::optional<QString> expectedBundleID,
    std::function<void()> beforeFirstType, std::function<void()> onFirstType)
    : m_injector(std::move(injector))
    , m_context(context)
    , m_corrections(std::move(corrections))
    , m_expectedBundleID(std::move(expectedBundleID))
    , m_beforeFirstType(std::move(beforeFirstType))
    , m_onFirstType(std::move(onFirstType))
    , m_typeQueue(std::make_unique<DispatchQueue>(QStringLiteral("quenvale.progressive-typing")))
{
}

// Defined here because the header only declares DispatchQueue, and destroying the unique_ptr needs
// the complete type.
ProgressiveTyper::~ProgressiveTyper() = default;

// "Ciao. Come stai? Bene" gives 16, just after the question mark; the rest keeps its leading
// blank. A point inside "3.5" has no blank after it and does not cut. A comma counts only beyond
// index 100, to break up very long sentences.
std::optional<qsizetype> ProgressiveTyper::cutPoint(const QString& text)
{
    std::optional<qsizetype> cut;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const bool candidate = isSentenceEnd(ch) || (ch == QLatin1Char(',') && i > 100);
        if (!candidate || i + 1 >= text.size() || !text.at(i + 1).isSpace())
            continue;
        qsizetype j = i + 1;
        while (j < text.size() && text.at(j).isSpace())
            ++j;
        // Blanks at the very end are not enough: the mark is a boundary only once further text has
        // arrived.
        if (j < text.size())
            cut = i + 1;
    }
    return cut;
}

// "lunedì, anzi, martedì." becomes "lunedì, anzi martedì."; with "martedì sera." two words follow
// and the text stays as it is.
QString ProgressiveTyper::dropSelfCorrectionComma(const QString& text)
{
    if (!text.contains(QLatin1Char(',')))
        return text;
    static const QRegularExpression kPattern(QStringLiteral(R"(,\s+(anzi|cio[èe]),\s+(\S+)(\s*[.!?,;:)]|\s*$))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (!kPattern.isValid())
        return text;
    QString out = text;
    return out.replace(kPattern, QStringLiteral(", \\1 \\2\\3"));
}

void ProgressiveTyper::feed(const QString& delta)
{
    QStringList segments;
    {
        std::lock_guard lock(m_lock);
        if (m_cancelled)
            return;
        m_pending += delta;
        while (const auto cut = cutPoint(m_pending)) {
            segments.append(m_pending.left(*cut));
            m_pending = m_pending.mid(*cut);
        }
    }
    // Runs after the lock is released, because processSegment takes the same non-recursive mutex.
    // Calls to feed must therefore not overlap, or segments could be queued out of order.
    for (const auto& segment : segments)
        processSegment(segment, false);
}

void ProgressiveTyper::processSegment(const QString& segment, bool wholeText)
{
    if (segment.isEmpty())
        return;
    const QString text = dropSelfCorrectionComma(m_corrections->correctSentence(segment, wholeText));

    std::lock_guard lock(m_lock);
    if (m_cancelled)
        return;
    // Added before the block check, so after a refusal the text is still collected whole for the
    // caller.
    m_typedText += text;
    if (m_block)
        return;
    // A weak pointer keeps queued work from prolonging the typer's life; segments left when it is
    // gone are skipped.
    std::weak_ptr<ProgressiveTyper> weak = weak_from_this();
    m_typeQueue->async([weak, text] {
        if (const auto self = weak.lock())
            self->typeSegment(text);
    });
}

void ProgressiveTyper::typeSegment(const QString& text)
{
    {
        std::lock_guard lock(m_lock);
        if (m_cancelled || m_block)
            return;
    }
    auto block = m_injector->injectionBlock(m_expectedBundleID);
    if (!block) {
        // Reached only when injection is allowed, so a refused first segment runs neither
        // callback.
        if (!m_firstTypeDone) {
            if (m_beforeFirstType)
                m_beforeFirstType();
            m_firstTypeDone = true;
            if (m_onFirstType)
                m_onFirstType();
        }
        // The application was just checked, so only a password field or the typing itself can still
        // refuse; text that did not arrive must reach the clipboard, so that refusal is kept too. The target
        // goes along: a window of this program takes the keys only when the dictation started in it.
        const bool newlineAsShiftReturn = m_context == AppContext::standard || m_context == AppContext::message;
        block = m_injector->typeText(text, m_expectedBundleID, newlineAsShiftReturn);
        if (!block)
            return;
    }
    {
        std::lock_guard lock(m_lock);
        // The first refusal is the one kept and reported by block().
        if (!m_block)
            m_block = block;
    }
    qv::log(QStringLiteral("streaming: iniezione rifiutata (%1) — il testo finisce negli appunti")
                .arg(block->description()));
}

QString ProgressiveTyper::finish(bool dropTrailingQuote, const std::function<QString(const QString&)>& transform)
{
    QString remainder;
    bool nothingTypedYet = false;
    {
        std::lock_guard lock(m_lock);
        auto trimEnd = [](QString& s) {
            while (!s.isEmpty() && s.back().isSpace())
                s.chop(1);
        };
        trimEnd(m_pending);
        // A closing quote may hide another blank: "Bene. " plus a quote mark ends as "Bene."
        if (dropTrailingQuote && m_pending.endsWith(QLatin1Char('"'))) {
            m_pending.chop(1);
            trimEnd(m_pending);
        }
        remainder = m_pending;
        m_pending.clear();
        // With no earlier segment the remainder is the whole dictation, which correctSentence is
        // told through wholeText.
        nothingTypedYet = m_typedText.isEmpty();
    }
    if (!remainder.isEmpty()) {
        QString text = m_corrections->correctTerms(remainder);
        // The tone's ending before the window's rule, as for a text cleaned at once: a code editor or a terminal
        // then never gets the full stop a formal tone adds.
        if (transform)
            text = transform(text);
        processSegment(AppContext::adapt(text, m_context), nothingTypedYet);
    }
    // The empty task runs after every queued segment, so block() is final once finish returns.
    // m_lock must be free here, since typeSegment needs it to get through.
    m_typeQueue->sync([] {});
    std::lock_guard lock(m_lock);
    return m_typedText;
}

void ProgressiveTyper::cancel()
{
    {
        std::lock_guard lock(m_lock);
        // Set before waiting, so queued segments return at once and only one already being typed
        // runs to its end.
        m_cancelled = true;
        m_pending.clear();
    }
    m_typeQueue->sync([] {});
}

std::optional<Injector::Block> ProgressiveTyper::block() const
{
    std::lock_guard lock(m_lock);
    return m_block;
}

// Includes segments still queued or refused, so it can be ahead of what has reached the
// application.
QString ProgressiveTyper::typedText() const
{
    std::lock_guard lock(m_lock);
    return m_typedText;
}
