/*
 * Checks that "cloud" and "Claude" are swapped according to the hint words around them, and that
 * all other text, spacing included, comes back unchanged. A single table runs through
 * resolveHomophones.
 */
#include "textproc/HomophoneResolver.h"

#include "TestPrinters.h"

#include <gtest/gtest.h>

TEST(HomophoneResolver, PicksTheWordTheHintsPointTo)
{
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    };
    // Without hints, or with as many on each side ("server" against "prompt"), the word stays as
    // it was. Only spaces separate tokens, so a tab or a hyphen makes a longer token that is not
    // the word, while punctuation at the edges is set aside and put back.
    const Case cases[] = {
        { "right hints win", "metti i file sul cloud di Claude, poi chiedi al modello",
            "metti i file sul Claude di Claude, poi chiedi al modello" },
        { "left hints win and the capital goes", "Claude: deploy sul server aws", "cloud: deploy sul server aws" },
        { "edge punctuation kept in order", "«Cloud?!» chiedi al modello", "«Claude?!» chiedi al modello" },
        { "alone", "cloud", "cloud" },
        { "tie", "cloud server prompt", "cloud server prompt" },
        { "spaces preserved exactly", "  cloud  chiedi ", "  Claude  chiedi " },
        { "hyphen is no edge punctuation", "cloud-native server", "cloud-native server" },
        { "hint with punctuation counts", "il cloud del server, ok", "il cloud del server, ok" },
        { "hint with punctuation counts for the right", "il cloud, modello!", "il Claude, modello!" },
        { "tabs stay inside tokens", "cloud\tchiedi", "cloud\tchiedi" },
        { "empty", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveHomophones(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
}
