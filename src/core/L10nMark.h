#pragma once

// Marks an English text that reaches translate() later through a variable (a row of a table, a helper's
// argument), so that scripts/l10n-keys gathers it as a table key. A %1, %2 ... in it is a value the code
// fills in before translating. It expands to its argument unchanged.
#define QV_L10N(english) english
