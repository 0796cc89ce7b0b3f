/*
 * Shows one visit's five written findings and its test images, and lets a user with the matching
 * rights change them. A 12-character MR number placed in the number box, by setMrNumber() or from
 * the search list, leads through mrChanged() to loadVisit(), which fills m_visit, the finding
 * boxes and the image grid. m_visit is the state the rest depends on: applyRights() enables
 * commands by it, and save() and addImage() write under its number. Database work goes through a
 * LabExtra made by logic() and run inside runCommand(). Once showReadOnly() has set m_readOnly,
 * the writing and printing methods return at once.
 */
#include "frmLabExtra.h"

#include "CommandRunner.h"
#include "KeyFilters.h"
#include "Messages.h"
#include "ReceptionScreenParts.h"
#include "Rights.h"
#include "StatusLine.h"
#include "Workstation.h"
#include "db/Connection.h"
#include "report/ReportLauncher.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

constexpr int ImagesTab = 5;
// Entry i guards m_findings[i], so the order must follow the tabs built in build(). The box at
// index 3, CT Scan, is editable with RK, while RM belongs to index 2, ECG.
constexpr std::array<Flag, FindingCount> kFindingFlags {
    Flag::RI, Flag::RJ, Flag::RM, Flag::RK, Flag::RL};

// Asks the current user's rights on each call, so applyRights() works from the rights held at that
// moment.
bool granted(Flag flag)
{
    return currentUser().rights.has(LaboratorySection, flag);
}

} // namespace

// build() must come first because clear() uses the widgets it creates. With no visit loaded yet,
// clear() ends in applyRights() leaving the findings read-only and Save, Add, Delete and Print
// disabled.
frmLabExtra::frmLabExtra(QWidget *parent)
    : QWidget(parent)
{
    build();
    clear();
}

// Makes a fresh LabExtra on the shared connection for each use, so it holds nothing between calls.
// Callers invoke it inside the runCommand() lambda, which puts obtaining the connection under the
// same handling as the query itself.
LabExtra frmLabExtra::logic() const
{
    return LabExtra(SharedConnection(), workstation::computerName());
}

void frmLabExtra::build()
{
    setObjectName(u"frmLabExtra"_s);
    setWindowTitle(u"Laboratory Extra"_s);
    // 10320 by 8925 twips.
    resize(688, 595);
    m_mr = new QLineEdit(this);
    m_mr->setObjectName(u"txtMRNo"_s);
    m_mr->setReadOnly(true);
    m_mr->setMaxLength(12);
    m_search = commandButton(this, u"cmdSearch"_s, u"..."_s);
    m_visitLine = new QLabel(this);
    m_visitLine->setObjectName(u"lblVisit"_s);
    m_visitLine->setStyleSheet(u"color: green;"_s);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"tabExtra"_s);
    const std::array<std::pair<QString, QString>, FindingCount> tabs {
        std::pair {u"Ultrasound Report"_s, u"Ultrasound Report"_s},
        std::pair {u"X-Ray Report"_s, u"X-Ray Report"_s},
        std::pair {u"ECG Details"_s, u"ECG Details"_s},
        std::pair {u"CT Scan Impression"_s, u"CT Scan Impression"_s},
        std::pair {u"MRI Impression"_s, u"UltrMRI Impression"_s}};
    const std::array<QString, FindingCount> names {
        u"txtUltrasound"_s, u"txtXray"_s, u"txtECG"_s, u"txtCTScan"_s, u"txtMRI"_s};
    // The index ties together the tab, its heading, the box, its entry in kFindingFlags and its
    // text in the visit's findings. A new finding needs an entry at the same position in each of
    // these arrays.
    for (int i = 0; i < FindingCount; ++i) {
        auto *page = new QWidget(m_tabs);
        auto *heading = new QLabel(tabs[size_t(i)].second, page);
        heading->setStyleSheet(u"font-weight: bold;"_s);
        auto *box = new QPlainTextEdit(page);
        box->setObjectName(names[size_t(i)]);
        m_findings[size_t(i)] = box;
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(heading);
        layout->addWidget(box, 1);
        m_tabs->addTab(page, tabs[size_t(i)].first);
    }
    auto *imagesPage = new QWidget(m_tabs);
    m_images =
        listGrid(imagesPage, u"grdImages"_s, {u"SNO"_s, u"PID"_s, u"PRNo"_s, u"Description"_s});
    m_number = new QLabel(imagesPage);
    m_number->setObjectName(u"lblSNO"_s);
    m_details = new QLineEdit(imagesPage);
    m_details->setObjectName(u"txtDetails"_s);
    m_showAll = new QCheckBox(u"Show all"_s, imagesPage);
    m_showAll->setObjectName(u"chkShowAll"_s);
    m_addImage = commandButton(imagesPage, u"cmdAddImage"_s, u"Add"_s);
    m_addImage->setToolTip(u"Add Test Image"_s);
    m_deleteImage = commandButton(imagesPage, u"cmdDeleteImage"_s, u"Delete"_s);
    m_deleteImage->setToolTip(u"Delete selected Test Image"_s);
    m_printImage = commandButton(imagesPage, u"cmdPrintImage"_s, u"Print"_s);
    m_picture = new QLabel(imagesPage);
    m_picture->setObjectName(u"imgPicture"_s);
    m_picture->setFrameShape(QFrame::Box);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(300, 300);
    auto *imageSide = new QVBoxLayout;
    imageSide->addWidget(m_images, 1);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(u"SNO:"_s, imagesPage));
    numberRow->addWidget(m_number);
    numberRow->addWidget(new QLabel(u"Details:"_s, imagesPage));
    numberRow->addWidget(m_details, 1);
    imageSide->addLayout(numberRow);
    auto *imageCommands = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(m_showAll), static_cast<QWidget *>(m_addImage),
             static_cast<QWidget *>(m_deleteImage), static_cast<QWidget *>(m_printImage)})
        imageCommands->addWidget(w);
    imageSide->addLayout(imageCommands);
    auto *imagesLayout = new QHBoxLayout(imagesPage);
    imagesLayout->addLayout(imageSide);
    imagesLayout->addWidget(m_picture, 1);
    m_tabs->addTab(imagesPage, u"Test Images"_s);

    m_save = commandButton(this, u"cmdSave"_s, u"Save"_s);
    m_clear = commandButton(this, u"cmdClear"_s, u"Clear"_s);
    auto *close = commandButton(this, u"cmdClose"_s, u"Close"_s);

    m_searchPanel = new QFrame(this);
    m_searchPanel->setObjectName(u"fraSearch"_s);
    m_searchPanel->setFrameShape(QFrame::Panel);
    m_searchName = new QLineEdit(m_searchPanel);
    m_searchName->setObjectName(u"txtSearchName"_s);
    m_searchList = listGrid(m_searchPanel, u"grdSearch"_s,
        {u"SNO"_s, u"MRNO"_s, u"PID"_s, u"PName"_s, u"Gender"_s, u"Address"_s, u"PContactNo"_s,
            u"Invno"_s});
    auto *searchLayout = new QVBoxLayout(m_searchPanel);
    searchLayout->addWidget(new QLabel(u"Search"_s, m_searchPanel));
    searchLayout->addWidget(m_searchName);
    searchLayout->addWidget(m_searchList, 1);
    // Stays hidden until openSearch(); while it is hidden, fillSearch() returns without querying.
    m_searchPanel->hide();

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"MR No:"_s, this));
    top->addWidget(m_mr);
    top->addWidget(m_search);
    top->addWidget(m_visitLine, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_save);
    bottom->addWidget(m_clear);
    bottom->addStretch();
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_searchPanel);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(bottom);

    // Kept as a callable member so that addImage() does not depend on the dialog itself. An empty
    // path means the user cancelled, and whatever is assigned here must keep to that.
    m_chooseFile = [this] {
        return QFileDialog::getOpenFileName(
            this, QString(), QString(), u"Graphics Files (*.jpg *.jpeg *.JPG *.JPEG)"_s);
    };
    // eventFilter() tells these three apart by pointer, so a widget needing key or focus handling
    // must be registered here as well as tested there.
    for (QObject *watched : {static_cast<QObject *>(m_searchName),
             static_cast<QObject *>(m_searchList), static_cast<QObject *>(m_mr)})
        watched->installEventFilter(this);
    // Both setMrNumber() and a chosen search row rely on this signal to load the visit. The box is
    // read-only for the user, but setText() still emits textChanged.
    connect(m_mr, &QLineEdit::textChanged, this, &frmLabExtra::mrChanged);
    connect(m_search, &QPushButton::clicked, this, &frmLabExtra::openSearch);
    connect(m_searchName, &QLineEdit::textChanged, this, &frmLabExtra::fillSearch);
    connect(m_searchList, &QTableWidget::cellDoubleClicked, this, &frmLabExtra::takeSearchRow);
    connect(m_save, &QPushButton::clicked, this, &frmLabExtra::save);
    connect(m_clear, &QPushButton::clicked, this, &frmLabExtra::clear);
    connect(close, &QPushButton::clicked, this, &frmLabExtra::closeRequested);
    connect(m_showAll, &QCheckBox::clicked, this, &frmLabExtra::refreshImages);
    connect(m_images, &QTableWidget::cellClicked, this, &frmLabExtra::showImage);
    connect(m_addImage, &QPushButton::clicked, this, &frmLabExtra::addImage);
    connect(m_deleteImage, &QPushButton::clicked, this, &frmLabExtra::deleteImage);
    connect(m_printImage, &QPushButton::clicked, this, &frmLabExtra::printImage);
}

// Closes the search when the MR box gains focus or on Escape, and takes the current row on Enter
// in the list. Returning true consumes the key; anything else goes on to the widget, including
// Enter in the name box. Setting the focus after Escape brings a second hideSearch(), which does
// no harm.
bool frmLabExtra::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == m_mr)
        hideSearch();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((watched == m_searchName || watched == m_searchList) && key == Qt::Key_Escape) {
            hideSearch();
            m_mr->setFocus();
            return true;
        }
        if (watched == m_searchList && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            takeSearchRow();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmLabExtra::showTab(int index)
{
    m_tabs->setCurrentIndex(index);
}

// Turns the screen into a viewer for good, since nothing sets m_readOnly back to false. "Show all"
// is left as the user's rights set it, so the list of images can still be widened.
void frmLabExtra::showReadOnly(const QString &mrNumber, int tab)
{
    // Must be set before setMrNumber() below: the load it starts would otherwise call
    // applyRights() and enable the commands again for a user who holds the rights.
    m_readOnly = true;
    m_mr->setEnabled(false);
    for (QWidget *command : {static_cast<QWidget *>(m_search), static_cast<QWidget *>(m_save),
             static_cast<QWidget *>(m_addImage), static_cast<QWidget *>(m_clear),
             static_cast<QWidget *>(m_deleteImage), static_cast<QWidget *>(m_printImage)})
        command->setEnabled(false);
    for (QPlainTextEdit *box : m_findings)
        box->setReadOnly(true);
    m_details->setReadOnly(true);
    setMrNumber(mrNumber);
    showTab(tab);
}

// Loads through textChanged, which Qt emits only when the text differs. Setting the number already
// shown therefore does not reload the visit.
void frmLabExtra::setMrNumber(const QString &mrNumber)
{
    m_mr->setText(mrNumber);
}

// The length is tested before trimming: 12 characters start a load, 11 do not. Shorter text leaves
// m_visit as it was, which is why save() compares the box with the loaded visit's number.
void frmLabExtra::mrChanged(const QString &text)
{
    if (text.size() == 12)
        loadVisit(text.trimmed());
}

// Reads into a local first, so m_visit is replaced only by a visit that was read completely. A
// failed read and an unknown number end the same way, in forgetVisit().
void frmLabExtra::loadVisit(const QString &mrNumber)
{
    std::optional<LabExtraVisit> visit;
    const bool read = runCommand([&] { visit = logic().loadVisit(mrNumber); });
    if (!read || !visit) {
        // A visit that does not load leaves none on the screen: nothing typed for the one
        // before is saved under this number, nor onto the one before.
        m_visitLine->setText(u" "_s);
        forgetVisit();
        return;
    }
    // mrNumber may refer to the number inside m_visit, as when save() reloads, so it must not be
    // used after this assignment or after forgetVisit(). refreshImages() below needs the new visit
    // in place.
    m_visit = visit;
    m_visitLine->setText(visit->line);
    for (int i = 0; i < FindingCount; ++i) {
        m_findings[size_t(i)]->setPlainText(LabExtra::shown(visit->findings[size_t(i)]));
        // Marks the loaded text as the starting point, so typedFindings() counts only what is
        // typed afterwards.
        m_findings[size_t(i)]->document()->setModified(false);
    }
    m_picture->clear();
    refreshImages();
    if (!m_readOnly)
        applyRights();
}

// Empties everything belonging to the visit but leaves the number in the MR box. m_visit is reset
// before applyRights() so that the commands are disabled for lack of a visit.
void frmLabExtra::forgetVisit()
{
    m_visit.reset();
    for (QPlainTextEdit *box : m_findings) {
        box->clear();
        box->document()->setModified(false);
    }
    m_images->setRowCount(0);
    m_picture->clear();
    m_number->clear();
    if (!m_readOnly)
        applyRights();
}

// A command needs both a loaded visit and its right; "Show all" needs the right alone. With a
// visit loaded, a user holding RSav but not Rdlt can save and add images but not delete them. Call
// this whenever m_visit gains or loses its value.
void frmLabExtra::applyRights()
{
    if (m_readOnly)
        return;
    const bool withVisit = m_visit.has_value();
    m_save->setEnabled(withVisit && granted(Flag::RSav));
    m_addImage->setEnabled(withVisit && granted(Flag::RSav));
    m_deleteImage->setEnabled(withVisit && granted(Flag::Rdlt));
    m_printImage->setEnabled(withVisit && granted(Flag::RRPt));
    m_showAll->setEnabled(granted(Flag::RRPt));
    for (int i = 0; i < FindingCount; ++i)
        m_findings[size_t(i)]->setReadOnly(!(withVisit && granted(kFindingFlags[size_t(i)])));
}

// Requires a loaded visit, which save() checks beforehand. A box counts when it is modified and
// differs from the loaded text as displayed: typing a word and removing it again leaves its entry
// at the default. A box emptied by clear() is unmodified, so Clear followed by Save does not blank
// the stored finding.
FindingTexts frmLabExtra::typedFindings() const
{
    FindingTexts typed;
    for (int i = 0; i < FindingCount; ++i) {
        const QPlainTextEdit *box = m_findings[size_t(i)];
        // Only what was typed since the visit loaded (or since "Clear") is written.
        if (box->document()->isModified() &&
            box->toPlainText() != LabExtra::shown(m_visit->findings[size_t(i)]))
            typed[size_t(i)] = box->toPlainText();
    }
    return typed;
}

void frmLabExtra::save()
{
    if (m_readOnly)
        return;
    const QString mr = m_mr->text().trimmed();
    if (mr.isEmpty())
        return;
    Messages &messages = Messages::instance();
    // The box can hold a number whose visit is not loaded, and saving then would write to the
    // wrong visit. Case is ignored in the comparison. visitExists() merely chooses which message
    // to show; nothing is saved on this path.
    if (!m_visit || m_visit->mrNumber.compare(mr, Qt::CaseInsensitive) != 0) {
        bool exists = false;
        runCommand([&] { exists = logic().visitExists(mr); });
        messages.critical(u"Search"_s, exists ? NotLoadedText.arg(mr) : RecordMissingText.arg(mr));
        m_mr->setFocus();
        return;
    }
    // The result of runCommand() would not be enough here: a conflict is caught inside the lambda,
    // which then ends normally although nothing was saved.
    bool saved = false;
    runCommand([&] {
        try {
            // Hands over the findings as loaded along with the typed ones, so that a change made
            // elsewhere since loading can be reported as FindingsChangedElsewhere. The returned
            // findings become the basis for the next save.
            m_visit->findings =
                logic().saveFindings(m_visit->mrNumber, m_visit->findings, typedFindings());
            saved = true;
        } catch (const FindingsChangedElsewhere &changed) {
            // Agreeing reloads the visit and drops the typed text. Declining keeps both the typed
            // text and the old loaded findings.
            if (Messages::instance().confirm(changed.title(), changed.text()))
                loadVisit(m_visit->mrNumber);
        }
    });
    if (!saved)
        return;
    // Refills the boxes from what is now stored, which also brings back findings that Clear had
    // emptied and nobody typed over.
    for (int i = 0; i < FindingCount; ++i) {
        m_findings[size_t(i)]->setPlainText(LabExtra::shown(m_visit->findings[size_t(i)]));
        m_findings[size_t(i)]->document()->setModified(false);
    }
    StatusLine::post(StatusLine::savedAt(tr("Findings of visit %1").arg(m_visit->mrNumber)));
    messages.information(u"Save"_s, RecordSavedText);
}

// Leaves the MR number, the images and the picture alone. Clearing the search name triggers
// fillSearch(), which does nothing unless the panel is open.
void frmLabExtra::clear()
{
    // The loaded visit stays; what the boxes held is not typed text to save.
    for (QPlainTextEdit *box : m_findings) {
        box->clear();
        box->document()->setModified(false);
    }
    m_details->clear();
    m_searchName->clear();
    applyRights();
}

void frmLabExtra::openSearch()
{
    // The panel has to be shown before fillSearch(), which returns early while it is not visible.
    m_searchPanel->show();
    m_searchName->setFocus();
    fillSearch();
}

// Runs again on each change of the search name. If the query fails, the list ends up empty instead
// of keeping rows from the previous text.
void frmLabExtra::fillSearch()
{
    if (!m_searchPanel->isVisible())
        return;
    QList<RecentVisit> visits;
    runCommand([&] { visits = logic().recentVisits(m_searchName->text()); });
    m_searchList->setRowCount(int(visits.size()));
    for (int row = 0; row < visits.size(); ++row) {
        const RecentVisit &v = visits[row];
        const QStringList cells {QString::number(v.serial), v.mrNumber,
            QString::number(v.patientId), v.name, v.gender, v.address, v.contact,
            QString::number(v.invoice)};
        for (int c = 0; c < cells.size(); ++c)
            m_searchList->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    // Makes the first hit the current row, so Enter in the list takes it without moving the
    // selection first.
    if (!visits.isEmpty())
        m_searchList->selectRow(0);
}

// Copies the number from the MRNO column before hideSearch() removes the rows.
void frmLabExtra::takeSearchRow()
{
    const int row = m_searchList->currentRow();
    if (row >= 0 && m_searchList->item(row, 1)) {
        const QString mr = m_searchList->item(row, 1)->text();
        // setText() with an unchanged number emits no signal, so choosing the visit already shown
        // is reloaded directly. A different number loads through mrChanged().
        if (mr == m_mr->text())
            loadVisit(mr.trimmed());
        else
            m_mr->setText(mr);
        applyRights();
        m_picture->clear();
    }
    hideSearch();
}

void frmLabExtra::hideSearch()
{
    m_searchList->setRowCount(0);
    m_searchPanel->hide();
}

// Rebuilds the grid from the database. Each row keeps its own patient and MR number, and
// showImage(), deleteImage() and printImage() take the image's key from those cells, not from
// m_visit.
void frmLabExtra::refreshImages()
{
    m_images->setRowCount(0);
    if (!m_visit)
        return;
    QList<TestImage> images;
    qint64 next = 0;
    runCommand([&] {
        LabExtra lab = logic();
        images = lab.images(m_visit->patientId, m_visit->mrNumber, m_showAll->isChecked());
        next = lab.nextImageNumber(m_visit->patientId, m_visit->mrNumber);
    });
    m_images->setRowCount(int(images.size()));
    for (int row = 0; row < images.size(); ++row) {
        const TestImage &image = images[row];
        const QStringList cells {QString::number(image.number), QString::number(image.patientId),
            image.mrNumber, image.description};
        for (int c = 0; c < cells.size(); ++c)
            m_images->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    // Shown for information; addImage() goes by the number returned when the image is stored.
    m_number->setText(QString::number(next));
}

void frmLabExtra::showImage(int row)
{
    // Cleared first, so a row without an image, a failed read or an unreadable picture leaves the
    // area blank instead of showing the previous image.
    m_picture->clear();
    if (row < 0 || !m_images->item(row, 0))
        return;
    QImage picture;
    runCommand([&] {
        picture = uprightPicture(logic().imageBytes(m_images->item(row, 1)->text().toLongLong(),
            m_images->item(row, 2)->text(), m_images->item(row, 0)->text().toLongLong()));
    });
    // A picture of 600 by 400 in an area of 300 by 300 is shown at 300 by 200; a smaller one is
    // enlarged to fit.
    if (picture.isNull())
        return;
    // Fitted to the area without stretching it.
    m_picture->setPixmap(QPixmap::fromImage(
        picture.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void frmLabExtra::addImage()
{
    if (m_readOnly || !m_visit)
        return;
    // The default description is put in the box before the file is chosen, so it remains there
    // even if the user cancels.
    if (m_details->text().trimmed().isEmpty())
        m_details->setText(DefaultImageDescription);
    const QString path = m_chooseFile ? m_chooseFile() : QString();
    if (path.isEmpty())
        return; // cancelled
    const PreparedPicture picture = LabExtra::preparePicture(path);
    if (!picture.refusal.isEmpty()) {
        Messages::instance().critical(u"Test Image"_s, picture.refusal);
        return;
    }
    qint64 number = 0;
    if (!runCommand([&] {
            number = logic().addImage(
                m_visit->patientId, m_visit->mrNumber, m_details->text(), picture.bytes);
        }))
        return;
    refreshImages();
    // The number is matched together with the MR number, as both are part of an image's key and
    // the grid may list more than this visit. selectRow() does not emit cellClicked, hence the
    // direct call to showImage().
    for (int row = 0; row < m_images->rowCount(); ++row) {
        if (m_images->item(row, 0)->text().toLongLong() == number &&
            m_images->item(row, 2)->text() == m_visit->mrNumber) {
            m_images->selectRow(row);
            showImage(row);
        }
    }
}

// Works on the grid's current row and asks before deleting. The grid is read again whether or not
// the deletion succeeded, so it shows what is stored.
void frmLabExtra::deleteImage()
{
    const int row = m_images->currentRow();
    if (m_readOnly || row < 0 || !m_images->item(row, 0) ||
        m_images->item(row, 0)->text().isEmpty())
        return;
    if (!Messages::instance().confirm(u"Delete"_s, DeleteImageText))
        return;
    runCommand([&] {
        logic().deleteImage(m_images->item(row, 1)->text().toLongLong(),
            m_images->item(row, 2)->text(), m_images->item(row, 0)->text().toLongLong());
    });
    m_picture->clear();
    refreshImages();
}

void frmLabExtra::printImage()
{
    const int row = m_images->currentRow();
    if (m_readOnly || row < 0 || !m_images->item(row, 0))
        return;
    runCommand([&] {
        const auto layout = logic().imageReport(m_images->item(row, 1)->text().toLongLong(),
            m_images->item(row, 2)->text(), m_images->item(row, 0)->text().toLongLong());
        // An empty result means there is nothing to print, and the method ends without a message
        // of its own.
        if (layout)
            report::ShowReportOnWidePrinter(*layout, this);
    });
}

} // namespace vireo
