#pragma once

#include <QStringList>

// The Alt+letter keys of one menu's entries, as Linux menus show them: each title gets an underlined letter that
// no sibling has taken, a word's first letter before any other, and its own ampersands kept as text. A title with no
// free letter left gets none.
namespace MenuMnemonics {

[[nodiscard]] QStringList assign(const QStringList& titles);

} // namespace MenuMnemonics
