/*
 * Answers navigation requests where there is no window: dictation is the section reported, and
 * opening one only logs.
 */
#include "mainwindow/MainSectionRouting.h"

#include "platform/Log.h"

MainSection NullMainSectionRouting::shownSection() const
{
    return MainSection::dictation;
}

void NullMainSectionRouting::openSection(MainSection section)
{
    qv::log(QStringLiteral("finestra principale non collegata: la sezione ") + MainSections::rawValue(section)
        + QStringLiteral(" non si apre"));
}
