#pragma once

#include "support/LogLines.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace engine_test_detail {
// Marks the log's end as each case starts.
class CaseLogStart final : public ::testing::EmptyTestEventListener {
public:
    static std::optional<LogMark>& mark()
    {
        static std::optional<LogMark> value;
        return value;
    }

private:
    void OnTestStart(const ::testing::TestInfo&) override { mark().emplace(); }
};
inline const bool caseLogStartRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CaseLogStart);
    return true;
}();
} // namespace engine_test_detail

// The program's log written since the running case started: a line another case wrote (shuffled, or
// an earlier repeat) never counts for this one.
inline QString engineLog()
{
    const auto& mark = engine_test_detail::CaseLogStart::mark();
    return mark ? mark->since() : QString();
}

// The folder holding the stand-in whisper-server and llama-server programs.
inline QString standInBin()
{
    const QString configured = qEnvironmentVariable("QV_STANDIN_BIN");
    if (!configured.isEmpty())
        return configured;
    // Built beside the test program (the test's ENV list does not always reach the process).
    return QCoreApplication::applicationDirPath() + QStringLiteral("/standin-resources/bin");
}

// A 16 kHz mono 16-bit WAV of the given length, with a quiet tone.
inline QByteArray makeWav(double seconds)
{
    const quint32 samples = quint32(std::lround(seconds * 16000));
    const quint32 dataSize = samples * 2;
    QByteArray wav;
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](quint16 v) {
        wav.append(char(v & 0xff));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    u32(36 + dataSize);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    u32(32000);
    u16(2);
    u16(16);
    wav.append("data");
    u32(dataSize);
    for (quint32 i = 0; i < samples; ++i)
        u16(quint16(qint16(3000 * std::sin(double(i) * 0.05))));
    return wav;
}
