/*
 * Leads the user through an installation: customer check, store check, then activation. Typing in
 * all three fields enables the check; its two steps run one after the other on the session and
 * answer through callbacks, and only a passed store check enables activation. Any later edit
 * withdraws that permission. While an answer is awaited the fields are locked by a counter shared
 * by all requests. The settings are written between the steps, because the next step relies on
 * them, and m_outcome is set before the dialog closes.
 */
#include "ui/InstallDialog.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/LocalPaths.h"
#include "base/SettingsFile.h"
#include "base/SetupFields.h"
#include "session/StoreSession.h"
#include "ui/AppHotKey.h"
#include "ui/BusyBar.h"
#include "ui/FlatButtons.h"
#include "ui/WebAddresses.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSetup, "lumivara.setup")

namespace {

// Labels show their text as it is: names from the database never become markup.
QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLineEdit *entry(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPushButton *button(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter in a field must neither activate nor abort the installation.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}


} // namespace

InstallDialog::InstallDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form2"));
    // A title without any buttons: the dialog ends only through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The controls must exist before retranslate() and the connections below, which use their
    // pointers unchecked.
    buildControls();
    retranslate();
    setStyleSheet(FlatButtons::styleSheet());

    // textChanged also fires when code clears a field, not just on typing; the failure paths rely
    // on this to reset the typed flags and the buttons.
    connect(customerIdField, &QLineEdit::textChanged, this, &InstallDialog::onCustomerIdEdited);
    connect(passwordField, &QLineEdit::textChanged, this, &InstallDialog::onPasswordEdited);
    connect(storeIdField, &QLineEdit::textChanged, this, &InstallDialog::onStoreIdEdited);
    connect(checkButton, &QPushButton::clicked, this, &InstallDialog::onCheckClicked);
    connect(activateButton, &QPushButton::clicked, this, &InstallDialog::onActivateClicked);
    connect(cancelButton, &QPushButton::clicked, this, &InstallDialog::onCancelClicked);
    connect(webButton, &QToolButton::clicked, this, &InstallDialog::onWebClicked);
}

void InstallDialog::buildControls()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(18, 16, 18, 16);
    v->setSpacing(6);
    // The dialog takes the size its layout asks for and cannot be resized by the user.
    v->setSizeConstraint(QLayout::SetFixedSize);

    headingLabel = label(this, "Label3");
    QFont headFont = headingLabel->font();
    headFont.setBold(true);
    headingLabel->setFont(headFont);
    v->addWidget(headingLabel);
    v->addSpacing(6);

    // What the checks found.
    auto *found = new QGridLayout;
    found->setHorizontalSpacing(12);
    found->setVerticalSpacing(4);
    customerNameCaption = label(this, "Label8");
    customerNameValue = label(this, "lbCName");
    countryCaption = label(this, "Label9");
    countryValue = label(this, "lbCountry");
    storeCaption = label(this, "Label10");
    storeNameValue = label(this, "lbStoreId");
    const QList<std::pair<QLabel *, QLabel *>> rows = {{customerNameCaption, customerNameValue},
                                                       {countryCaption, countryValue},
                                                       {storeCaption, storeNameValue}};
    int r = 0;
    for (const auto &row : rows) {
        row.second->setMinimumWidth(260);
        // Lets the user copy what the checks found.
        row.second->setTextInteractionFlags(Qt::TextSelectableByMouse);
        found->addWidget(row.first, r, 0);
        found->addWidget(row.second, r, 1);
        ++r;
    }
    found->setColumnStretch(1, 1);

    webButton = new QToolButton(this);
    webButton->setObjectName(QStringLiteral("SpeedButton3"));
    webButton->setAutoRaise(true);
    webButton->setCursor(Qt::PointingHandCursor);
    found->addWidget(webButton, 0, 2, Qt::AlignRight | Qt::AlignTop);
    v->addLayout(found);

    errorText = label(this, "lbError");
    QPalette red = errorText->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    errorText->setPalette(red);
    errorText->setWordWrap(true);
    // Keeps its line when empty, so a message does not move the fields.
    errorText->setMinimumHeight(errorText->fontMetrics().height() + 4);
    v->addWidget(errorText);

    auto addField = [&](QLabel *caption, QLineEdit *field) {
        v->addSpacing(4);
        v->addWidget(caption);
        v->addWidget(field);
    };
    customerIdCaption = label(this, "Label11");
    customerIdField = entry(this, "edCId");
    passwordCaption = label(this, "Label12");
    passwordField = entry(this, "edPassw");
    passwordField->setEchoMode(QLineEdit::Password);
    storeIdCaption = label(this, "Label13");
    storeIdField = entry(this, "edStoreId");
    addField(customerIdCaption, customerIdField);
    addField(passwordCaption, passwordField);
    addField(storeIdCaption, storeIdField);

    v->addSpacing(8);
    busyBar = new BusyBar(this);
    busyBar->setObjectName(QStringLiteral("ProgressBar1"));
    busyBar->setFixedHeight(14);
    QSizePolicy keep = busyBar->sizePolicy();
    // The hidden bar keeps its space; otherwise this fixed-size dialog would grow and shrink with
    // every wait.
    keep.setRetainSizeWhenHidden(true);
    busyBar->setSizePolicy(keep);
    busyBar->hide();
    v->addWidget(busyBar);

    checkButton = button(this, "Button1");
    checkButton->setFlat(true);
    checkButton->setEnabled(false);
    activateButton = button(this, "Button2");
    activateButton->setEnabled(false);
    cancelButton = button(this, "Button3");
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(checkButton);
    buttons->addStretch(1);
    buttons->addWidget(activateButton);
    buttons->addWidget(cancelButton);
    v->addSpacing(4);
    v->addLayout(buttons);
}

// Sets only the fixed texts. The values found by the checks and what the user typed are left
// alone, so this can run at any time after buildControls().
void InstallDialog::retranslate()
{
    setWindowTitle(tr("Inställningar"));
    headingLabel->setText(tr("Ange följande uppgifter för att installera Lumivara Client"));
    customerNameCaption->setText(tr("Användarnamn:"));
    countryCaption->setText(tr("Landskod:"));
    storeCaption->setText(tr("Butiks ID:"));
    webButton->setText(tr("Lumivara web"));
    customerIdCaption->setText(tr("Ange installations ID 15 positioner (xxxxx-xxxxx-xxxxx)."));
    passwordCaption->setText(tr("Ange lösenord för installation av Lumivara Client."));
    storeIdCaption->setText(tr("Ange butiks ID."));
    checkButton->setText(tr("Kontrollera Uppgifter"));
    activateButton->setText(tr("Aktivera Konto"));
    cancelButton->setText(tr("Avbryt"));
}

void InstallDialog::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(e);
}

// The base class handles the event first, so the dialog's own activation work comes on top of the
// normal handling.
bool InstallDialog::event(QEvent *e)
{
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate)
        onActivated();
    return r;
}

void InstallDialog::keyPressEvent(QKeyEvent *e)
{
    // Escape would close the dialog without an outcome.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// spontaneous() is true only for events from the window system, so a close made by the program
// itself still goes through.
void InstallDialog::closeEvent(QCloseEvent *e)
{
    // The window manager's close (Alt+F4) is not one of the ways out.
    if (e->spontaneous()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void InstallDialog::onActivated()
{
    checkButton->setEnabled(false);
    // Made once at the first activation. Registering is tried again at each later activation, so a
    // key that was taken before can still be won when the user returns to this dialog.
    if (!hotKey) {
        hotKey = new AppHotKey(QKeyCombination(Qt::ControlModifier, Qt::Key_A), this);
        hotKey->setObjectName(QStringLiteral("HotKey1"));
        connect(hotKey, &AppHotKey::activated, this, &InstallDialog::onHotKey);
    }
    // Held elsewhere (the add-track dialog): stays inactive, without a word.
    if (!hotKey->isRegistered())
        hotKey->registerKey();
}

// Called on each change of a field with that field's own flag. With id and password filled in, the
// first character of the store id enables the check; emptying any one of the three disables it
// again.
void InstallDialog::fieldChanged(bool &flag, const QLineEdit *field)
{
    flag = !field->text().isEmpty();
    checkButton->setEnabled(customerIdTyped && passwordTyped && storeIdTyped);
    // What is activated must be what was checked.
    activateButton->setEnabled(false);
}

void InstallDialog::onCustomerIdEdited()
{
    fieldChanged(customerIdTyped, customerIdField);
}

void InstallDialog::onPasswordEdited()
{
    fieldChanged(passwordTyped, passwordField);
}

void InstallDialog::onStoreIdEdited()
{
    fieldChanged(storeIdTyped, storeIdField);
}

void InstallDialog::onCheckClicked()
{
    HandlerGuard::run(m_ctx, [this] { check(); });
}

// First of the two checks. The button goes off at once so that a second click cannot start a
// parallel check, and it comes back only through fieldChanged(), at the next edit.
void InstallDialog::check()
{
    errorText->clear();
    checkButton->setEnabled(false);
    if (!m_session) {
        qCWarning(lcSetup, "installation dialog without a session");
        return;
    }
    SetupFields f;
    f.customerId = customerIdField->text();
    f.password = passwordField->text();
    f.storeId = storeIdField->text();
    // Name, store and country come from the labels, so they hold what an earlier check found, or
    // are empty at the first one.
    f.customerName = customerNameValue->text();
    f.storeName = storeNameValue->text();
    f.country = countryValue->text();
    beginWait();
    // The answer may come after the dialog is gone. The QPointer is null by then and the callbacks
    // do nothing, where a captured this would dangle.
    QPointer<InstallDialog> self(this);
    m_session->checkCustomer(
        f,
        [self](const StoreSession::InstallationCheck &r) {
            if (self)
                HandlerGuard::run(self->m_ctx, [&] { self->customerChecked(r); });
        },
        [self] {
            if (self)
                self->endWait();
        });
}

void InstallDialog::customerChecked(const StoreSession::InstallationCheck &r)
{
    // Clearing the two fields also resets their typed flags, so both must be typed again before
    // the next check. The store id is kept.
    if (!r.passed) {
        customerIdField->clear();
        passwordField->clear();
        errorText->setText(tr("Felaktigt ID eller Lösen"));
        return;
    }
    customerNameValue->setText(r.fields.customerName);

    // The store check reads the identity from the settings just written.
    SettingsFile::writeIdentity(m_ctx, customerIdField->text(), storeIdField->text(), countryValue->text());
    SettingsFile::readSettings(m_ctx);
    // A second wait, counted separately from the customer check's. If that one has not ended yet,
    // the fields stay locked without a gap between the two requests.
    beginWait();
    QPointer<InstallDialog> self(this);
    m_session->checkStore(
        r.fields,
        [self](const StoreSession::InstallationCheck &r) {
            if (self)
                HandlerGuard::run(self->m_ctx, [&] { self->storeChecked(r); });
        },
        [self] {
            if (self)
                self->endWait();
        });
}

void InstallDialog::storeChecked(const StoreSession::InstallationCheck &r)
{
    storeNameValue->setText(r.fields.storeName);
    countryValue->setText(r.fields.country);
    // Again, so that FtpPath_Text follows the country just shown.
    SettingsFile::writeIdentity(m_ctx, customerIdField->text(), storeIdField->text(), countryValue->text());
    SettingsFile::readSettings(m_ctx);

    if (r.passed) {
        // The only place that enables activation. The unlocking in endWait() does not undo it,
        // since enabling a field changes no text.
        activateButton->setEnabled(true);
    } else {
        // Clearing the field runs fieldChanged(), which keeps both buttons off until a new store
        // id is typed.
        storeIdField->clear();
        errorText->setText(tr("ButiksId felaktigt eller Id ej Aktivt"));
    }
}

// Waits are counted, and each call needs exactly one endWait(). Only the first locks the fields:
// with two overlapping requests the count goes 1, 2, 1, 0, and they open again at 0.
void InstallDialog::beginWait()
{
    if (m_waiting++ > 0)
        return;
    // What is checked or activated stays as it was typed until the answer comes.
    for (QWidget *w : {static_cast<QWidget *>(customerIdField), static_cast<QWidget *>(passwordField),
                       static_cast<QWidget *>(storeIdField)})
        w->setEnabled(false);
    // endWait() does not turn this back on; that takes a passed store check.
    activateButton->setEnabled(false);
    busyBar->show();
}

void InstallDialog::endWait()
{
    if (--m_waiting > 0)
        return;
    busyBar->hide();
    for (QWidget *w : {static_cast<QWidget *>(customerIdField), static_cast<QWidget *>(passwordField),
                       static_cast<QWidget *>(storeIdField)})
        w->setEnabled(true);
    // Sent last, when the fields are usable again, and only when no request is left. Two requests
    // that do not overlap therefore send it twice.
    emit answered();
}

void InstallDialog::onActivateClicked()
{
    HandlerGuard::run(m_ctx, [this] { activate(); });
}

void InstallDialog::activate()
{
    if (!m_session) {
        qCWarning(lcSetup, "installation dialog without a session");
        return;
    }
    m_outcome = Outcome::Activated;
    // The fields still hold what was checked, because any edit since then would have disabled the
    // activate button.
    SettingsFile::writeIdentity(m_ctx, customerIdField->text(), storeIdField->text(), countryValue->text());
    SettingsFile::readSettings(m_ctx);
    beginWait();
    QPointer<InstallDialog> self(this);
    m_session->markInstalled(
        [self](bool) {
            if (!self)
                return;
            // Done before the dialog closes, while the state still has the customer id that names
            // the folder.
            self->deleteCustomerRegister();
            self->done(QDialog::Accepted);
        },
        [self] {
            // Checked again because closing the dialog in the first callback may have led to its
            // deletion.
            if (self)
                self->endWait();
        });
}

// Removes the register file of the customer now in the state: for id 12345-67890-12345 that is
// reg_12345-67890-12345/Kundreg.txt under the data folder. A missing file is fine, and a failed
// deletion is only logged, so the activation still completes.
void InstallDialog::deleteCustomerRegister()
{
    const AppState &s = m_ctx.state;
    const QString folder = QStringLiteral("reg_") + s.customerId;
    // Without a data folder the path would be taken from the working folder.
    if (s.dataFolder.isEmpty() || s.customerId.isEmpty() || !LocalPaths::isSafeName(folder)) {
        qCWarning(lcSetup, "no register folder for customer id \"%s\"", qPrintable(s.customerId));
        return;
    }
    const QString path = LocalPaths::resolvePath(s.dataFolder, folder + QStringLiteral("/Kundreg.txt"));
    if (QFileInfo(path).isFile() && !QFile::remove(path))
        qCWarning(lcSetup, "cannot delete %s", qPrintable(path));
}

void InstallDialog::onCancelClicked()
{
    HandlerGuard::run(m_ctx, [this] { abortInstallation(); });
}

void InstallDialog::abortInstallation()
{
    // A settings file that cannot be written is reported, but the
    // installation is given up all the same: Avbryt always leaves.
    try {
        clearSettings();
    } catch (const LmvError &e) {
        qCWarning(lcSetup, "%s", qPrintable(e.text()));
        if (m_ctx.prompt)
            m_ctx.prompt->error(e.text());
    }
    // Set before done(), so that code reacting to the dialog's end already finds the right
    // outcome.
    m_outcome = Outcome::Aborted;
    done(QDialog::Rejected);
}

void InstallDialog::clearSettings()
{
    SettingsFile::clearSettings(m_ctx);
}

// Leaves after a question whose default is No. Unlike the cancel button it does not clear the
// settings, and without a prompt it does nothing.
void InstallDialog::onHotKey()
{
    HandlerGuard::run(m_ctx, [this] {
        if (!m_ctx.prompt || !m_ctx.prompt->confirm(tr("Avsluta?"), false))
            return;
        m_outcome = Outcome::Aborted;
        // A hidden dialog has nothing to close; then only the outcome is recorded.
        if (isVisible())
            done(QDialog::Rejected);
    });
}

void InstallDialog::onWebClicked()
{
    HandlerGuard::run(m_ctx, [this] {
        const QString address = m_ctx.deploy.productUrl;
        // The address comes from the deployment settings and would be opened by the desktop, which
        // may start other programs for other schemes. Anything but a web address is logged with
        // its text and not opened.
        if (!WebAddresses::isWebAddress(address)) {
            m_ctx.activityLog.add(
                QStringLiteral("Product web site: \"%1\" is not an http or https address, not opened").arg(address));
            return;
        }
        if (m_ctx.prompt)
            m_ctx.prompt->openUrl(address);
    });
}
