/*
 * Hands the text to the dictation injector and logs a paste that fails.
 */
#include "app/DictationTextPaster.h"

#include "dictation/Injector.h"
#include "platform/Log.h"

void DictationTextPaster::pasteText(const QString& text)
{
    if (!Injector::pasteText(text, std::nullopt))
        qv::log(QStringLiteral("incolla: ultima trascrizione non incollata"));
}
