#pragma once

#include <QObject>
#include <QString>

namespace vireo {

// The short line the main window's status bar shows after a command worked ("Visit
// 202612-00025 saved at 10:32"). Screens post it here without knowing the window; the main
// window shows each line for `ShownFor` milliseconds; tests watch `posted`.
class StatusLine : public QObject
{
    Q_OBJECT

public:
    static constexpr int ShownFor = 6000;

    static StatusLine &instance();
    static void post(const QString &text);
    // "<what> saved at HH:mm", the time from the program's clock.
    static QString savedAt(const QString &what);

signals:
    void posted(const QString &text);

private:
    StatusLine() = default;
};

} // namespace vireo
