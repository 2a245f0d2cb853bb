#include "platform/linux/Cld2LanguageGuesser.h"

#include "platform/Facility.h"
#include "platform/Log.h"

#include <cld2/public/compact_lang_det.h>

// CLD2 gives, for its three best languages, the share of the text's bytes it assigned to each (percent3) and
// one verdict on the whole guess (is_reliable); it has no probability of its own. The probability of a
// hypothesis is its share divided by 100, halved when CLD2 calls the guess unreliable. So a monolingual text
// that CLD2 is sure of scores about 0.99 and passes a 0.65 threshold, an unreliable guess never scores above
// 0.5 and is refused, and a mixed text passes only when one language holds at least 65 % of it.
std::vector<LanguageHypothesis> Cld2LanguageGuesser::hypotheses(const QString& text, int maximum)
{
    const QByteArray utf8 = text.toUtf8();
    CLD2::Language languages[3];
    int percents[3] = { 0, 0, 0 };
    double scores[3] = { 0, 0, 0 };
    int textBytes = 0;
    bool reliable = false;
    CLD2::ExtDetectLanguageSummary(utf8.constData(), int(utf8.size()), true, nullptr, 0, CLD2::UNKNOWN_LANGUAGE,
        languages, percents, scores, &textBytes, &reliable);
    std::vector<LanguageHypothesis> out;
    for (int i = 0; i < 3 && int(out.size()) < maximum; ++i) {
        if (languages[i] == CLD2::UNKNOWN_LANGUAGE || languages[i] == CLD2::TG_UNKNOWN_LANGUAGE || percents[i] <= 0)
            continue;
        const double probability = percents[i] / 100.0 * (reliable ? 1.0 : 0.5);
        out.push_back({ QString::fromLatin1(CLD2::LanguageCode(languages[i])), probability });
    }
    return out;
}

void installLanguageGuesser()
{
    Facility<LanguageGuesser>::install(std::make_shared<Cld2LanguageGuesser>());
}
