// The audios sync's wire bodies: encoding, lenient decoding, records as items, size fitting, batches.
#include "audios/sync/AudioItemWire.h"
#include "history/TranscriptionRecord.h"
#include "platform/Text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Checks how audio items are turned into JSON and back, and how pushes are kept within size
// limits, all without a server or files. Items come either from JSON literals parsed by this
// helper or from small(), and go straight into the decoding, fitting or batching functions.
// Decoding forgives wrong types in ordinary fields but not in the id. Fitting drops optional texts
// before it gives up on an item, and batching keeps the items in order.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The number goes into the id only, so a test can recognise an item by its place in a batch while
// every item stays a few bytes long.
AudioItemWire small(int n)
{
    AudioItemWire w;
    w.id = QStringLiteral("id-%1").arg(n);
    w.kind = QStringLiteral("dictation");
    w.text = QStringLiteral("text");
    return w;
}

TEST(AudioItemWireTest, EncodingWritesNullsForAbsentTextsAndNeverTheServerFields)
{
    TranscriptionRecord record;
    // The capitals are deliberate: the wire id is expected in lower case, so the two forms of one
    // id cannot become two items.
    record.id = QStringLiteral("ABC-1");
    record.timestamp = QDateTime::fromMSecsSinceEpoch(124, Qt::UTC);
    record.finalText = QStringLiteral("ciao");
    AudioItemWire item = AudioItemWire::fromRecord(record, QStringLiteral("mac-1"));
    // These fields are filled so that their absence from the push body means they were left out,
    // not that they were empty.
    item.has_audio = true;
    item.rev = 9;
    item.audio_mime = QStringLiteral("audio/mp4");
    const QJsonObject o = item.encoded();
    EXPECT_EQ(o.value("id").toString(), "abc-1");
    EXPECT_EQ(o.value("created_at").toInteger(), 124);
    EXPECT_EQ(o.value("updated_at").toInteger(), 124);
    EXPECT_TRUE(o.value("title").isNull());
    EXPECT_TRUE(o.value("ai_text").isNull());
    EXPECT_TRUE(o.value("duration_sec").isNull());
    for (const char* key : { "has_audio", "audio_mime", "audio_bytes", "rev" })
        EXPECT_FALSE(o.contains(QLatin1String(key))) << key;
    // A title that is present but empty is different from no title: it is sent as an empty string,
    // whereas the absent one above is sent as null.
    record.title = QString();
    EXPECT_EQ(AudioItemWire::fromRecord(record, "d").encoded().value("title"), QJsonValue(QString()));
    // The cache keeps the server's fields and leaves absent ones out.
    const QJsonObject cached = item.cached();
    EXPECT_EQ(cached.value("rev").toInteger(), 9);
    EXPECT_FALSE(cached.contains("title"));
    EXPECT_EQ(AudioItemWire::decode(cached), item);
}

TEST(AudioItemWireTest, DecodingIsLenientPerField)
{
    struct Case {
        const char* name;
        const char* json;
        std::function<void(const AudioItemWire&)> check;
    };
    // Fractions are cut off, so 12.9 becomes 12, and a number too large for a time falls back to
    // 0. The number 1 counts as true for deleted, but text is never converted: "yes" leaves it
    // false and "3" leaves rev unset.
    const std::vector<Case> cases {
        { "only id", R"({"id":"x"})",
            [](const AudioItemWire& w) {
                EXPECT_TRUE(w.kind.isEmpty() && w.device.isEmpty() && w.platform.isEmpty() && w.text.isEmpty());
                EXPECT_EQ(w.created_at, 0);
                EXPECT_FALSE(w.deleted);
                EXPECT_FALSE(w.title || w.has_audio || w.rev || w.duration_sec);
            } },
        { "fractional time", R"({"id":"x","created_at":12.9})",
            [](const AudioItemWire& w) { EXPECT_EQ(w.created_at, 12); } },
        { "deleted as 1", R"({"id":"x","deleted":1})", [](const AudioItemWire& w) { EXPECT_TRUE(w.deleted); } },
        { "deleted as text", R"({"id":"x","deleted":"yes"})", [](const AudioItemWire& w) { EXPECT_FALSE(w.deleted); } },
        { "rev as text", R"({"id":"x","rev":"3"})", [](const AudioItemWire& w) { EXPECT_FALSE(w.rev); } },
        { "time out of range", R"({"id":"x","updated_at":1e300})",
            [](const AudioItemWire& w) { EXPECT_EQ(w.updated_at, 0); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = AudioItemWire::decode(object(c.json));
        ASSERT_TRUE(item);
        c.check(*item);
    }
    // Unlike the fields above, an id of the wrong type refuses the whole item, since nothing could
    // be matched to it.
    EXPECT_FALSE(AudioItemWire::decode(object(R"({"id":5})")));
}

TEST(AudioItemWireTest, PullPageKeepsTheGoodItemsOfAPageWithAMalformedOne)
{
    const auto page
        = AudiosPullResponse::decode(R"({"items":[{"id":"a"},{"id":7},{"id":"b"}],"cursor":5,"more":false})");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->items.size(), 2u);
    EXPECT_EQ(page->items[1].id, "b");
    // The bad item is counted and not silently lost, while the order of the good ones is kept.
    EXPECT_EQ(page->malformed, 1);
    // A page without a cursor is refused as a whole: the next pull would not know where to go on
    // from.
    EXPECT_FALSE(AudiosPullResponse::decode(R"({"items":[],"more":false})"));
    EXPECT_FALSE(AudiosPushResponse::decode(R"({"results":[{"id":"a"}]})"));
    const auto push = AudiosPushResponse::decode(R"({"ok":true,"results":[{"id":"A","applied":false,"reason":"r"}]})");
    ASSERT_TRUE(push);
    EXPECT_EQ(push->results.front().reason, "r");
}

TEST(AudioItemWireTest, PrefixFittingKeepsWholeCharacters)
{
    const QString exact(200, QLatin1Char('a'));
    EXPECT_EQ(Text::prefixFittingUTF16(exact, 200), exact);
    // The emoji takes two UTF-16 units, so the text has 201. A cut at 200 would leave half a
    // surrogate pair, so the whole emoji goes and 199 units remain.
    const QString withEmoji = QString(199, QLatin1Char('a')) + QString::fromUtf8("😀");
    EXPECT_EQ(Text::prefixFittingUTF16(withEmoji, 200).size(), 199);
    // The family is one visible character made of three emoji and two joiners, 8 units in all. The
    // first emoji alone would fit exactly in 200, but it would change the character, so all of it
    // goes.
    const QString family = QString(198, QLatin1Char('a')) + QString::fromUtf8("👨‍👩‍👧");
    EXPECT_EQ(Text::prefixFittingUTF16(family, 200).size(), 198);
}

TEST(AudioItemWireTest, FittingDropsAiTextThenRaw)
{
    AudioItemWire w = small(1);
    w.text = QString(10000, QLatin1Char('t'));
    // With no ai_text to drop, raw is what exceeds the limit and has to go.
    w.raw = QString(2000000, QLatin1Char('r'));
    const auto fitted = fitPushItem(w, "d", 700000);
    ASSERT_TRUE(fitted);
    EXPECT_FALSE(fitted->raw);
    // Now ai_text is the large one. Dropping it is enough, so the small raw must survive, which
    // shows that ai_text goes first and that fitting stops as soon as the item fits.
    w.ai_text = QString(900000, QLatin1Char('a'));
    w.raw = QString(10, QLatin1Char('r'));
    const auto withoutAi = fitPushItem(w, "d", 700000);
    ASSERT_TRUE(withoutAi);
    EXPECT_FALSE(withoutAi->ai_text);
    EXPECT_TRUE(withoutAi->raw);
    // The main text is never shortened: if it is too large by itself, there is no fitted item.
    w.text = QString(800000, QLatin1Char('t'));
    EXPECT_FALSE(fitPushItem(w, "d", 700000));
}

TEST(AudioItemWireTest, BatchesHoldTheItemLimitAndTheByteLimit)
{
    std::vector<AudioItemWire> items;
    for (int i = 0; i < 250; ++i)
        items.push_back(small(i));
    // The byte limit is far away here, so only the count cuts: 250 items give 100, 100 and 50.
    const auto batches = batchPushItems(items, "d", 100, 700000);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].size(), 100u);
    EXPECT_EQ(batches[2].size(), 50u);
    EXPECT_EQ(batches[2].back().id, "id-249");
    // A single item above the byte limit travels alone.
    AudioItemWire big = small(900);
    big.text = QString(2000, QLatin1Char('x'));
    // The small items could share a batch by size, but that would move the second ahead of the big
    // one. Three batches show that the order is kept.
    const auto bySize = batchPushItems({ small(1), big, small(2) }, "d", 100, 1000);
    ASSERT_EQ(bySize.size(), 3u);
    EXPECT_EQ(bySize[1].front().id, "id-900");
}

TEST(AudioItemWireTest, OnlySafeIdsMayNameFilesOrPaths)
{
    for (const char* id : { "abc", "a.b_c-9", "0123456789abcdef0123456789abcdef" })
        EXPECT_TRUE(AudiosWire::isSafeId(QLatin1String(id))) << id;
    // Dots are allowed within an id, but "." and ".." alone are refused, as are slashes, spaces,
    // percent signs and non-ASCII letters.
    for (const char* id : { "", ".", "..", "../etc", "a/b", "a b", "a%2f", "ü" })
        EXPECT_FALSE(AudiosWire::isSafeId(QString::fromUtf8(id))) << id;
    // The longest id accepted has 128 characters; one more is refused.
    EXPECT_TRUE(AudiosWire::isSafeId(QString(128, QLatin1Char('a'))));
    EXPECT_FALSE(AudiosWire::isSafeId(QString(129, QLatin1Char('a'))));
}

} // namespace
