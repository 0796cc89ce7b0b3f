#pragma once

#include "Rights.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace vireo {

// The main screen: the clinic's heading and twelve shortcut buttons, each enabled by its
// right; a click checks the right again before it opens anything.
class frmMain : public QWidget
{
    Q_OBJECT

public:
    explicit frmMain(QWidget *parent = nullptr);

    void setHeading(const QString &heading);
    void applyRights(const SectionRights &rights);
    QPushButton *button(const QString &caption) const;

signals:
    void openRequested(const QString &screen);

private:
    QLabel *m_heading;
    QList<QPushButton *> m_buttons;
};

} // namespace vireo
