// Saving a dictation's audio: the file written is in the format its name asks for, and a failure
// never costs the file that stood at the destination.
#include "mainwindow/home/AudioExport.h"

#include "platform/AudioTools.h"
#include "platform/ChildProcess.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A converter that writes part of its output and then fails, or succeeds with a marker; it keeps a
// transcript of what it was asked.
class ScriptedTools final : public AudioTools {
public:
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::unique_ptr<AudioClipWriter> createClipWriter(
        const QString&, const AudioFormat&, const QString&, QString*) override
    {
        return nullptr;
    }
    // The calls an export is not expected to make answer with a failure, so an export that took
    // one of these routes would be reported as failed.
    Result convertToWav16kMono(const QString&, const QString&) override { return { false, "unused" }; }
    Result encodeAac(const QString&, const QString&, int) override { return { false, "unused" }; }
    // WAV has a call of its own and is recorded as plain "wav"; the formats that go through
    // transcode are recorded as container and codec, such as "mp3/libmp3lame".
    Result decodeToWav16kMono(const QString&, const QString& destination) override
    {
        return produce(QStringLiteral("wav"), destination);
    }
    Result transcode(
        const QString&, const QString& destination, const QString& container, const QString& codec) override
    {
        return produce(container + QLatin1Char('/') + codec, destination);
    }
    std::optional<double> durationSeconds(const QString&) override { return std::nullopt; }

    // When set, a conversion still writes some bytes before it reports failure.
    bool fail = false;
    QStringList calls;

private:
    // The bytes go to whatever path the export passes in, and opening it for writing empties a
    // file already there. An export that passed the user's own destination would therefore lose
    // the old file on a failed run, which is what the tests below look for. On success the bytes
    // name the format asked for, so a test can tell from the file which conversion made it.
    Result produce(const QString& what, const QString& destination)
    {
        calls.append(what);
        QFile out(destination);
        if (!out.open(QIODevice::WriteOnly))
            return { false, out.errorString() };
        out.write(fail ? QByteArray("PARZIALE") : ("CONVERTITO " + what.toUtf8()));
        out.close();
        return fail ? Result { false, QStringLiteral("guasto a metà") } : Result { true, {} };
    }
};

struct ExportFolder : ::testing::Test {
    // Every test gets a folder with a fresh random name, so entries() lists only what that test
    // has made.
    QDir folder { QDir(testHome()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)) };
    QString archived;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test's body from running, so no test goes on without
        // its folder.
        ASSERT_TRUE(QDir().mkpath(folder.path()));
        archived = folder.filePath(QStringLiteral("archivio.m4a"));
        // The content is a marker and not real audio. That is enough where the file is copied or
        // the scripted converter ignores its source.
        write(archived, "AAC-IN-M4A");
    }
    // The assertion leaves only this helper, not the calling test, which goes on after a failed
    // write.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty bytes, so the tests compare against content that
    // is not empty.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed. The
    // list is sorted by name, which puts prima.mp3 before prima.wav although the WAV is written
    // first.
    QStringList entries() const { return folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }
};

// The extension alone picks the format, in any case, as "voce.WAV" shows. An .m4a name gets the
// archive's bytes unchanged.
TEST_F(ExportFolder, EachExtensionGetsItsOwnFormat)
{
    ScriptedTools tools;
    const struct {
        const char* name;
        QByteArray expected;
    } rows[] = {
        { "copia.m4a", "AAC-IN-M4A" },
        { "voce.WAV", "CONVERTITO wav" },
        { "voce.mp3", "CONVERTITO mp3/libmp3lame" },
        { "voce.flac", "CONVERTITO flac/flac" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString destination = folder.filePath(QString::fromUtf8(row.name));
        const auto result = AudioExport::write(tools, archived, destination);
        EXPECT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_EQ(read(destination), row.expected);
    }
    // Four exports make three conversions: the .m4a copy never reaches the converter.
    EXPECT_EQ(tools.calls, (QStringList { "wav", "mp3/libmp3lame", "flac/flac" }));
}

TEST_F(ExportFolder, AFailedConversionKeepsTheFileThatWasThere)
{
    ScriptedTools tools;
    tools.fail = true;
    for (const char* name : { "prima.wav", "prima.mp3" }) {
        SCOPED_TRACE(name);
        const QString destination = folder.filePath(QString::fromUtf8(name));
        // The destination has to exist beforehand, because the point is what a failed conversion
        // leaves of it.
        write(destination, "IL FILE DI PRIMA");
        const auto result = AudioExport::write(tools, archived, destination);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(read(destination), QByteArray("IL FILE DI PRIMA"));
    }
    // No half-written file is left beside them.
    EXPECT_EQ(entries(), (QStringList { "archivio.m4a", "prima.mp3", "prima.wav" }));
}

TEST_F(ExportFolder, AnUnknownExtensionOrAMissingSourceWritesNothing)
{
    ScriptedTools tools;
    const QString text = folder.filePath(QStringLiteral("nota.txt"));
    EXPECT_FALSE(AudioExport::write(tools, archived, text).ok);
    EXPECT_FALSE(QFile::exists(text));
    // The extension is refused before the converter is asked for anything.
    EXPECT_TRUE(tools.calls.isEmpty());

    const QString copy = folder.filePath(QStringLiteral("copia.m4a"));
    write(copy, "IL FILE DI PRIMA");
    // Here the destination is valid and it is the source that is missing. Replacing the
    // destination before finding that out would cost the file already there.
    EXPECT_FALSE(AudioExport::write(tools, folder.filePath(QStringLiteral("sparito.m4a")), copy).ok);
    EXPECT_EQ(read(copy), QByteArray("IL FILE DI PRIMA"));
}

// With the real converter: a name ending in .mp3 receives MP3, never the archive's AAC.
TEST_F(ExportFolder, RealFfmpegWritesMp3UnderAnMp3Name)
{
    // A machine without ffmpeg fails this test; it is not skipped.
    ASSERT_TRUE(haveProgram(QStringLiteral("ffmpeg"))) << "ffmpeg is a package of scripts/packages.txt";
    const QString source = folder.filePath(QStringLiteral("vero.m4a"));
    // The fixture's archive holds no audio, so a real one is made here: one second of a 440 Hz
    // tone, encoded as AAC in an MP4 container.
    const auto made = runCommand(QStringLiteral("ffmpeg"),
        { "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac",
            "-f", "mp4", source },
        60s);
    ASSERT_TRUE(made.succeeded()) << made.standardError.toStdString();
    auto tools = LinuxFacilities::makeLinuxAudioTools();
    const QString destination = folder.filePath(QStringLiteral("esportato.mp3"));
    const auto result = AudioExport::write(*tools, source, destination);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    // The options leave only the bare format name in the output, which is trimmed of its line end
    // below. An MP4 file under this name would print a list beginning with "mov,mp4" and not
    // "mp3".
    const auto probe = runCommand(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_entries", "format=format_name", "-of", "default=noprint_wrappers=1:nokey=1",
            destination },
        30s);
    ASSERT_TRUE(probe.succeeded());
    EXPECT_EQ(QString::fromUtf8(probe.standardOutput.trimmed()), QStringLiteral("mp3"));
    // The exported file must be readable by other users. One first written as an owner-only
    // temporary file and then moved into place with those permissions would fail here.
    EXPECT_EQ(QFile::permissions(destination) & QFileDevice::ReadOther, QFileDevice::ReadOther);
}

} // namespace
