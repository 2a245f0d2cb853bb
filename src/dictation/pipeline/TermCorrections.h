#pragma once

#include "core/AppContext.h"
#include "textproc/LearnedCorrections.h"

#include <QString>

class UserDefaults;

// The corrections that follow the account's dictionary, read now: the term correction (stricter in code and
// terminals) and the learned rules in force. The final text and the streamed typing apply the same ones.
namespace TermCorrections {

[[nodiscard]] LearnedCorrections::Rules activeLearnedRules(const UserDefaults& defaults);
[[nodiscard]] QString correctTerms(const UserDefaults& defaults, const QString& text, AppContext context);

} // namespace TermCorrections
