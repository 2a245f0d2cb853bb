/*
 * Measures how much of a typed dictation is still in its field some time later. observe takes a
 * baseline reading at once and compares it with a later one: keptText finds the surviving text by
 * what stood around it, and make turns that into a ratio and a kind. fromVerdict builds the same
 * value from key activity, without reading the field. Lengths and distances count user-perceived
 * characters, while positions are UTF-16 offsets.
 */
#include "learning/RewardSignal.h"

#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "textproc/TextCorrector.h"

#include <QJsonValue>

#include <algorithm>
#include <memory>

namespace {

constexpr qsizetype kAnchorCharacters = 32;

// The text made of the last (or first) n characters of a text.
QString lastCharacters(const QString& text, qsizetype n)
{
    // A text of k characters has k + 1 boundaries, the end included: for "ciao" and n = 2 the cut
    // falls at bounds[2], leaving "ao".
    const auto bounds = Text::graphemeBoundaries(text);
    const qsizetype count = qsizetype(bounds.size()) - 1;
    return count <= n ? text : text.mid(bounds[size_t(count - n)]);
}

QString firstCharacters(const QString& text, qsizetype n)
{
    return text.left(Text::utf16OffsetOfGrapheme(text, n));
}

// The scalar that ends just before a UTF-16 offset.
char32_t scalarBefore(const QString& text, qsizetype index)
{
    if (index >= 2 && text.at(index - 1).isLowSurrogate() && text.at(index - 2).isHighSurrogate())
        return Text::scalarAt(text, index - 2);
    return Text::scalarAt(text, index - 1);
}

} // namespace

QJsonObject RewardSignal::toJson() const
{
    QJsonObject object { { QStringLiteral("inserted"), inserted }, { QStringLiteral("kind"), kind } };
    if (kept)
        object.insert(QStringLiteral("kept"), *kept);
    if (editRatio)
        object.insert(QStringLiteral("editRatio"), *editRatio);
    return object;
}

std::optional<RewardSignal> RewardSignal::fromJson(const QJsonObject& object)
{
    const QJsonValue inserted = object.value(QStringLiteral("inserted"));
    const QJsonValue kind = object.value(QStringLiteral("kind"));
    if (!inserted.isString() || !kind.isString())
        return std::nullopt;
    RewardSignal signal { inserted.toString(), std::nullopt, std::nullopt, kind.toString() };
    // An absent key means none, as toJson writes it; a value of the wrong type, null included,
    // rejects the whole object.
    if (const QJsonValue kept = object.value(QStringLiteral("kept")); !kept.isUndefined()) {
        if (!kept.isString())
            return std::nullopt;
        signal.kept = kept.toString();
    }
    if (const QJsonValue ratio = object.value(QStringLiteral("editRatio")); !ratio.isUndefined()) {
        if (!ratio.isDouble())
            return std::nullopt;
        signal.editRatio = ratio.toDouble();
    }
    return signal;
}

RewardSignal::Kept RewardSignal::keptText(
    const QString& inserted, const std::optional<QString>& baseline, const std::optional<QString>& reread)
{
    if (!reread || !baseline)
        return { std::nullopt, QStringLiteral("no-ax") };
    const QString& n = *reread;
    const QString& b = *baseline;
    // Found whole anywhere in the field, the text counts as kept even if everything around it
    // changed; the anchors matter only when this fails.
    if (containsWholeWord(n, inserted))
        return { inserted, {} };
    const qsizetype at = b.indexOf(inserted);
    if (at < 0)
        return { std::nullopt, QStringLiteral("not-in-baseline") };
    // With baseline "Ciao Marco, a domani" and inserted "Marco", the anchors are "Ciao " and ", a
    // domani"; a reread of "Ciao Mirko, a domani" then gives "Mirko".
    const QString before = lastCharacters(b.left(at), kAnchorCharacters);
    const QString after = firstCharacters(b.mid(at + inserted.size()), kAnchorCharacters);
    // An empty anchor means the text touched that end of the baseline, so the range runs to the
    // same end of the reread.
    qsizetype start = 0;
    if (!before.isEmpty()) {
        const qsizetype found = n.indexOf(before);
        if (found < 0)
            return { std::nullopt, QStringLiteral("no-anchor") };
        start = found + before.size();
    }
    qsizetype end = n.size();
    if (!after.isEmpty()) {
        // Searched from start, so the range cannot have a negative length.
        end = n.indexOf(after, start);
        if (end < 0)
            return { std::nullopt, QStringLiteral("no-anchor") };
    }
    const QString middle = n.mid(start, end - start);
    const qsizetype insertedLength = Text::graphemeCount(inserted);
    if (!middle.isEmpty()) {
        // A middle far longer than the inserted text is more than an edit of it: 10 characters
        // allow up to 130, 100 allow up to 300.
        if (Text::graphemeCount(middle) <= std::max(3 * insertedLength, insertedLength + 120))
            return { middle, {} };
        return { std::nullopt, QStringLiteral("churn") };
    }
    // Nothing between the anchors means a deletion only if the field shrank by about the inserted
    // length: from 50 characters to 30 with 20 inserted gives d = 0, while an unchanged 50 gives
    // 20, a mismatch.
    const qsizetype d = std::abs(Text::graphemeCount(n) + insertedLength - Text::graphemeCount(b));
    if (d <= 8)
        return { QString(), {} };
    return { std::nullopt, QStringLiteral("empty-mismatch") };
}

RewardSignal RewardSignal::make(const QString& inserted, const std::optional<QString>& kept)
{
    if (!kept)
        return { inserted, std::nullopt, std::nullopt, QStringLiteral("unknown") };
    // Divided by the longer text, the distance gives at most 1: "Marco" against "Mirko" is 2 / 5 =
    // 0.4, major; one change in 20 characters is 0.05, minor.
    const qsizetype n = std::max(Text::graphemeCount(inserted), Text::graphemeCount(*kept));
    if (n == 0)
        return { inserted, kept, 0.0, QStringLiteral("kept") };
    const double ratio = double(characterEditDistance(inserted, *kept)) / double(n);
    const QString kind = ratio < 0.02 ? QStringLiteral("kept")
        : ratio < 0.25                ? QStringLiteral("minor")
                                      : QStringLiteral("major");
    return { inserted, kept, ratio, kind };
}

std::optional<RewardSignal> RewardSignal::fromVerdict(const EditActivity::Verdict& verdict, const QString& inserted)
{
    using Kind = EditActivity::Verdict::Kind;
    switch (verdict.kind) {
    case Kind::trimmed: {
        // At least 1, so an empty text does not divide by zero; 30 deletions on 20 characters are
        // capped at 1.0.
        const double length = double(std::max<qsizetype>(Text::graphemeCount(inserted), 1));
        return RewardSignal { inserted, std::nullopt, std::min(double(verdict.deleted) / length, 1.0),
            QStringLiteral("trimmed") };
    }
    case Kind::kept:
        return RewardSignal { inserted, inserted, 0.0, QStringLiteral("kept") };
    case Kind::discarded:
        return RewardSignal { inserted, std::nullopt, 1.0, QStringLiteral("discarded") };
    case Kind::none:
        break;
    }
    return std::nullopt;
}

void RewardSignal::observe(const QString& inserted, std::chrono::milliseconds delay, Completion completion,
    Scheduler& scheduler, FieldReader readField)
{
    // Shared by both callbacks, so the retry can replace the baseline of the final comparison; for
    // that the delay must be longer than the retry's.
    auto baseline = std::make_shared<std::optional<QString>>(readField());
    qv::log(QStringLiteral("reward: baseline catturata (%1)")
                .arg(*baseline ? QStringLiteral("%1 car").arg(Text::graphemeCount(**baseline))
                               : QStringLiteral("non leggibile via AX")));
    if (!*baseline || !(*baseline)->contains(inserted)) {
        // The field may not show the typed text yet: read it once more a moment later.
        scheduler.schedule(std::chrono::milliseconds(600), [baseline, inserted, readField] {
            if (*baseline && (*baseline)->contains(inserted))
                return;
            const std::optional<QString> again = readField();
            // A readable baseline gives way only to a reading that shows the text; an unreadable
            // one takes whatever comes.
            if (!*baseline || (again && again->contains(inserted)))
                *baseline = again;
        });
    }
    scheduler.schedule(delay, [baseline, inserted, readField, completion = std::move(completion)] {
        const Kept kept = keptText(inserted, *baseline, readField());
        const RewardSignal signal = make(inserted, kept.text);
        const std::optional<QString> reason = kept.text ? std::nullopt : std::optional(kept.reason);
        QString line = QStringLiteral("reward: kind=%1 editRatio=%2")
                           .arg(signal.kind,
                               signal.editRatio ? QString::asprintf("%.2f", *signal.editRatio) : QStringLiteral("n/a"));
        if (reason)
            line += QStringLiteral(" perché=") + *reason;
        qv::log(line);
        completion(signal, reason);
    });
}

std::optional<QString> readFocusedFieldText(Accessibility& fields)
{
    const auto element = fields.focusedElement();
    // An emptied field reads as none too, so keptText answers "no-ax" for it, not a deletion.
    if (!element || element->isPassword || !element->fieldText || element->fieldText->isEmpty())
        return std::nullopt;
    return element->fieldText;
}

bool containsWholeWord(const QString& text, const QString& word)
{
    if (word.isEmpty())
        return false;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(word, from);
        if (at < 0)
            return false;
        const qsizetype end = at + word.size();
        const bool clearBefore = at == 0 || !Text::isLetter(scalarBefore(text, at));
        const bool clearAfter = end >= text.size() || !Text::isLetter(Text::scalarAt(text, end));
        if (clearBefore && clearAfter)
            return true;
        // Moves one character past the start of the rejected hit, so overlapping hits are tried
        // and a surrogate pair is not split: "art" in "party art" fails at 1 and is found at 6.
        from = at + (text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1);
    }
}

qsizetype characterEditDistance(const QString& a, const QString& b)
{
    return TextCorrector::characterEditDistance(a, b);
}
