#include "textproc/TextCorrector.h"

#include <gtest/gtest.h>

TEST(TextCorrector, Placeholder) { EXPECT_EQ(TextCorrector::dropRepeats(QStringLiteral("ciao ciao")), QStringLiteral("ciao")); }
