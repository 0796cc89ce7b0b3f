#pragma once

#include "BarcodeLabels.h"

#include <QWidget>

#include <functional>

#include <memory>

class QLabel;
class QLineEdit;

namespace Ui {
class frmBC;
}

namespace vireo {

// "Bar Code Generator": the label choices (each stored as it is clicked), three item slots
// with their previews and copies, the item search and "Print". The logic is BarcodeLabels'.
class frmBC : public QWidget
{
    Q_OBJECT

public:
    explicit frmBC(QWidget *parent = nullptr);
    ~frmBC() override;

    // The choices as the boxes show them.
    pharmacy::LabelOptions options() const;
    void print();

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Slot
    {
        QLineEdit *code;
        QLabel *name;
        QLabel *bars;
        QLabel *caption;
    };
    void loadChoices();
    void store(const std::function<void(pharmacy::BarcodeLabels &)> &write);
    void showPreview(int slot);
    void search(int slot);
    void takePicked();
    void closePick();
    void moveOn(int slot);

    std::unique_ptr<Ui::frmBC> ui;
    pharmacy::BarcodeLabels m_labels;
    QList<Slot> m_slots;
    int m_pickSlot = -1;
};

} // namespace vireo
