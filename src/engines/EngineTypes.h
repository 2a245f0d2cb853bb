#pragma once

#include "app/StyleTone.h" // StyleCategory

// The kind of target application, which shapes the cleanup prompt and its time-out.
enum class AppContext { standard, message, code, terminal };
// "standard", "message", "code" or "terminal".
QString rawValue(AppContext context);

// The domain of the target application, which chooses the recognition glossary's domain terms.
enum class DictationDomain { general, dev, medical, legal, science };
