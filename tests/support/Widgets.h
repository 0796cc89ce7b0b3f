#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QtGlobal>

namespace vireo::test {

// A screen's widget by object name; a missing one ends the test run with its name.
template<typename T> T *requireChild(const QObject *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QLatin1StringView(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

} // namespace vireo::test
