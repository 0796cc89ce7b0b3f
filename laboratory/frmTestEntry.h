#pragma once

#include "TestCatalogue.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;

namespace vireo {

// The test catalogue: tests of one or more pages with their headings and parameters, tests
// of a single line, the test list, report headings, the print order and the price lists.
class frmTestEntry : public QWidget
{
    Q_OBJECT

public:
    explicit frmTestEntry(QWidget *parent = nullptr);

    // Opens the test with this code on the tab of its kind.
    void openTest(const QString &code);
    // Empties every tab, as when the screen opens.
    void resetAll();

signals:
    void closeRequested();
    // The headings or parameters were read again after a row was written.
    void gridReloaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TestCatalogue catalogue() const;
    QWidget *buildSinglePageTab();
    QWidget *buildSingleLineTab();
    QWidget *buildTestListTab();
    QWidget *buildHeadingsTab();
    QWidget *buildPrintOrderTab();
    QWidget *buildReportTab();
    void applyRights();

    // Single-page tests and their grids.
    void clearSinglePage();
    void saveSinglePage();
    void loadHeadings(int current);
    void headingChosen();
    void loadParameters(int current);
    void headingEdited(QTableWidgetItem *item);
    void parameterEdited(QTableWidgetItem *item);
    void moveHeading(int step);
    void moveParameter(int step);
    void openRangeBox();
    void closeRangeBox();
    int currentHeading() const;
    void showLayoutSample();
    void placeLayoutSample();

    // Single-line tests.
    void saveSingleLine();
    void fillSingleLineList();

    // The test list, report headings and print order.
    void fillTestList();
    void showTestDetails();
    void deleteListedTest();
    void fillHeadingLists();
    void fillHeadingBoxes();
    void fillHeadingTests();
    void newReportHeading();
    void saveReportHeading();
    void deleteReportHeading();
    void addTestToHeading();
    void fillPrintOrder();
    void moveTest(int step);
    void printPriceList(bool byKind);

    QTabWidget *m_tabs;
    // Single page.
    QLabel *m_serial;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QComboBox *m_reportHeading;
    QComboBox *m_pageKind;
    QLineEdit *m_price;
    QTableWidget *m_headings;
    QTableWidget *m_parameters;
    QPlainTextEdit *m_rangeBox;
    QPushButton *m_saveSinglePage;
    QPushButton *m_headingUp;
    QPushButton *m_headingDown;
    QPushButton *m_parameterUp;
    QPushButton *m_parameterDown;
    QWidget *m_singlePageTab;
    QFrame *m_sample; // a sample page of the chosen layout, over the tab
    QLabel *m_samplePicture;
    // Single line.
    QLabel *m_lineSerial;
    QLineEdit *m_lineCode;
    QLineEdit *m_lineName;
    QLineEdit *m_unit;
    QLineEdit *m_initialResult;
    QLineEdit *m_linePrice;
    QComboBox *m_lineHeading;
    QLineEdit *m_range;
    QComboBox *m_lineKind;
    QPushButton *m_saveSingleLine;
    QLineEdit *m_lineSearch;
    QTableWidget *m_lineList;
    QLabel *m_lineCount;
    // Test list.
    QRadioButton *m_byCode;
    QRadioButton *m_byName;
    QLineEdit *m_listSearch;
    QComboBox *m_listKind;
    QTableWidget *m_testList;
    QTableWidget *m_testDetails;
    QPushButton *m_deleteTest;
    // Report headings.
    QLineEdit *m_headId;
    QLineEdit *m_headName;
    QTableWidget *m_headingList;
    QPushButton *m_saveHeading;
    QPushButton *m_deleteHeading;
    QComboBox *m_testHeading;
    QLineEdit *m_headingSearch;
    QTableWidget *m_headingTests;
    QLineEdit *m_otherSearch;
    QTableWidget *m_otherTests;
    QPushButton *m_addToHeading;
    // Print order and price lists.
    QLineEdit *m_orderSearch;
    QComboBox *m_orderKind;
    QTableWidget *m_printOrder;
    QPushButton *m_testUp;
    QPushButton *m_testDown;
    QList<QCheckBox *> m_kindTicks;

    QString m_currentCode; // the single-page test open in the grids
    bool m_loadingGrids = false;
};

inline const QString SavedText = QStringLiteral("Record Saved.");
inline const QString HeadingNumberText = QStringLiteral("Enter a heading number from 1 to 100.");

} // namespace vireo
