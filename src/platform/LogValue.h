#pragma once

#include <QString>

namespace qv {

// A value from outside (an id, a server's reason) as it goes into a log message: on one line, its line feeds,
// carriage returns and tabs written \n, \r and \t, so it can never start a line of its own.
[[nodiscard]] QString logValue(const QString& value);

} // namespace qv
