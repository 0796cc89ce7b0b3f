#pragma once

#include <QWidget>

class QListWidget;
class QTableWidget;

namespace vireo {

// "Printer": the printers installed on this workstation and the ones it uses, with the
// current one marked.
class frmPrinter : public QWidget
{
    Q_OBJECT

public:
    explicit frmPrinter(QWidget *parent = nullptr);

signals:
    void closeRequested();
    // The workstation's current printer changed (the window title names it).
    void currentPrinterChanged(const QString &name);

private:
    void refreshGrid();
    void fillInstalled(const QString &selected);
    void addSelected();
    void addPrinter(const QString &name);
    void removeSelected();
    void setSelectedAsDefault();
    int selectedSno() const;
    void publishCurrent();

    QListWidget *m_installed;
    QTableWidget *m_queue;
};

} // namespace vireo
