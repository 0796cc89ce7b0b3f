/*
 * Registers a patient's visit at the reception desk and keeps that visit's bill on tabs below the
 * fields. m_loaded sets the mode: while it is empty the screen holds a new visit whose MR number
 * and token are previews, and once it is set Save updates that stored visit. The bill's lines are
 * kept through Billing under m_billMr, save commits them together with the visit, and refreshBill
 * reads them back into the grids after a change. ClearAll starts a new visit and loadVisitAt
 * brings in a stored one; both set the lock, the tags and the browse position before applyRights
 * enables the commands. Database work runs in lambdas handed to runCommand, so steps that depend
 * on its success test a flag or m_loaded afterwards.
 */
#include "frmPatient.h"

#include "frmPSearch.h"

#include "Billing.h"
#include "ChargeTabs.h"
#include "DataHelpers.h"
#include "DiscountColumn.h"
#include "LabTestTab.h"
#include "MasterData.h"
#include "RegistrationPrints.h"
#include "Settings.h"
#include "report/ReportLauncher.h"

#include "Clock.h"
#include "CommandRunner.h"
#include "KeyFilters.h"
#include "ListFillers.h"
#include "Messages.h"
#include "Rights.h"
#include "StatusLine.h"
#include "Workstation.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vireo {

using namespace Qt::StringLiterals;

namespace {

// The section number that the rights checks of this screen pass along with a flag.
constexpr int kReception = 2;

QLineEdit *lineEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    installFocusHighlight(edit);
    return edit;
}

QComboBox *fixedList(QWidget *parent, const QString &name, const QStringList &items)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(false); // typing is ignored
    list->addItems(items);
    return list;
}

// Hands on the text untrimmed, so spaces around an entry reach the record as typed, although save
// refuses a name made of spaces alone.
QString enteredText(const QLineEdit *edit)
{
    return edit->text();
}

// A date typed day, month and year as a person writes it: the focus starts on the day, and a
// "/" after a section that the digits already filled does not skip the next one.
class TypedDateEdit : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

    // Run when the user leaves the field (Enter, Tab, a click elsewhere).
    void setOnLeave(std::function<void()> onLeave) { m_onLeave = std::move(onLeave); }

protected:
    // The day is selected after the base handler has run, because that handler makes its own
    // choice of section. A fresh visit to the field counts as nothing typed yet.
    void focusInEvent(QFocusEvent *event) override
    {
        QDateEdit::focusInEvent(event);
        setSelectedSection(QDateTimeEdit::DaySection);
        m_typedInSection = false;
    }

    // The base handler goes first so that the text typed is settled into date() before the leave
    // handler reads it.
    void focusOutEvent(QFocusEvent *event) override
    {
        QDateEdit::focusOutEvent(event);
        if (m_onLeave)
            m_onLeave();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter moves on like Tab and is not passed to the base class. The leave handler may run
        // twice for one press, once through focusOutEvent and once here, so it must bear
        // repeating: checkVisitDate does, since its first run has already put a future date back
        // to today.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            focusNextField(this);
            if (m_onLeave)
                m_onLeave();
            event->accept();
            return;
        }
        const QString text = event->text();
        // With "05/03", the "05" fills the day and the edit moves on to the month by itself, so
        // the "/" that follows finds no digit typed there and is swallowed. After a lone "1" that
        // leaves the day current, the flag is set and the "/" goes to the base class, which moves
        // to the month.
        if (text == u"/"_s && !m_typedInSection) {
            event->accept();
            return;
        }
        // The section is compared before and after the key because the base class decides whether
        // a digit completes it. A move means that the new section has had no digit yet; a digit
        // without a move marks the current one as begun.
        const Section before = currentSection();
        QDateEdit::keyPressEvent(event);
        if (currentSection() != before)
            m_typedInSection = false;
        else if (!text.isEmpty() && text.at(0).isDigit())
            m_typedInSection = true;
    }

private:
    // True once a digit has gone into the current section without completing it.
    bool m_typedInSection = false;
    std::function<void()> m_onLeave;
};

} // namespace

// build must come first: ClearAll writes to the fields, lists and tabs that build creates, and
// leaves the screen ready for a new visit.
frmPatient::frmPatient(QWidget *parent)
    : QWidget(parent)
{
    build();
    ClearAll();
}

frmPatient::~frmPatient()
{
    // The fields and grids go after the screen: what they signal while going (the date losing
    // the focus, an open grid editor committing) is no longer the screen's to handle.
    static_cast<TypedDateEdit *>(m_date)->setOnLeave({});
    // The search goes through all levels of children, so the grids and fields inside the tabs and
    // group boxes are cut off from this screen as well.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

// A new object for each call, on the shared connection and under this computer's name. What has to
// last from one command to the next is held in the members of this screen.
Registration frmPatient::registration() const
{
    return Registration(SharedConnection(), workstation::computerName());
}

Billing frmPatient::billing() const
{
    return Billing(SharedConnection(), workstation::computerName());
}

// Creates the fields, lays them out, adds the bill tabs, and connects the signals of the fields
// last, so that giving the lists their first items does not yet run handlers such as
// fillConsultants.
void frmPatient::build()
{
    setObjectName(u"frmPatient"_s);
    setWindowTitle(u"Registration Form"_s);
    m_patientId = lineEdit(this, u"txtPatientID"_s);
    installKeyFilter(m_patientId, KeyFilterKind::DigitsOnly);
    m_mrNumber = lineEdit(this, u"txtMRNo"_s);
    m_mrNumber->setReadOnly(true);
    // The local pointer keeps the derived type, which setOnLeave needs. The destructor casts
    // m_date back to TypedDateEdit, so no other kind of date edit may be put there.
    auto *date = new TypedDateEdit(this);
    date->setOnLeave([this] { checkVisitDate(); });
    m_date = date;
    m_date->setObjectName(u"dtpDate"_s);
    m_date->setDisplayFormat(u"dd/MM/yyyy"_s);
    m_date->setCalendarPopup(true);
    m_time = lineEdit(this, u"txtTime"_s);
    m_time->setReadOnly(true);
    m_token = lineEdit(this, u"txtToken"_s);
    m_token->setReadOnly(true);
    m_tokenSpin = new QToolButton(this);
    m_tokenSpin->setObjectName(u"cmdTokenSpin"_s);
    m_tokenSpin->setArrowType(Qt::UpArrow);
    m_name = lineEdit(this, u"txtName"_s);
    m_gender = fixedList(this, u"cboGender"_s, {u"Male"_s, u"Female"_s});
    m_age = lineEdit(this, u"txtAge"_s);
    m_weight = lineEdit(this, u"txtWeight"_s);
    m_contact = lineEdit(this, u"txtContact"_s);
    // The first entry is a single space and stands for no group given. ClearAll selects it through
    // index 0, and readPatient then hands on that space, not an empty text.
    m_bloodGroup = fixedList(this, u"cboBloodGroup"_s,
        {u" "_s, u"A+ive"_s, u"A-ive"_s, u"B+ive"_s, u"B-ive"_s, u"AB+ive"_s, u"AB-ive"_s,
            u"O+ive"_s, u"O-ive"_s});
    m_remarks = lineEdit(this, u"txtRemarks"_s);
    m_address = lineEdit(this, u"txtAddress"_s);
    m_cnic = lineEdit(this, u"txtCNIC"_s);
    m_attName = lineEdit(this, u"txtAttName"_s);
    m_attAge = lineEdit(this, u"txtAttAge"_s);
    m_attContact = lineEdit(this, u"txtAttContact"_s);
    m_attRelation = lineEdit(this, u"txtAttRelation"_s);
    m_attGender = fixedList(this, u"cboAttGender"_s, {u"Male"_s, u"Female"_s});
    // Both lists start empty: ClearAll fills the departments from the database, and
    // fillConsultants fills the consultants of the department selected.
    m_department = fixedList(this, u"cboDepartment"_s, {});
    m_consultant = fixedList(this, u"cboConsultant"_s, {});
    m_refBy = lineEdit(this, u"txtRefBy"_s);
    m_bp = lineEdit(this, u"txtBP"_s);

    m_save = commandButton(this, u"cmdSave"_s, u"Save"_s);
    m_print = commandButton(this, u"cmdPrint"_s, u"Print"_s);
    auto *clear = commandButton(this, u"cmdClear"_s, u"Clear"_s);
    m_delete = commandButton(this, u"cmdDelete"_s, u"Delete"_s);
    auto *close = commandButton(this, u"cmdClose"_s, u"close"_s);
    auto *search = commandButton(this, u"cmdSearch"_s, u"Search"_s);
    auto *refresh = commandButton(this, u"cmdRefresh"_s, u"Refresh"_s);
    auto *newVisit = commandButton(this, u"cmdNewVisit"_s, u"New Visit"_s);
    m_previous = new QToolButton(this);
    m_previous->setObjectName(u"cmdPrevious"_s);
    m_previous->setArrowType(Qt::LeftArrow);
    m_next = new QToolButton(this);
    m_next->setObjectName(u"cmdNext"_s);
    m_next->setArrowType(Qt::RightArrow);

    // Layout: header, patient, visit and attendant, commands.
    auto *heading = new QLabel(u"RECEIPTION SECTION"_s, this);
    heading->setStyleSheet(u"font-size: 14pt; font-weight: bold;"_s);
    auto *header = new QGridLayout;
    header->addWidget(new QLabel(u"Patient ID:"_s, this), 0, 0);
    header->addWidget(m_patientId, 0, 1);
    header->addWidget(new QLabel(u"MR Number:"_s, this), 0, 2);
    header->addWidget(m_mrNumber, 0, 3);
    header->addWidget(new QLabel(u"Date:"_s, this), 0, 4);
    header->addWidget(m_date, 0, 5);
    header->addWidget(new QLabel(u"Time:"_s, this), 0, 6);
    header->addWidget(m_time, 0, 7);
    header->addWidget(new QLabel(u"Doctor #"_s, this), 0, 8);
    header->addWidget(m_token, 0, 9);
    header->addWidget(m_tokenSpin, 0, 10);

    auto *patient = new QGroupBox(u"Patient"_s, this);
    auto *p = new QGridLayout(patient);
    const std::pair<QString, QWidget *> patientFields[] = {{u"Name:"_s, m_name},
        {u"Gender:"_s, m_gender}, {u"Age:"_s, m_age}, {u"Weight:"_s, m_weight},
        {u"Contact #:"_s, m_contact}, {u"Blood Group:"_s, m_bloodGroup}, {u"Address:"_s, m_address},
        {u"Remarks:"_s, m_remarks}, {u"CNIC #"_s, m_cnic}};
    int row = 0;
    // Three pairs of label and field go on a row. The fifth pair, "Contact #:", has index 4, so it
    // lands on row 4 / 3 = 1 with its label in column (4 % 3) * 2 = 2 and its field in column 3.
    for (const auto &[label, widget] : patientFields) {
        p->addWidget(new QLabel(label, patient), row / 3, (row % 3) * 2);
        p->addWidget(widget, row / 3, (row % 3) * 2 + 1);
        ++row;
    }
    auto *visit = new QGroupBox(u"Visit"_s, this);
    auto *v = new QGridLayout(visit);
    v->addWidget(new QLabel(u"Department:"_s, visit), 0, 0);
    v->addWidget(m_department, 0, 1);
    v->addWidget(new QLabel(u"Consultant:"_s, visit), 0, 2);
    v->addWidget(m_consultant, 0, 3);
    v->addWidget(new QLabel(u"Refered by:"_s, visit), 1, 0);
    v->addWidget(m_refBy, 1, 1);
    v->addWidget(new QLabel(u"B. P."_s, visit), 1, 2);
    v->addWidget(m_bp, 1, 3);
    auto *attendant = new QGroupBox(u"Attendant Info"_s, this);
    auto *a = new QGridLayout(attendant);
    const std::pair<QString, QWidget *> attendantFields[] = {{u"Att: Name:"_s, m_attName},
        {u"Age:"_s, m_attAge}, {u"Contact #:"_s, m_attContact}, {u"Relation:"_s, m_attRelation},
        {u"Gender:"_s, m_attGender}};
    row = 0;
    for (const auto &[label, widget] : attendantFields) {
        a->addWidget(new QLabel(label, attendant), row / 3, (row % 3) * 2);
        a->addWidget(widget, row / 3, (row % 3) * 2 + 1);
        ++row;
    }
    auto *commands = new QHBoxLayout;
    commands->addWidget(m_previous);
    commands->addWidget(m_next);
    for (QPushButton *b : {m_save, m_print, clear, m_delete, search, refresh, newVisit, close})
        commands->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(header);
    layout->addWidget(patient);
    layout->addWidget(visit);
    layout->addWidget(attendant);
    layout->addLayout(commands);
    layout->addWidget(buildBillTabs(), 1);

    // The keyboard alone registers a visit: Enter moves through the fields in this order and
    // presses the command that has the focus.
    const QList<QWidget *> order {m_patientId, m_date, m_name, m_gender, m_age, m_weight, m_contact,
        m_bloodGroup, m_address, m_remarks, m_cnic, m_department, m_consultant, m_refBy, m_bp,
        m_attName, m_attAge, m_attContact, m_attRelation, m_attGender, m_save};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    for (QWidget *field : order) {
        // These three deal with Enter themselves: the patient number loads a patient and Save is
        // clicked, both in eventFilter, while the date has its own key handler.
        if (field != m_patientId && field != m_save && field != m_date)
            installEnterMovesNext(field);
    }
    // eventFilter acts on the objects it is installed on, so a button left out of this list does
    // not get its click on Enter.
    for (QWidget *b :
        std::initializer_list<QWidget *> {m_save, m_print, clear, m_delete, m_patientId})
        b->installEventFilter(this);

    // setText does not send textEdited, so the handler does not call itself. It does move the
    // cursor to the end, which is why the position is kept and put back: a letter can then be
    // corrected in the middle of a name.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int at = m_name->cursorPosition();
        m_name->setText(text.toUpper());
        m_name->setCursorPosition(at);
    });
    connect(m_cnic, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString formatted = formatCnic(text);
        // The text is replaced, and the cursor sent to the end, just when the formatting changed
        // something; otherwise the cursor stays where the user is typing.
        if (formatted != text) {
            m_cnic->setText(formatted);
            m_cnic->setCursorPosition(int(formatted.size()));
        }
    });
    // A new department brings other consultants, and a new consultant in turn brings another token
    // and another fee line on the bill.
    connect(m_department, &QComboBox::currentIndexChanged, this, &frmPatient::fillConsultants);
    connect(m_consultant, &QComboBox::currentIndexChanged, this, [this] {
        recomputeToken();
        chargeConsultantFee();
    });
    connect(m_tokenSpin, &QToolButton::clicked, this, &frmPatient::recomputeToken);
    // This fires for changes made by code as well as by typing, so ClearAll and checkVisitDate
    // reach previewNumbers through it whenever their setDate changes the day.
    connect(m_date, &QDateEdit::dateChanged, this, &frmPatient::previewNumbers);
    connect(m_save, &QPushButton::clicked, this, &frmPatient::save);
    connect(clear, &QPushButton::clicked, this, [this] {
        ClearAll();
        m_name->setFocus();
    });
    connect(m_delete, &QPushButton::clicked, this, &frmPatient::deleteVisit);
    connect(close, &QPushButton::clicked, this, &frmPatient::closeRequested);
    connect(m_previous, &QToolButton::clicked, this, [this] { browse(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { browse(+1); });
    connect(m_print, &QPushButton::clicked, this, &frmPatient::printPrescription);
    connect(refresh, &QPushButton::clicked, this, [this] {
        // A saved visit has its stored bill read again. The bill of a new visit is just listed
        // anew from the lines already held under m_billMr.
        if (m_loaded)
            runCommand([this] { billing().reloadBill(m_billMr); });
        refreshBill();
        // The bill's reload empties this workstation's special diagnostics lines too.
        loadChargeTabs();
    });
    connect(search, &QPushButton::clicked, this, [this] { openSearch(SearchMode::Edit); });
    connect(newVisit, &QPushButton::clicked, this, [this] { openSearch(SearchMode::NewVisit); });
}

// Enter on the patient number loads that patient, and Enter on a watched button clicks it.
// Returning true ends the key there, so it is not handled a second time; click() does nothing on a
// disabled button, so the rights set by applyRights hold for the keyboard too.
bool frmPatient::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_patientId) {
                loadPatientByNumber();
                return true;
            }
            if (auto *button = qobject_cast<QPushButton *>(watched)) {
                button->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Empties the screen and opens a bill for a new visit. The order matters: the session and tags are
// read and the MR number previewed before the bill is opened under that number, and the fee can be
// charged only once the bill exists.
void frmPatient::ClearAll()
{
    runCommand([this] {
        Registration reg = registration();
        for (QLineEdit *edit : {m_patientId, m_mrNumber, m_time, m_token, m_name, m_age, m_weight,
                 m_contact, m_remarks, m_address, m_cnic, m_attName, m_attAge, m_attContact,
                 m_attRelation, m_refBy, m_bp})
            edit->clear();
        for (QComboBox *list : {m_gender, m_bloodGroup, m_attGender})
            list->setCurrentIndex(0);
        reg.repairMonthSerials();
        // With m_loaded empty the following steps treat the screen as a new visit; previewNumbers,
        // for one, returns at once while a visit is loaded.
        m_loaded.reset();
        m_loadedPatient.reset();
        // The lock belongs to the visit that was shown. Left set, it would stop
        // chargeConsultantFee below and keep Save disabled for the new visit.
        m_locked = false;
        m_date->setDate(Clock::today());
        m_time->setText(Clock::now().toString(u"HH:mm:ss"_s));
        m_tokenSpin->setEnabled(true);
        reg.clearScratchLines();
        m_lastSerial = reg.lastVisitSerial();
        // The new visit stands one past the last stored one. With a last serial of 120 m_browse is
        // 121, so Previous opens 120, while Next would ask for 122 and is refused by browse.
        m_browse = m_lastSerial + 1;
        m_patientId->setText(QString::number(reg.nextPatientId()));
        FillList(SharedConnection(), u"SELECT DepID, DepName FROM Departments ORDER BY DepID"_s, {},
            m_department, true, false);
        // The session that is active now, or 0 when none is found. It marks the lines charged from
        // here on, and refreshBill compares it with a line's session before letting a discount be
        // typed.
        m_session =
            LookupValue(SharedConnection(), u"AccSessions"_s, u"SNID"_s, u"SecID = 1 AND Act = 1"_s)
                .valueOr(0)
                .toLongLong();
        // The tags are read by position: the bill's, the laboratory's and the special
        // diagnostics'. loadVisitAt reads the tags of a stored visit in the same order.
        const QStringList tags = Billing::drawTags(SharedConnection());
        m_tag = tags[0];
        m_labTag = tags[1];
        m_splTag = tags[2];
        fillConsultants();
        // Called outright because dateChanged stays silent when the field already showed today.
        // The bill opened next takes its key from the MR number this puts on the screen.
        previewNumbers();
        m_billMr = m_mrNumber->text();
        billing().openNewBill(m_billMr, m_session);
        // Needs m_billMr, since chargeConsultantFee returns without charging while that is empty.
        chargeConsultantFee();
        applyRights();
    });
    // These calls stand outside the command, so the tabs let go of the previous visit even when a
    // step above failed.
    m_labTab->clearVisit();
    m_specialTab->clearVisit();
    m_chargesTab->clearVisit();
}

// Lists the active consultants of the selected department, or none when no department is selected.
// The token depends on the consultant, so it is worked out again afterwards.
void frmPatient::fillConsultants()
{
    const QVariant department = m_department->currentData(ItemKeyRole);
    runCommand([this, department] {
        if (!department.isValid()) {
            m_consultant->clear();
            return;
        }
        FillListWide(SharedConnection(),
            u"SELECT DID, DName, CAST(Fee AS INTEGER) FROM Consultants WHERE Act = 1 AND DepID = ? "
            "ORDER BY DName"_s,
            {department}, m_consultant, true, false);
    });
    recomputeToken();
}

void frmPatient::checkVisitDate()
{
    // The date of a saved visit is not checked, because save keeps the stored date whatever the
    // field shows.
    if (m_loaded || m_date->date() <= Clock::today())
        return;
    Messages::instance().critical(u"Date"_s, FutureVisitText);
    // Going back to today also runs previewNumbers through dateChanged, so the MR number fits the
    // date again before the focus returns to the field.
    m_date->setDate(Clock::today());
    m_date->setFocus();
}

// Shows the MR number that a visit on the chosen date would get. It is a preview; saveNewVisit
// returns the number actually stored, and save then shows that one.
void frmPatient::previewNumbers()
{
    // A date being typed may pass through days to come; no visit is numbered in them.
    if (m_loaded || m_date->date() > Clock::today())
        return;
    runCommand([this] {
        m_mrNumber->setText(registration().previewMrNumber(m_date->date()));
        // The open bill is kept under the previewed number. When another date gives another
        // number, the lines and m_billMr have to move together, or refreshBill would look for the
        // bill under a number that has no lines. m_billMr is still empty when the first preview is
        // made, and then there is no bill to move.
        if (!m_billMr.isEmpty() && m_billMr != m_mrNumber->text()) {
            billing().renumber(m_billMr, m_mrNumber->text());
            m_billMr = m_mrNumber->text();
        }
    });
    recomputeToken();
}

// Shows the stored token for a saved visit whose consultant is unchanged or not selected, nothing
// for a new visit without a consultant, and otherwise a preview for the consultant chosen.
void frmPatient::recomputeToken()
{
    const QVariant consultant = m_consultant->currentData(ItemKeyRole);
    if (m_loaded &&
        (!consultant.isValid() || consultant.toLongLong() == m_loaded->details.consultantId)) {
        // A saved visit with its own consultant keeps its token.
        m_token->setText(m_loaded->token > 0 ? QString::number(m_loaded->token) : QString());
        return;
    }
    if (!consultant.isValid()) {
        m_token->clear();
        return;
    }
    runCommand([this, consultant] {
        // A saved visit keeps its date, so the token for its new consultant is looked up for the
        // stored day and not for the day in the field.
        const QDate day = m_loaded ? m_loaded->details.date : m_date->date();
        const int token = registration().previewToken(consultant.toLongLong(), day);
        if (token > 0)
            m_token->setText(QString::number(token));
    });
}

// Starts a new visit for a known patient. The number is copied first because ClearAll replaces it
// with the next free one; an empty field leaves the screen untouched.
void frmPatient::loadPatientByNumber()
{
    const QString typed = m_patientId->text().trimmed();
    if (typed.isEmpty())
        return;
    ClearAll();
    m_patientId->setText(typed);
    runCommand([this, typed] {
        const auto patient = registration().loadPatient(typed.toLongLong());
        if (!patient)
            return;
        // Set only when the patient was found, so save can tell saveNewVisit whether the visit
        // belongs to a known patient. Age and weight are not filled in, as they are kept with the
        // visit and not with the patient.
        m_loadedPatient = typed.toLongLong();
        m_name->setText(patient->name);
        m_gender->setCurrentText(patient->gender);
        m_bloodGroup->setCurrentText(patient->bloodGroup);
        m_contact->setText(patient->contact);
        m_address->setText(patient->address);
        m_remarks->setText(patient->remarks);
        m_cnic->setText(patient->cnic);
    });
}

PatientDetails frmPatient::readPatient() const
{
    // The values are matched by position, so their order has to follow the fields of
    // PatientDetails. Several neighbours are texts, and a swap would compile without complaint.
    return {enteredText(m_name), m_gender->currentText(), enteredText(m_address),
        enteredText(m_contact), m_bloodGroup->currentText(), enteredText(m_remarks),
        enteredText(m_cnic)};
}

// A list with nothing selected gives the number 0 here. save has checked both lists before it
// calls this, so a record gets the keys of real entries.
VisitDetails frmPatient::readVisit() const
{
    VisitDetails visit;
    visit.date = m_date->date();
    visit.departmentId = m_department->currentData(ItemKeyRole).toLongLong();
    visit.consultantId = m_consultant->currentData(ItemKeyRole).toLongLong();
    visit.age = m_age->text();
    visit.weight = m_weight->text();
    visit.referredBy = m_refBy->text();
    visit.bloodPressure = m_bp->text();
    visit.attendantName = m_attName->text();
    visit.attendantAge = m_attAge->text();
    visit.attendantContact = m_attContact->text();
    visit.attendantRelation = m_attRelation->text();
    visit.attendantGender = m_attGender->currentText();
    return visit;
}

// Checks the right and the three required entries, then either updates the loaded visit or, after
// a question, registers a new one. Each refused entry gets the focus so that the user can go on
// typing there.
void frmPatient::save()
{
    if (!checkRight({kReception, Flag::RSav}))
        return;
    Messages &messages = Messages::instance();
    if (m_name->text().trimmed().isEmpty()) {
        messages.show(Messages::Icon::Warning, u"Name"_s, u"Enter Patient Name Please."_s);
        m_name->setFocus();
        return;
    }
    if (!m_department->currentData(ItemKeyRole).isValid()) {
        messages.show(Messages::Icon::Warning, u"Department"_s, u"Select a department please."_s);
        m_department->setFocus();
        return;
    }
    if (!m_consultant->currentData(ItemKeyRole).isValid()) {
        messages.show(Messages::Icon::Warning, u"Consulantt"_s, u"Select a consultant please."_s);
        m_consultant->setFocus();
        return;
    }
    if (m_loaded) {
        // Save is normally disabled for a locked visit; this also stops a call that comes another
        // way.
        if (m_locked)
            return;
        runCommand([this] {
            // The changes go into a copy, so m_loaded still holds the visit as last read if the
            // update fails.
            Visit visit = *m_loaded;
            const qint64 previousConsultant = visit.details.consultantId;
            visit.patient = readPatient();
            visit.details = readVisit();
            // readVisit took the date from the field; the stored date is put back because a saved
            // visit does not move to another day.
            visit.details.date = m_loaded->details.date;
            try {
                // The bill is committed from the callback, so an error in it passes back through
                // updateVisit instead of turning up after the visit has been reported as saved.
                registration().updateVisit(visit, m_session,
                    [&] { commitBill(visit.serial, visit.details.date, visit.mrNumber); });
            } catch (const ChangedElsewhere &changed) {
                // Nothing was written; the user may load what the other desk saved.
                if (Messages::instance().confirm(changed.title(), changed.text()))
                    LoadRecord(visit.serial, 0);
                return;
            }
            StatusLine::post(StatusLine::savedAt(tr("Bill of visit %1").arg(visit.mrNumber)));
            // Reading the visit back brings the token as stored and makes the saved state the
            // basis of the next update.
            m_loaded = registration().loadVisit(visit.serial, 0);
            if (m_loaded) {
                m_token->setText(
                    m_loaded->token > 0 ? QString::number(m_loaded->token) : QString());
                // Without the second condition, a visit that never had a token would bring up this
                // message at each save. It is meant for a change to a consultant for whom no token
                // was given.
                if (m_loaded->token == 0 && visit.details.consultantId != previousConsultant)
                    Messages::instance().information(u"Doctor #"_s, NoTokenText);
            }
            refreshBill();
        });
        return;
    }
    if (!messages.confirm(u"Save OPD"_s, u"Do you want to save this record?"_s))
        return;
    runCommand([this] {
        Registration reg = registration();
        const VisitDetails visit = readVisit();
        // m_loadedPatient is empty for a patient not yet known. In the callback the lines move
        // from the previewed number to the stored one before the commit, because commitBill looks
        // for them under the stored number.
        const SavedVisit saved = reg.saveNewVisit(
            m_loadedPatient, readPatient(), visit, currentUser().id, [&](const SavedVisit &stored) {
                billing().renumber(m_billMr, stored.mrNumber);
                commitBill(stored.serial, visit.date, stored.mrNumber);
            });
        StatusLine::post(StatusLine::savedAt(tr("Visit %1").arg(saved.mrNumber)));
        // Changed only after saveNewVisit has returned, so a failed save leaves m_billMr in step
        // with the preview still on the screen.
        m_billMr = saved.mrNumber;
        // The numbers shown before were previews; these are the ones stored.
        m_patientId->setText(QString::number(saved.patientId));
        m_mrNumber->setText(saved.mrNumber);
        m_token->setText(saved.token > 0 ? QString::number(saved.token) : QString());
        m_tokenSpin->setEnabled(false);
        m_lastSerial = reg.lastVisitSerial();
        m_browse = saved.serial;
        // From here on the screen holds a saved visit, and the next Save takes the update branch.
        // The rights and the bill are refreshed after this because Delete and the discount column
        // depend on m_loaded.
        m_loaded = reg.loadVisit(saved.serial, 0);
        if (m_loaded)
            m_time->setText(m_loaded->time); // the time stored, not the time of clearing
        m_loadedPatient = saved.patientId;
        if (saved.token == 0)
            Messages::instance().information(u"Doctor #"_s, NoTokenText);
        applyRights();
        refreshBill();
    });
    // This point is reached only when no visit was loaded before, so a value here means that the
    // new visit was stored. After a failed save the tabs are left as they were.
    if (m_loaded) {
        m_labTab->visitSaved(labVisit());
        loadChargeTabs();
    }
}

// Puts a stored visit into the fields. Signals are held back where a selection would otherwise run
// the handlers meant for a user's own choice.
void frmPatient::showVisit(const Visit &visit)
{
    m_loaded = visit;
    m_loadedPatient = visit.patientId;
    // Setting the stored date must not start a new numbering through previewNumbers.
    const QSignalBlocker quietDate(m_date);
    m_patientId->setText(QString::number(visit.patientId));
    m_mrNumber->setText(visit.mrNumber);
    m_date->setDate(visit.details.date);
    m_time->setText(visit.time);
    m_token->setText(QString::number(visit.token));
    m_name->setText(visit.patient.name);
    m_gender->setCurrentText(visit.patient.gender);
    m_bloodGroup->setCurrentText(visit.patient.bloodGroup);
    m_contact->setText(visit.patient.contact);
    m_address->setText(visit.patient.address);
    m_remarks->setText(visit.patient.remarks);
    m_cnic->setText(visit.patient.cnic);
    m_age->setText(visit.details.age);
    m_weight->setText(visit.details.weight);
    m_refBy->setText(visit.details.referredBy);
    m_bp->setText(visit.details.bloodPressure);
    m_attName->setText(visit.details.attendantName);
    m_attAge->setText(visit.details.attendantAge);
    m_attContact->setText(visit.details.attendantContact);
    m_attRelation->setText(visit.details.attendantRelation);
    m_attGender->setCurrentText(visit.details.attendantGender);
    {
        // Without the blocker fillConsultants would run and list active consultants only; the list
        // needed here is filled just below and includes the visit's own.
        const QSignalBlocker quiet(m_department);
        m_department->setCurrentIndex(m_department->findData(visit.details.departmentId));
    }
    runCommand([this, &visit] {
        // The visit's consultant is shown even when no longer active.
        FillListWide(SharedConnection(),
            u"SELECT DID, DName, CAST(Fee AS INTEGER) FROM Consultants WHERE DID = ? OR (Act = 1 "
            u"AND "
            "DepID = ?) ORDER BY DName"_s,
            {visit.details.consultantId, visit.details.departmentId}, m_consultant, true, false);
    });
    // Selecting the consultant would otherwise run chargeConsultantFee, and m_billMr still names
    // the bill shown before: loadVisitAt sets it after this method has returned.
    const QSignalBlocker quietConsultant(m_consultant);
    m_consultant->setCurrentIndex(m_consultant->findData(visit.details.consultantId));
    m_tokenSpin->setEnabled(false);
}

// The two methods count directions differently. Here 0 means backwards and any other value
// forwards, while loadVisitAt takes -1 and +1 for these and keeps 0 for exactly this serial.
void frmPatient::LoadRecord(qint64 serial, int direction)
{
    loadVisitAt(serial, direction == 0 ? -1 : +1);
}

// Loads a visit and all that depends on it. Direction 0 accepts that serial alone and tells the
// user when it is gone; with -1 or +1 an empty result ends quietly and the screen keeps what it
// showed.
void frmPatient::loadVisitAt(qint64 serial, int direction)
{
    bool loaded = false;
    runCommand([this, serial, direction, &loaded] {
        Registration reg = registration();
        const auto visit = reg.loadVisit(serial, direction);
        if (!visit) {
            if (direction == 0)
                Messages::instance().show(
                    Messages::Icon::Warning, u"Search"_s, ChosenVisitGoneText);
            return;
        }
        // Set ahead of applyRights, refreshBill and labVisit, which all read the lock.
        m_locked = reg.isLocked(*visit, Clock::today());
        showVisit(*visit);
        m_browse = visit->serial;
        m_billMr = visit->mrNumber;
        // Brings the stored lines of this visit into the working bill, from which refreshBill then
        // fills the grids.
        billing().reloadBill(m_billMr);
        // The visit's own tags replace those drawn for a new one. They must be in place before
        // labVisit and loadChargeTabs pass them on, and a later save commits the bill under m_tag.
        const QStringList tags = Billing::visitTags(SharedConnection(), m_billMr);
        m_tag = tags[0];
        m_labTag = tags[1];
        m_splTag = tags[2];
        applyRights();
        refreshBill();
        m_labTab->loadVisit(labVisit());
        // The charge tabs hold no visit until this one's charges are read: a load that
        // fails half-way leaves them nothing to save onto.
        m_specialTab->clearVisit();
        m_chargesTab->clearVisit();
        loaded = true;
    });
    if (loaded)
        loadChargeTabs();
}

// Gives both charge tabs the same visit, tag, session and lock. Without a loaded visit it does
// nothing, so the Refresh button may call it at any time.
void frmPatient::loadChargeTabs()
{
    if (!m_loaded)
        return;
    const ChargesVisit visit {m_loaded->mrNumber, m_splTag, m_session, m_locked};
    m_specialTab->loadVisit(visit);
    m_chargesTab->loadVisit(visit);
}

// When the visit is already on the screen only its bill is read again, which leaves entries typed
// but not yet saved in place.
void frmPatient::LoadAccount(qint64 serial, qint64 labInvoice)
{
    Q_UNUSED(labInvoice); // the lab tab follows the visit loaded
    // The visit chosen, and no neighbour of it when it is gone.
    if (!m_loaded || m_loaded->serial != serial)
        loadVisitAt(serial, 0);
    else
        refreshBill();
}

// The dialog deletes itself when closed, so a caller may use the returned pointer only while it is
// open. A patient chosen for a new visit takes the same path as a number typed and confirmed with
// Enter; a visit chosen for editing goes to LoadAccount.
frmPSearch *frmPatient::openSearch(SearchMode mode)
{
    auto *search = new frmPSearch(mode, 0, this);
    search->setWindowFlag(Qt::Window);
    search->setAttribute(Qt::WA_DeleteOnClose);
    connect(search, &frmPSearch::newVisitChosen, this, [this](qint64 patientId) {
        m_patientId->setText(QString::number(patientId));
        loadPatientByNumber();
    });
    connect(
        search, &frmPSearch::editChosen, this, [this](qint64 serial) { LoadAccount(serial, 0); });
    search->show();
    return search;
}

// Describes the loaded visit for the laboratory tab, or returns an empty description when none is
// loaded. The name comes from the field on the screen, the other details from the visit as stored.
LabVisit frmPatient::labVisit() const
{
    LabVisit visit;
    if (!m_loaded)
        return visit;
    visit.mrNumber = m_loaded->mrNumber;
    visit.patientId = m_loaded->patientId;
    visit.patientName = m_name->text().trimmed();
    visit.consultant = m_loaded->details.consultantId;
    visit.labTag = m_labTag;
    visit.session = m_session;
    visit.editable = !m_locked && currentUser().rights.has(kReception, Flag::RSav);
    return visit;
}

void frmPatient::browse(int step)
{
    // m_browse changes only when a visit was really loaded, so a step that finds nothing leaves
    // the position alone. The upper end is the last serial known since the last clear or new save;
    // visits registered later at other desks come within reach after the next ClearAll.
    const qint64 target = m_browse + step;
    if (target < 1 || target > m_lastSerial)
        return;
    LoadRecord(target, step < 0 ? 0 : 1);
}

void frmPatient::deleteVisit()
{
    if (!checkRight({kReception, Flag::Rdlt}) || !m_loaded || m_locked)
        return;
    bool deleted = false;
    runCommand([this, &deleted] {
        Registration reg = registration();
        // The refusal is looked up before the question, so the user is not asked to confirm a
        // deletion that cannot be done.
        if (const auto refusal = reg.deleteRefusal(m_loaded->serial)) {
            Messages::instance().critical(
                *refusal == EmergencyVisitText ? u"Admitted Patient"_s : u"Delete"_s, *refusal);
            return;
        }
        if (!Messages::instance().confirm(u"Delete"_s, u"Do you want to delete this record?"_s))
            return;
        reg.deleteVisit(m_loaded->serial);
        deleted = true;
    });
    // The deleted visit's fields and bill are gone: the screen starts a new visit, so that
    // a later "Save" registers one with its charges.
    if (deleted) {
        ClearAll();
        m_name->setFocus();
    }
}

// Has to be called again after a change to m_loaded, m_locked, m_browse or m_lastSerial, as the
// state of the buttons is worked out from these and from the user's rights.
void frmPatient::applyRights()
{
    const SectionRights &rights = currentUser().rights;
    const bool maySave = rights.has(kReception, Flag::RSav) && !m_locked;
    m_save->setEnabled(maySave);
    // A saved visit whose fee belongs to an earlier session keeps its consultant and fee.
    bool mayChangeConsultant = maySave;
    // The database is asked only when the answer can matter: without the right to save, both lists
    // are disabled anyway, and a new visit has no earlier fee to protect.
    if (maySave && m_loaded)
        runCommand([&] {
            mayChangeConsultant = registration().mayChangeConsultant(m_loaded->serial, m_session);
        });
    m_department->setEnabled(mayChangeConsultant);
    m_consultant->setEnabled(mayChangeConsultant);
    m_delete->setEnabled(rights.has(kReception, Flag::Rdlt) && !m_locked && m_loaded.has_value());
    m_print->setEnabled(rights.has(kReception, Flag::RRPt));
    m_previous->setEnabled(m_browse > 1);
    m_next->setEnabled(m_browse < m_lastSerial);
    m_printReceipt->setEnabled(rights.has(kReception, Flag::RRPt));
    // The accounts tab belongs to users who may see account reports.
    m_billTabs->setTabVisible(m_billTabs->indexOf(m_accountsTab), rights.has(kReception, Flag::RB));
    m_printAccounts->setEnabled(rights.has(kReception, Flag::RB));
}

QWidget *frmPatient::buildBillTabs()
{
    m_billTabs = new QTabWidget(this);
    m_billTabs->setObjectName(u"tabBill"_s);

    auto *opd = new QWidget(m_billTabs);
    m_opdGrid = new QTableWidget(0, 4, opd);
    m_opdGrid->setObjectName(u"grdOPD"_s);
    m_opdGrid->setHorizontalHeaderLabels({u"Details"_s, u"Price"_s, u"Disc"_s, u"Net"_s});
    m_opdGrid->verticalHeader()->hide();
    m_opdGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_opdTotal = new QLabel(opd);
    m_opdTotal->setObjectName(u"lblOPDTotal"_s);
    auto *sizes = new QGroupBox(u"Receip Printing"_s, opd);
    m_normalSize = new QRadioButton(u"Normal Size"_s, sizes);
    m_normalSize->setObjectName(u"optNormal"_s);
    m_smallSize = new QRadioButton(u"Small Size"_s, sizes);
    m_smallSize->setObjectName(u"optSmall"_s);
    m_printReceipt = commandButton(sizes, u"cmdPrintReceipt"_s, u"Print Receipt"_s);
    auto *sizeRow = new QHBoxLayout(sizes);
    sizeRow->addWidget(m_normalSize);
    sizeRow->addWidget(m_smallSize);
    sizeRow->addWidget(m_printReceipt);
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(sizes);
    totalRow->addStretch();
    totalRow->addWidget(new QLabel(u"TOTAL:"_s, opd));
    totalRow->addWidget(m_opdTotal);
    auto *opdLayout = new QVBoxLayout(opd);
    opdLayout->addWidget(m_opdGrid, 1);
    opdLayout->addLayout(totalRow);
    m_billTabs->addTab(opd, u"OPD"_s);

    m_labTab = new LabTestTab(m_billTabs);
    m_labTab->setObjectName(u"tabLabTest"_s);
    m_billTabs->addTab(m_labTab, u"Lab Test"_s);
    connect(m_labTab, &LabTestTab::ledgerChanged, this, &frmPatient::refreshBill);
    connect(m_billTabs, &QTabWidget::currentChanged, this, [this] {
        if (m_billTabs->currentWidget() == m_labTab)
            m_labTab->focusEntry();
    });

    auto *accounts = new QWidget(m_billTabs);
    m_accountsTab = accounts;
    m_accountsGrid = new QTableWidget(accounts);
    m_accountsGrid->setObjectName(u"grdAccounts"_s);
    m_accountsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_netTotal = new QLabel(accounts);
    m_netTotal->setObjectName(u"lblNetTotal"_s);
    m_receivedTotal = new QLabel(accounts);
    m_receivedTotal->setObjectName(u"lblReceivedTotal"_s);
    m_printAccounts = commandButton(accounts, u"cmdPrintAccounts"_s, u"Print"_s);
    auto *accountsRow = new QHBoxLayout;
    accountsRow->addWidget(m_printAccounts);
    accountsRow->addStretch();
    accountsRow->addWidget(m_netTotal);
    accountsRow->addWidget(m_receivedTotal);
    auto *accountsLayout = new QVBoxLayout(accounts);
    accountsLayout->addWidget(m_accountsGrid, 1);
    accountsLayout->addLayout(accountsRow);
    m_billTabs->addTab(accounts, u" Patient Accounts"_s);

    m_specialTab = new SpecialDiagnosticsTab(m_billTabs);
    m_specialTab->setObjectName(u"tabSplDg"_s);
    m_billTabs->addTab(m_specialTab, u"&Special Diagnosting"_s);
    m_chargesTab = new GeneralChargesTab(m_billTabs);
    m_chargesTab->setObjectName(u"tabOPDExp"_s);
    m_billTabs->addTab(m_chargesTab, u" OPD General Exp."_s);
    connect(m_specialTab, &SpecialDiagnosticsTab::ledgerChanged, this, &frmPatient::refreshBill);
    connect(m_chargesTab, &GeneralChargesTab::ledgerChanged, this, &frmPatient::refreshBill);

    // The receipt size is kept in option 1: 1 selects the normal size, any other value the small
    // one, and a missing option counts as 1.
    runCommand([this] {
        const int size = OptionValue(SharedConnection(), 1, u"Valu1"_s).valueOr(1).toInt();
        (size == 1 ? m_normalSize : m_smallSize)->setChecked(true);
    });
    // clicked is sent for the user's choice and not for setChecked, so showing the stored size
    // does not write it back.
    connect(m_normalSize, &QRadioButton::clicked, this,
        [] { runCommand([] { WriteOption(SharedConnection(), 1, u"Valu1"_s, u"1"_s); }); });
    connect(m_smallSize, &QRadioButton::clicked, this,
        [] { runCommand([] { WriteOption(SharedConnection(), 1, u"Valu1"_s, u"2"_s); }); });
    connect(m_printReceipt, &QPushButton::clicked, this, &frmPatient::printReceipt);
    connect(m_printAccounts, &QPushButton::clicked, this, &frmPatient::printStatement);
    installDiscountColumn(m_opdGrid, 2);
    // The grid also sends this while the program fills it; discountEdited tells the two apart by
    // m_refreshingBill.
    connect(m_opdGrid, &QTableWidget::itemChanged, this, &frmPatient::discountEdited);
    return m_billTabs;
}

// Sets the fee line of the open bill to the fee of the selected consultant, or to the default
// amount when none is selected or found. A locked visit keeps its fee.
void frmPatient::chargeConsultantFee()
{
    if (m_locked || m_billMr.isEmpty())
        return;
    const QVariant consultant = m_consultant->currentData(ItemKeyRole);
    runCommand([this, consultant] {
        Decimal fee;
        if (consultant.isValid()) {
            if (const auto c = loadConsultant(SharedConnection(), consultant.toLongLong()))
                fee = Decimal::fromInt(c->fee);
        }
        billing().setConsultantFee(m_billMr, fee, m_session);
    });
    refreshBill();
}

// Fills the bill grid and the accounts grid from the working bill. The bill's total comes from
// Billing, while the net and received totals of the accounts are added up here from the rows
// listed.
void frmPatient::refreshBill()
{
    if (!m_opdGrid)
        return;
    // Placing items sends itemChanged, which discountEdited would take for typing. The flag is set
    // and reset outside the command, so an error in the command does not leave it on.
    m_refreshingBill = true;
    runCommand([this] {
        Billing bill = billing();
        const QList<BillLine> lines = bill.lines(m_billMr);
        // Discounts are typed only on a saved, unlocked visit, by users allowed to.
        const bool discounts =
            m_loaded && !m_locked && currentUser().rights.has(kReception, Flag::rA);
        m_opdGrid->setRowCount(int(lines.size()));
        for (int row = 0; row < lines.size(); ++row) {
            const BillLine &line = lines[row];
            const QStringList cells {line.details, shownAmount(line.price),
                shownAmount(line.discount), shownAmount(line.net)};
            for (int c = 0; c < 4; ++c) {
                auto *item = new QTableWidgetItem(cells[c]);
                if (c > 0)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // A discount can be typed only on lines of the present session; the other three
                // columns are read-only on all lines.
                const bool editable = c == 2 && discounts && line.session == m_session;
                item->setFlags(editable ? item->flags() | Qt::ItemIsEditable
                                        : item->flags() & ~Qt::ItemIsEditable);
                // Account and head identify the line for setDiscount, and the third value is the
                // discount as shown, to which a refused entry returns.
                item->setData(Qt::UserRole, line.account);
                item->setData(Qt::UserRole + 1, line.head);
                item->setData(Qt::UserRole + 2, shownAmount(line.discount));
                m_opdGrid->setItem(row, c, item);
            }
        }
        m_opdTotal->setText(shownAmount(bill.total(m_billMr)));

        const QList<LedgerRow> ledger = bill.ledger(m_billMr);
        // clear() removes the headings along with the cells, so they are set again at each
        // refresh.
        m_accountsGrid->clear();
        m_accountsGrid->setColumnCount(7);
        m_accountsGrid->setHorizontalHeaderLabels(
            {u"S.NO"_s, u"Dat"_s, u"Details"_s, u"Amount"_s, u"Disc"_s, u"Net"_s, u"Received"_s});
        m_accountsGrid->setRowCount(int(ledger.size()));
        Decimal net;
        Decimal received;
        for (int row = 0; row < ledger.size(); ++row) {
            const LedgerRow &r = ledger[row];
            const QStringList cells {QString::number(row + 1), r.date.toString(u"dd/MM/yyyy"_s),
                r.details, shownAmount(r.amount), shownAmount(r.discount), shownAmount(r.net),
                shownAmount(r.received)};
            for (int c = 0; c < 7; ++c)
                m_accountsGrid->setItem(row, c, new QTableWidgetItem(cells[c]));
            net += r.net;
            received += r.received;
        }
        m_netTotal->setText(shownAmount(net));
        m_receivedTotal->setText(shownAmount(received));
    });
    m_refreshingBill = false;
}

void frmPatient::discountEdited(QTableWidgetItem *item)
{
    if (m_refreshingBill || item->column() != 2)
        return;
    const QString previous = item->data(Qt::UserRole + 2).toString();
    const auto discount = typedDiscount(item->text());
    // Starts with a value other than Changed, so that text that is no discount, or a command that
    // fails, is treated as a refusal and the old discount comes back.
    DiscountResult result = DiscountResult::OtherSession;
    if (discount) {
        runCommand([&] {
            result = billing().setDiscount(m_billMr, item->data(Qt::UserRole).toInt(),
                item->data(Qt::UserRole + 1).toLongLong(), *discount, m_session);
        });
    }
    if (result == DiscountResult::TooLarge)
        Messages::instance().critical(u"Extra L Disc"_s, ExtraDiscountText);
    if (result != DiscountResult::Changed) {
        // Putting the old text back sends itemChanged again; the flag keeps that from being
        // handled as another entry.
        m_refreshingBill = true;
        item->setText(previous); // the old discount returns
        m_refreshingBill = false;
        return;
    }
    // The refresh puts new items into the grid, so item must not be used after this call.
    refreshBill();
}

// Called from the callbacks in save, where the consultant has already been checked. It takes the
// consultant from the list on the screen, which is the one readVisit put into the visit.
void frmPatient::commitBill(qint64 serial, const QDate &date, const QString &mrNumber)
{
    billing().commit(serial, date, mrNumber, m_consultant->currentData(ItemKeyRole).toLongLong(),
        currentUser().id, m_tag);
}

void frmPatient::printReceipt()
{
    // The receipt is built from the database by MR number, so changes typed but not yet saved do
    // not appear on it.
    if (!checkRight({kReception, Flag::RRPt}) || !m_loaded)
        return; // an unsaved visit prints nothing
    runCommand([this] {
        Database &db = SharedConnection();
        const auto layout = opdReceipt(db, m_loaded->mrNumber, m_smallSize->isChecked());
        if (!layout)
            return;
        const bool direct = OptionValue(db, 2, u"Valu2"_s).valueOr(0).toInt() == 1;
        // At least one copy is printed: a stored 0, or a text that is not a number, becomes 1. The
        // count applies to direct printing only.
        const int copies = std::max(1, OptionValue(db, 2, u"Valu1"_s).valueOr(1).toInt());
        if (direct)
            report::printDirect(*layout, copies, this);
        else
            report::ShowReportOnWidePrinter(*layout, this);
        // Counted after the print call has returned, and also when the receipt was shown as a
        // report. Without a layout the method has already left, so nothing is counted.
        countReceiptPrint(db, m_loaded->mrNumber);
    });
}

void frmPatient::printPrescription()
{
    if (!checkRight({kReception, Flag::RRPt}) || !m_loaded)
        return;
    runCommand([this] {
        if (const auto layout = prescriptionSlip(SharedConnection(), m_loaded->mrNumber))
            report::ShowReportOnWidePrinter(*layout, this);
    });
}

void frmPatient::printStatement()
{
    // The statement needs the same right as the accounts tab, not the one for receipts and
    // prescriptions.
    if (!checkRight({kReception, Flag::RB}) || !m_loaded)
        return;
    runCommand([this] {
        if (const auto layout = patientStatement(SharedConnection(), m_loaded->mrNumber))
            report::ShowReportOnWidePrinter(*layout, this);
    });
}

} // namespace vireo
