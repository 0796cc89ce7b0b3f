/*
 * Turns a static call into a signal of one shared object, so whoever posts needs no pointer to the
 * receiver.
 */
#include "StatusLine.h"

#include "Clock.h"

namespace vireo {

using namespace Qt::StringLiterals;

StatusLine &StatusLine::instance()
{
    static StatusLine line;
    return line;
}

void StatusLine::post(const QString &text)
{
    emit instance().posted(text);
}

QString StatusLine::savedAt(const QString &what)
{
    return tr("%1 saved at %2").arg(what, Clock::now().toString(u"HH:mm"_s));
}

} // namespace vireo
