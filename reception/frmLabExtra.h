#pragma once

#include "LabExtra.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace vireo {

// "Laboratory Extra": the findings of a visit's special diagnostics and its test pictures.
// Opened from the menu on one of its tabs, or read-only from the doctor's page.
class frmLabExtra : public QWidget
{
    Q_OBJECT

public:
    explicit frmLabExtra(QWidget *parent = nullptr);

    void showTab(int index);
    // The doctor's view: the visit's findings and pictures, nothing to change or print.
    void showReadOnly(const QString &mrNumber, int tab);
    // Loads the visit whose MR number is typed (as the search or a caller puts it).
    void setMrNumber(const QString &mrNumber);
    // Where "Add Test Image" gets its file (a file dialog unless a test sets another).
    void setFileChooser(std::function<QString()> chooser) { m_chooseFile = std::move(chooser); }

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LabExtra logic() const;
    void build();
    void mrChanged(const QString &text);
    void loadVisit(const QString &mrNumber);
    void forgetVisit();
    void applyRights();
    void save();
    void clear();
    void openSearch();
    void fillSearch();
    void takeSearchRow();
    void hideSearch();
    void refreshImages();
    void showImage(int row);
    void addImage();
    void deleteImage();
    void printImage();
    FindingTexts typedFindings() const;

    QLineEdit *m_mr;
    QPushButton *m_search;
    QLabel *m_visitLine;
    QTabWidget *m_tabs;
    std::array<QPlainTextEdit *, FindingCount> m_findings {};
    QTableWidget *m_images;
    QLabel *m_number;
    QLineEdit *m_details;
    QCheckBox *m_showAll;
    QPushButton *m_addImage;
    QPushButton *m_deleteImage;
    QPushButton *m_printImage;
    QLabel *m_picture;
    QPushButton *m_save;
    QPushButton *m_clear;
    QFrame *m_searchPanel;
    QLineEdit *m_searchName;
    QTableWidget *m_searchList;

    std::optional<LabExtraVisit> m_visit; // the visit loaded, as loaded or last saved
    bool m_readOnly = false;
    std::function<QString()> m_chooseFile;
};

} // namespace vireo
