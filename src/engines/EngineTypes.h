#pragma once

// The kind of target application, which shapes the cleanup prompt and its time-out.
enum class AppContext { standard, message, code, terminal };

// The writing-style category of the target application, for the style pass of a cleanup.
enum class StyleCategory { personal, work, email, other };

// The domain of the target application, which chooses the recognition glossary's domain terms.
enum class DictationDomain { general, dev, medical, legal, science };
