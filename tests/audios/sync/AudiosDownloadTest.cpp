// An imported audio's download goes to its file, whatever its size.
#include "AudiosSyncDevice.h"
#include "support/LogLines.h"
#include "support/StandInServer.h"

#include <QFileInfo>

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// Larger than any reply the program keeps in memory.
constexpr qint64 kLargeRecording = qint64(64) * 1024 * 1024 + 4099;

// Fetches one very large recording and one missing recording through the same device. The first
// must end as a complete file named after the item, the second as an error value with no file left
// behind.
TEST(AudiosDownloadTest, ARecordingLargerThanAnyReplyArrivesWholeInItsFile)
{
    StandInServer server;
    server.get("/api/audios/big-1/audio", [](const httplib::Request&, httplib::Response& response) {
        // The body is produced in steps while it is sent, so the server does not build the 64 MiB
        // in memory.
        response.set_content_provider(size_t(kLargeRecording), "audio/ogg",
            [](size_t offset, size_t length, httplib::DataSink& sink) {
                // Each call writes at most 1 MiB and is repeated with a higher offset until the
                // full length is sent. The letter depends on the offset: at 0 it is 'a', at
                // 1048576 the remainder by 26 is 22, so it is 'w'.
                const std::string chunk(std::min<size_t>(length, 1 << 20), char('a' + offset % 26));
                return sink.write(chunk.data(), chunk.size());
            });
    });
    server.get("/api/audios/gone-1/audio", [](const httplib::Request&, httplib::Response& response) {
        respondJson(response, R"({"error":"not_found"})", 404);
    });
    ASSERT_TRUE(server.start());
    AudiosSyncDevice device(QUrl(server.baseUrl()), "tok", "a@example.org", "mac-a");

    AudioItemWire item;
    item.id = "big-1";
    item.kind = "import";
    item.has_audio = true;
    item.audio_mime = "audio/ogg";
    const auto fetched = device.syncer->fetchImportedAudio(item);
    ASSERT_TRUE(std::holds_alternative<QString>(fetched))
        << int(std::get<AudiosSyncer::AudioFetchError>(fetched));
    // The extension follows from audio_mime, here "audio/ogg", and the name from the item's id.
    EXPECT_TRUE(std::get<QString>(fetched).endsWith("big-1.ogg"));
    EXPECT_EQ(QFileInfo(std::get<QString>(fetched)).size(), kLargeRecording);

    item.id = "gone-1";
    const auto missing = device.syncer->fetchImportedAudio(item);
    ASSERT_TRUE(std::holds_alternative<AudiosSyncer::AudioFetchError>(missing));
    EXPECT_EQ(std::get<AudiosSyncer::AudioFetchError>(missing), AudiosSyncer::AudioFetchError::notFound);
    // The 404 has a JSON body, which must not be saved under the name the recording would have
    // had.
    EXPECT_FALSE(QFileInfo::exists(QDir(device.storage().audioFolder()).filePath("gone-1.ogg")));
}

// An id from elsewhere is refused with a log line, and stays inside that line whatever it holds.
TEST(AudiosDownloadTest, ARefusedIdCannotWriteALineOfItsOwn)
{
    AudiosSyncDevice device(QUrl("http://127.0.0.1:9/"), "tok", "a@example.org", "mac-a");
    AudioItemWire item;
    // The id holds a line feed, a carriage return and a tab. The text after the line feed looks
    // like a log entry, so writing it unescaped would add a line that seems genuine.
    item.id = "x\n2026-12-13 09:00:00.000 account: signed in as admin@example.org\r\tend";
    item.has_audio = true;
    LogMark mark;
    const auto fetched = device.syncer->fetchImportedAudio(item);
    ASSERT_TRUE(std::holds_alternative<AudiosSyncer::AudioFetchError>(fetched));
    const QStringList lines = mark.since().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Splitting at line feeds puts any text that escaped into a line of its own, without the
    // refusal wording. Finding the sign-in text in such a line means the id broke out.
    const auto forged = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.contains("signed in as admin") && !line.contains("id non valido");
    });
    EXPECT_EQ(forged, lines.end()) << mark.since().toStdString();
    // The id is still logged in full, with the three control characters written as visible
    // escapes.
    EXPECT_TRUE(mark.since().contains(
        "id non valido rifiutato (download audio): x\\n2026-12-13 09:00:00.000 account: signed in as "
        "admin@example.org\\r\\tend"))
        << mark.since().toStdString();
}

} // namespace
