/*
 * Matches a query against dictation texts that were folded beforehand. Entries run parallel to the
 * records, entry i holding the folded texts of record i, so both lists must come from the same
 * state of the history. The searches walk from the front and stop at their limit, which gives the
 * newest matches only if the records were sorted first. No state is kept between calls; the caller
 * holds the entries and passes them back in.
 */
#include "mainwindow/home/HistorySearch.h"

#include <QHash>

#include <algorithm>

#include "platform/Text.h"

namespace HistorySearch {

QString fold(const QString& text)
{
    return Text::toLower(Text::foldDiacritics(text));
}

std::vector<Entry> index(const std::vector<TranscriptionRecord>& records)
{
    std::vector<Entry> entries;
    entries.reserve(records.size());
    for (const auto& record : records)
        entries.push_back({ fold(record.finalText), fold(record.raw) });
    return entries;
}

std::vector<Entry> reindex(const std::vector<TranscriptionRecord>& records,
    const std::vector<TranscriptionRecord>& before, const std::vector<Entry>& beforeEntries)
{
    QHash<QString, size_t> at;
    at.reserve(qsizetype(before.size()));
    // The shorter list bounds the loop, so each stored position is valid in both. If an id occurs
    // twice, the later position wins.
    for (size_t i = 0; i < before.size() && i < beforeEntries.size(); ++i)
        at.insert(before[i].id, i);
    std::vector<Entry> entries;
    entries.reserve(records.size());
    for (const auto& record : records) {
        const auto found = at.constFind(record.id);
        // The id alone is not enough: a record can keep its id while its text changes, and reusing
        // its entry would then match the old words.
        if (found != at.cend() && before[*found].finalText == record.finalText && before[*found].raw == record.raw)
            entries.push_back(beforeEntries[*found]);
        else
            entries.push_back({ fold(record.finalText), fold(record.raw) });
    }
    return entries;
}

std::vector<size_t> visible(
    const std::vector<TranscriptionRecord>& records, const std::vector<Entry>& entries, const QString& query)
{
    std::vector<size_t> shown;
    const QString trimmed = Text::trimWhitespace(query);
    // A query of spaces alone counts as none and gives the resting rows.
    if (trimmed.isEmpty()) {
        for (size_t i = 0; i < records.size() && i < size_t(restingRows); ++i)
            shown.push_back(i);
        return shown;
    }
    const QString needle = fold(trimmed);
    for (size_t i = 0; i < records.size() && i < entries.size(); ++i) {
        if (entries[i].foldedFinal.contains(needle) || entries[i].foldedRaw.contains(needle)) {
            shown.push_back(i);
            if (shown.size() == size_t(maxMatches))
                break;
        }
    }
    return shown;
}

std::vector<TranscriptionRecord> visibleRecords(const std::vector<TranscriptionRecord>& records, const QString& query)
{
    std::vector<TranscriptionRecord> shown;
    for (size_t i : visible(records, index(records), query))
        shown.push_back(records[i]);
    return shown;
}

std::vector<TranscriptionRecord> sortedNewestFirst(std::vector<TranscriptionRecord> records)
{
    // The comparison must stay strict: with >= equal times would each sort before the other, which
    // std::stable_sort does not allow.
    std::stable_sort(records.begin(), records.end(),
        [](const TranscriptionRecord& a, const TranscriptionRecord& b) { return a.timestamp > b.timestamp; });
    return records;
}

std::vector<size_t> today(const std::vector<TranscriptionRecord>& records, const QTimeZone& zone, QDate day)
{
    std::vector<size_t> shown;
    for (size_t i = 0; i < records.size() && shown.size() < size_t(restingRows); ++i) {
        // The day is taken after converting to the zone: 23:30 UTC on the 4th is 01:30 on the 5th
        // at UTC+2.
        if (records[i].timestamp.toTimeZone(zone).date() == day)
            shown.push_back(i);
    }
    return shown;
}

} // namespace HistorySearch
