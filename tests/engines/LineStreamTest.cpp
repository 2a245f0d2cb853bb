/*
 * Checks the path that turns streamed HTTP bytes into typed text, first stage by stage and then
 * whole. Raw chunks are joined into lines, a parser picks the text delta out of a line, and an
 * accumulator strips the opening and reports what may be typed. The last test runs these stages
 * against a local HTTP server and compares the final text, the two flags and the first typed
 * delta. A nullopt as the expected value means that a line or a whole stream gave no text.
 */
#include "engines/LineSplitter.h"
#include "engines/LineStream.h"
#include "engines/StreamLineParsers.h"

#include "support/StandInServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

using namespace StreamLineParsers;

TEST(LineSplitter, SplitsOnRawBytesAcrossChunkBoundaries)
{
    // Bytes 0 to 4 are "perch" and bytes 5 and 6 are the first accented letter, so left(6) in the
    // second row cuts that letter between its two bytes. Decoding each chunk by itself would spoil
    // it; the bytes have to be joined first.
    const QByteArray ciao = QStringLiteral("perché è così").toUtf8();
    struct Row {
        const char* name;
        QList<QByteArray> chunks;
        QStringList expected;
    } rows[] = {
        {"line split in the middle", {"data: ab", "c\ndata: d", "ef\n"}, {"data: abc", "data: def"}},
        {"multi-byte character split", {ciao.left(6), ciao.mid(6) + "\n"}, {QStringLiteral("perché è così")}},
        {"crlf and blank lines", {"uno\r\n\r\n  \r\n", "due\r\n"}, {"uno", "due"}},
        {"last line without line feed", {"uno\ndue"}, {"uno", "due"}},
        {"invalid utf-8 dropped", {"buono\n", QByteArray("\xff\xfe rotto\n"), "ancora\n"}, {"buono", "ancora"}},
        {"one byte at a time", {"a", "b", "\n", "c", "\n"}, {"ab", "c"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList lines;
        LineSplitter splitter([&](const QString& line) { lines << line; });
        for (const auto& chunk : row.chunks)
            splitter.feed(chunk);
        // The row without a closing line feed depends on this call: while more bytes may come, the
        // splitter can't know that "due" is complete.
        splitter.finish();
        EXPECT_EQ(lines, row.expected);
    }
}

TEST(LineSplitter, NothingIsDeliveredAfterCancel)
{
    QStringList lines;
    // The callback needs the splitter, but the splitter is built from the callback. The pointer
    // breaks the circle and must be set before the first feed, or the callback would go through
    // null.
    LineSplitter* self = nullptr;
    LineSplitter splitter([&](const QString& line) {
        lines << line;
        self->cancel();
    });
    self = &splitter;
    // Both lines arrive in one chunk, so cancel runs while "due" is still waiting inside the same
    // feed call. The later "tre" and the flush in finish must stay silent too.
    splitter.feed("uno\ndue\n");
    splitter.feed("tre");
    splitter.finish();
    EXPECT_EQ(lines, QStringList{QStringLiteral("uno")});
}

TEST(StreamLineParsers, ServerAndOllamaLines)
{
    struct Row {
        const char* name;
        QString line;
        std::optional<QString> expected;
    } server[] = {
        {"delta", QStringLiteral("data: {\"choices\":[{\"delta\":{\"content\":\"Ciao\"}}]}"), QStringLiteral("Ciao")},
        {"done", QStringLiteral("data: [DONE]"), std::nullopt},
        {"no blank after colon", QStringLiteral("data:{\"choices\":[{\"delta\":{\"content\":\"x\"}}]}"), std::nullopt},
        {"comment", QStringLiteral(": keep-alive"), std::nullopt},
        {"empty choices", QStringLiteral("data: {\"choices\":[]}"), std::nullopt},
        {"role only", QStringLiteral("data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}"), std::nullopt},
        {"malformed json", QStringLiteral("data: {\"choices\":[{\"delta\""), std::nullopt},
        {"content not a string", QStringLiteral("data: {\"choices\":[{\"delta\":{\"content\":3}}]}"), std::nullopt},
    };
    for (const auto& row : server) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseServerStreamLine(row.line), row.expected);
    }
    EXPECT_EQ(parseOllamaStreamLine(QStringLiteral("{\"response\":\" mondo\",\"done\":false}")), QStringLiteral(" mondo"));
    // An empty response is still a value: nullopt would not compare equal to QString(). The two
    // error lines below give nullopt instead.
    EXPECT_EQ(parseOllamaStreamLine(QStringLiteral("{\"response\":\"\",\"done\":true}")), QString());
    EXPECT_FALSE(parseOllamaStreamLine(QStringLiteral("{\"error\":\"model not found\"}")).has_value());
    EXPECT_FALSE(parseOllamaStreamLine(QStringLiteral("not json")).has_value());
}

TEST(LineStream, AccumulatorStripsLeadingBlanksAndOpeningQuoteAndStopsAtTheLimit)
{
    QStringList typed;
    LineStream::DeltaAccumulator accumulator(100, [&](const QString& delta) { typed << delta; });
    // Neither this delta nor the lone quote after it is typed, because only blanks and the opening
    // quote have come so far. The closing quote is not the accumulator's to remove and stays in
    // text().
    accumulator.handleDelta(QStringLiteral("  \n"));
    accumulator.handleDelta(QStringLiteral("\""));
    accumulator.handleDelta(QStringLiteral("Ciao"));
    accumulator.handleDelta(QStringLiteral(" mondo\""));
    EXPECT_TRUE(accumulator.quoteOpened());
    EXPECT_EQ(accumulator.text(), QStringLiteral("Ciao mondo\""));
    EXPECT_EQ(typed, (QStringList{QStringLiteral("Ciao"), QStringLiteral(" mondo\"")}));

    typed.clear();
    LineStream::DeltaAccumulator limited(5, [&](const QString& delta) { typed << delta; });
    // With a limit of 5, "abc" makes 3 characters and is accepted; "def" would make 6, so the next
    // call returns false.
    EXPECT_TRUE(limited.handleDelta(QStringLiteral("abc")));
    EXPECT_FALSE(limited.handleDelta(QStringLiteral("def")));
    EXPECT_EQ(limited.text(), QStringLiteral("abcdef")); // kept, but the crossing delta was not typed
    EXPECT_EQ(typed, QStringList{QStringLiteral("abc")});
}

namespace {
struct StreamCase {
    const char* name;
    QList<QByteArray> chunks;
    bool drop;
    int status;
    qsizetype limit;
    std::optional<QString> text;
    bool quoteOpened;
    bool incomplete;
};
} // namespace

TEST(LineStream, RunsAgainstAStreamingServer)
{
    const QByteArray e1 = "data: {\"choices\":[{\"delta\":{\"content\":\"\\\"Ciao\"}}]}\n\n";
    const QByteArray e2 = "data: {\"choices\":[{\"delta\":{\"content\":\" perché\\\"\"}}]}\n\n";
    const QByteArray done = "data: [DONE]\n\n";
    const QByteArray both = e1 + e2;
    const qsizetype accent = both.indexOf("perch") + 5; // inside the two bytes of "é"
    // The second row's middle chunk runs up to and including byte accent, the first half of the
    // letter, and the last part starts with the other half. In the length limit row "Ciao" fits
    // into 6 and the second delta crosses it, yet the text keeps that delta and is not marked
    // incomplete.
    const StreamCase cases[] = {
        {"whole", {e1, e2, done}, false, 200, 100, QStringLiteral("Ciao perché"), true, false},
        {"chunks inside a line and a character", {both.left(20), both.mid(20, accent + 1 - 20), both.mid(accent + 1), done},
         false, 200, 100, QStringLiteral("Ciao perché"), true, false},
        {"drop mid-stream", {e1}, true, 200, 100, QStringLiteral("Ciao"), true, true},
        {"invalid utf-8 line skipped", {e1, "data: {\"choices\":[{\"delta\":{\"content\":\"\xff\xfe\"}}]}\n\n", e2, done},
         false, 200, 100, QStringLiteral("Ciao perché"), true, false},
        {"malformed json line skipped", {e1, "data: {\"choices\":[{\"delta\n\n", e2, done}, false, 200, 100,
         QStringLiteral("Ciao perché"), true, false},
        {"length limit", {e1, e2, done}, false, 200, 6, QStringLiteral("Ciao perché"), true, false},
        {"http error", {"{\"error\":\"boom\"}\n"}, false, 500, 100, std::nullopt, false, false},
        {"empty stream", {done}, false, 200, 100, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInServer server;
        server.post("/v1/chat/completions", [&](const httplib::Request&, httplib::Response& response) {
            response.status = c.status;
            respondChunks(response, c.chunks, 5, "text/event-stream", c.drop);
        });
        ASSERT_TRUE(server.start());
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(server.baseUrl() + QStringLiteral("/v1/chat/completions"));
        QStringList typed;
        const auto outcome = LineStream::runLineStream(
            request, parseServerStreamLine, c.limit, [&](const QString& delta) { typed << delta; }, EngineTimeouts {});
        // Both sides must agree before going on, since c.text is dereferenced below whenever there
        // is an outcome.
        ASSERT_EQ(outcome.has_value(), c.text.has_value());
        if (!outcome)
            continue;
        EXPECT_EQ(outcome->text, *c.text);
        EXPECT_EQ(outcome->quoteOpened, c.quoteOpened);
        EXPECT_EQ(outcome->incomplete, c.incomplete);
        // The opening quote arrives in the same delta as "Ciao" and must be gone before typing.
        // value(0) gives an empty string, not a crash, if nothing was typed.
        EXPECT_EQ(typed.value(0), QStringLiteral("Ciao"));
    }
}
