#include "core/FileFault.h"

#include "core/Localization.h"

#include <gtest/gtest.h>

#include <cerrno>

// The causes a user can act on, from the errno a failing call left; the rest (and no errno at all) are other.
TEST(FileFault, CausesFromTheSystemsErrorNumbers)
{
    using Kind = FileFault::Kind;
    const struct {
        int code;
        Kind kind;
    } rows[] = {
        { ENOSPC, Kind::diskFull },
        { EDQUOT, Kind::diskFull },
        { EROFS, Kind::readOnly },
        { EACCES, Kind::denied },
        { EPERM, Kind::denied },
        { ENOENT, Kind::other },
        { EIO, Kind::other },
        { 0, Kind::other },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(FileFault::ofErrno(row.code), row.kind);
    }
}

// Each cause reads in the interface language, whatever language the system writes its errors in.
TEST(FileFault, CausesReadInTheInterfaceLanguage)
{
    using Kind = FileFault::Kind;
    const struct {
        const char* language;
        Kind kind;
        const char* clause;
    } rows[] = {
        { "en", Kind::diskFull, "the disk is full" },
        { "it", Kind::readOnly, "il disco è di sola lettura" },
        { "fr", Kind::denied, "pas d'autorisation d'écrire à cet endroit" },
        { "ru", Kind::diskFull, "диск заполнен" },
        { "zh", Kind::other, "文件错误，请查看日志" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        setAppLanguage(QString::fromLatin1(row.language));
        EXPECT_EQ(FileFault::clause(row.kind), QString::fromUtf8(row.clause));
    }
    setAppLanguage(QStringLiteral("it"));
}
