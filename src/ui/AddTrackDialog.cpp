#include "ui/AddTrackDialog.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "session/StoreSession.h"
#include "store/ServerLayout.h"
#include "store/TrackFile.h"
#include "ui/AppHotKey.h"
#include "ui/BusyBar.h"
#include "ui/CaptionedValue.h"
#include "ui/FlatButtons.h"
#include "viewer/AccessibleText.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcAddTrack, "lumivara.addtrack")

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
    e->setMinimumWidth(300);
    return e;
}

// The name stands between two separators of a track line: a ";" or a line
// break in the stored name would shift or split the fields.
QString lineField(QString text)
{
    // Replaces character for character, so the length stays the same: "A;B" followed by a line
    // feed becomes "A,B" and a blank.
    for (QChar &c : text) {
        if (c == QLatin1Char(';'))
            c = QLatin1Char(',');
        else if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    }
    return text;
}

} // namespace

AddTrackDialog::AddTrackDialog(AppContext &ctx, StoreSession *session, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_session(session)
{
    setObjectName(QStringLiteral("AddTrack"));
    // The controls must exist before retranslate fills in their captions and before the
    // connections below use them.
    buildControls();
    retranslate();
    setStyleSheet(FlatButtons::styleSheet());

    connect(customerIdField, &QLineEdit::textChanged, this, &AddTrackDialog::onCustomerIdEdited);
    connect(passwordField, &QLineEdit::textChanged, this, &AddTrackDialog::onPasswordEdited);
    connect(storeIdField, &QLineEdit::textChanged, this, &AddTrackDialog::onStoreIdEdited);
    connect(checkButton, &QPushButton::clicked, this, &AddTrackDialog::onCheckClicked);
    connect(addButton, &QPushButton::clicked, this, &AddTrackDialog::onAddClicked);
    connect(abortButton, &QPushButton::clicked, this, &AddTrackDialog::onAbortClicked);
}

void AddTrackDialog::buildControls()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(18, 16, 18, 16);
    v->setSpacing(6);
    v->setSizeConstraint(QLayout::SetFixedSize);

    headingLabel = label(this, "Label3");
    headingLabel2 = label(this, "Label4");
    for (QLabel *l : {headingLabel, headingLabel2}) {
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        v->addWidget(l);
    }
    v->addSpacing(8);

    // A result keeps its line when empty, so a message does not move the fields.
    auto result = [this](const char *name) {
        QLabel *l = label(this, name);
        CaptionedValue::setCaption(l, QString());
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setMinimumHeight(l->fontMetrics().height() + 4);
        return l;
    };
    customerIdCaption = label(this, "Label1");
    customerIdField = entry(this, "edCId");
    passwordCaption = label(this, "Label2");
    passwordField = entry(this, "edPassw");
    passwordField->setEchoMode(QLineEdit::Password);
    customerNameValue = result("lbCName");
    storeIdCaption = label(this, "Label5");
    storeIdField = entry(this, "edStoreId");
    storeNameValue = result("lbStoreId");
    countryValue = result("lbCountry");

    v->addWidget(customerIdCaption);
    v->addWidget(customerIdField);
    v->addSpacing(4);
    v->addWidget(passwordCaption);
    v->addWidget(passwordField);
    v->addWidget(customerNameValue);
    v->addSpacing(4);
    v->addWidget(storeIdCaption);
    v->addWidget(storeIdField);
    auto *store = new QHBoxLayout;
    store->setSpacing(12);
    store->addWidget(storeNameValue, 1);
    store->addWidget(countryValue);
    v->addLayout(store);

    v->addSpacing(6);
    busyBar = new BusyBar(this);
    busyBar->setObjectName(QStringLiteral("ProgressBar1"));
    busyBar->setFixedHeight(14);
    QSizePolicy keep = busyBar->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    busyBar->setSizePolicy(keep);
    busyBar->hide();
    v->addWidget(busyBar);

    checkButton = FlatButtons::create(this, "sbGet");
    checkButton->setEnabled(false);
    addButton = FlatButtons::create(this, "sbSave");
    addButton->setEnabled(false);
    abortButton = FlatButtons::create(this, "sbAbort");
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(checkButton);
    buttons->addStretch(1);
    buttons->addWidget(addButton);
    buttons->addWidget(abortButton);
    v->addSpacing(4);
    v->addLayout(buttons);
}

void AddTrackDialog::retranslate()
{
    setWindowTitle(tr("Spår"));
    headingLabel->setText(tr("Ange följande uppgifter för "));
    headingLabel2->setText(tr("att installera nya Spår till  Lumivara"));
    customerIdCaption->setText(tr("Installations ID (xxxxx-xxxxx-xxxxx)"));
    passwordCaption->setText(tr("Ange Lösenord för att addera Spår"));
    storeIdCaption->setText(tr("Ange Butiks ID"));
    checkButton->setText(tr("Kontrollera Uppgifter"));
    addButton->setText(tr("Aktivera Konto"));
    abortButton->setText(tr("Avbryt"));

    // The fields' captions are long instructions: they serve as descriptions.
    setAccessibleText(customerIdField, tr("Installations ID"), customerIdCaption->text());
    setAccessibleText(passwordField, tr("Lösenord"), passwordCaption->text());
    setAccessibleText(storeIdField, tr("Butiks ID"), storeIdCaption->text());
    CaptionedValue::setCaption(customerNameValue, tr("Användarnamn"));
    CaptionedValue::setCaption(storeNameValue, tr("Butiksnamn"));
    CaptionedValue::setCaption(countryValue, tr("Landskod"));
    setAccessibleText(checkButton, checkButton->text(),
                      tr("Kontrollerar installations ID, lösenord och butiks ID mot tjänsten"));
    setAccessibleText(addButton, addButton->text(), tr("Lägger till spåret och publicerar spårfilen"));
}

void AddTrackDialog::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(e);
}

bool AddTrackDialog::event(QEvent *e)
{
    if (e->type() == QEvent::Show)
        m_leftForBox = false; // every opening starts afresh
    if (e->type() == QEvent::WindowDeactivate) {
        // Both tests are needed to recognise a box: one finds a modal widget that is open, the
        // other a modal window that has just become active. Changing to an ordinary window or
        // another program matches neither and leaves the flag false.
        const QWidget *modal = QApplication::activeModalWidget();
        const QWidget *now = QApplication::activeWindow();
        m_leftForBox = (modal && modal != this) || (now && now != this && now->isModal());
    }
    // The base class handles the activation first, so the form is reset on a window that is
    // already active.
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate) {
        // Back from a question or the store password prompt the check goes
        // on with what was typed; from another window it starts afresh.
        if (!m_leftForBox)
            onActivated();
        m_leftForBox = false;
    }
    return r;
}

void AddTrackDialog::onActivated()
{
    // Disabled directly, because clearing a field that is already empty emits no textChanged and
    // so would not reach fieldChanged.
    checkButton->setEnabled(false);
    addButton->setEnabled(false);
    // Created once and kept as a child of the dialog. If the combination was taken, registration
    // is tried again at the next activation.
    if (!hotKey) {
        hotKey = new AppHotKey(QKeyCombination(Qt::ControlModifier, Qt::Key_A), this);
        hotKey->setObjectName(QStringLiteral("HotKey1"));
        connect(hotKey, &AppHotKey::activated, this, &AddTrackDialog::onHotKey);
    }
    // Held elsewhere (the installation dialog): stays inactive, without a word.
    if (!hotKey->isRegistered())
        hotKey->registerKey();
    for (QLabel *l : {customerNameValue, storeNameValue, countryValue})
        showResult(l, QString(), false);
    // Clearing a filled field runs its edit handler, which also resets the matching typed flag.
    customerIdField->clear();
    storeIdField->clear();
    passwordField->clear();
}

// Each edit handler passes its own flag by reference, and the check button needs all three. With
// id and password typed but no store id it stays off; the first character of the store id turns it
// on. Blanks count as text.
void AddTrackDialog::fieldChanged(bool &flag, const QLineEdit *field)
{
    flag = !field->text().isEmpty();
    checkButton->setEnabled(customerIdTyped && passwordTyped && storeIdTyped);
    // What is added must be what was checked.
    addButton->setEnabled(false);
}

void AddTrackDialog::onCustomerIdEdited()
{
    fieldChanged(customerIdTyped, customerIdField);
}

void AddTrackDialog::onPasswordEdited()
{
    fieldChanged(passwordTyped, passwordField);
}

void AddTrackDialog::onStoreIdEdited()
{
    fieldChanged(storeIdTyped, storeIdField);
}

void AddTrackDialog::showResult(QLabel *label, const QString &text, bool refused)
{
    // Starting from the dialog's own palette each time removes the red of an earlier refusal.
    QPalette p = palette();
    if (refused)
        p.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(p);
    label->setText(text);
}

void AddTrackDialog::onCheckClicked()
{
    HandlerGuard::run(m_ctx, [this] { check(); });
}

// Starts the check and returns; the answer arrives through the callbacks. The check button stays
// disabled afterwards until a field is edited, so the same entries are not sent twice in a row.
void AddTrackDialog::check()
{
    checkButton->setEnabled(false);
    addButton->setEnabled(false);
    for (QLabel *l : {customerNameValue, storeNameValue, countryValue})
        showResult(l, QString(), false);
    // Tested before the bar is shown and the fields are locked, since no callback would come to
    // undo that.
    if (!m_session) {
        qCWarning(lcAddTrack, "add-track dialog without a session");
        return;
    }
    TrackAccount account;
    account.customerId = customerIdField->text();
    account.password = passwordField->text();
    account.storeId = storeIdField->text();
    busyBar->show();
    // Locked against typing while the check runs. Code can still clear them, as onActivated does,
    // which is why checked compares the texts again.
    for (QLineEdit *f : {customerIdField, passwordField, storeIdField})
        f->setEnabled(false);
    // The session may answer after the dialog is gone; the guarded pointer is then null and both
    // callbacks do nothing.
    QPointer<AddTrackDialog> self(this);
    // The dialog's own wording of the refused store password.
    m_session->checkTrack(
        account, tr("Felaktigt lösenord, programmet avslutas"),
        [self](const StoreSession::TrackCheck &r) {
            if (self)
                HandlerGuard::run(self->m_ctx, [&] { self->checked(r); });
        },
        [self] {
            if (!self)
                return;
            // Undoes what check did to the form, whatever the outcome was; the add button is left
            // as checked set it.
            self->busyBar->hide();
            for (QLineEdit *f : {self->customerIdField, self->passwordField, self->storeIdField})
                f->setEnabled(true);
            emit self->checkEnded();
        });
}

void AddTrackDialog::checked(const StoreSession::TrackCheck &r)
{
    using Outcome = StoreSession::TrackCheck::Outcome;
    // The fields were emptied while the check ran (the dialog opened afresh):
    // what would be added is no longer what was checked.
    if (r.account.customerId != customerIdField->text() || r.account.storeId != storeIdField->text())
        return;
    // Clearing both fields resets their typed flags, so another check needs id and password typed
    // again, while the store id is kept.
    if (r.outcome == Outcome::CustomerRefused) {
        customerIdField->clear();
        passwordField->clear();
        showResult(customerNameValue, tr("Felaktigt ID eller Lösen"), true);
        return;
    }
    // From here on the customer is accepted, so the name is shown even when the store is refused.
    // In that case only the store id has to be typed again.
    showResult(customerNameValue, r.account.customerName, false);
    if (r.outcome == Outcome::StoreRefused) {
        storeIdField->clear();
        showResult(storeNameValue, tr("ButiksId felaktigt eller Id ej Aktivt"), true);
        return;
    }
    showResult(storeNameValue, r.account.storeName, false);
    showResult(countryValue, r.account.country, false);
    addButton->setEnabled(true);
}

void AddTrackDialog::onAddClicked()
{
    HandlerGuard::run(m_ctx, [this] { add(); });
}

// Works in a fixed order: find the file, read it, look for a duplicate, write it, announce it,
// close, send. An error thrown before the write has succeeded leaves nothing announced or sent.
void AddTrackDialog::add()
{
    const AppState &s = m_ctx.state;
    const QString customerId = customerIdField->text();
    // Taken from the result label, which holds the country that the check returned.
    const QString country = countryValue->text();

    // The standard track's file, whichever track is in use; there is none
    // before the installation's own store has passed its check.
    const QString fileName = ServerLayout::trackUploadFileName(s.defaultCustomerId, s.defaultStoreId);
    // Both ids are required. If either is empty the folder is empty too, and an empty local path
    // ends in the error below before any file is touched.
    const QString folder = s.defaultCustomerId.isEmpty() || s.defaultStoreId.isEmpty()
                               ? QString()
                               : ServerLayout::registerFolder(s.dataFolder, s.defaultCustomerId);
    const QString local = ServerLayout::localFile(folder, fileName);
    if (local.isEmpty())
        throw LmvError(tr("Kan inte skriva filen: %1").arg(fileName));

    TrackFile file;
    QString error;
    // A file that does not exist yet reads as empty without an error, so the first added track
    // creates it.
    if (!TrackFile::read(local, m_ctx.codec, &file, &error))
        throw LmvError(tr("Kan inte läsa filen: %1").arg(QDir::toNativeSeparators(local)) +
                       QLatin1Char('\n') + error);
    // The name comes from the label filled by the check, and only the name is cleaned of
    // separators here.
    const TrackLine line{customerId, lineField(customerNameValue->text()), storeIdField->text()};
    // A track is followed once: a second line of the same ids would be a
    // second entry of the selector and a second sync of the same store.
    for (const QString &existing : file.trackLines()) {
        const TrackLine t = TrackLine::parse(existing);
        // The name is not compared: with "A;Shop;1" in the file, "A;Store;1" is refused but
        // "A;Shop;2" is added.
        if (t.customerId == line.customerId && t.storeId == line.storeId) {
            addButton->setEnabled(false);
            if (m_ctx.prompt)
                m_ctx.prompt->message(tr("Spåret finns redan och läggs inte till igen: %1").arg(existing));
            return;
        }
    }
    // Appended to the full list of lines, not to trackLines, so overlong lines are written back as
    // well.
    file.lines.append(line.text());
    // A missing register folder fails here: nothing is sent then.
    if (!file.write(local, m_ctx.codec, &error))
        throw LmvError(tr("Kan inte skriva filen: %1").arg(QDir::toNativeSeparators(local)) +
                       QLatin1Char('\n') + error);
    // The local file is complete at this point, so listeners can read it again. The track stays
    // added even if the sending below does not happen.
    emit trackFileChanged();

    close();
    if (!m_session) {
        qCWarning(lcAddTrack, "add-track dialog without a session: nothing sent");
        return;
    }
    // Every track's file lies in the standard track's folder on the server.
    const QString remoteFolder = s.defaultPublicationPath.isEmpty()
                                     ? QString()
                                     : ServerLayout::registerUploadFolder(s.defaultPublicationPath);
    // With country "SE" this is the customer's folder followed by "/SE/reg".
    const QString groupFolder =
        ServerLayout::customerFolder(customerId) + QLatin1Char('/') + country + QStringLiteral("/reg");
    // The dialog is already closed while the transfers run and may be destroyed before they end;
    // the signal is then dropped.
    QPointer<AddTrackDialog> self(this);
    m_session->sendAddedTrack(local, remoteFolder, fileName, customerId, groupFolder, [self] {
        if (self)
            emit self->transfersDone();
    });
}

void AddTrackDialog::onAbortClicked()
{
    close();
}

void AddTrackDialog::onHotKey()
{
    HandlerGuard::run(m_ctx, [this] {
        // Without a prompt the question counts as answered with no, so the key does nothing.
        if (!m_ctx.prompt || !m_ctx.prompt->confirm(tr("Avsluta?"), false))
            return;
        // Running session work is cancelled before the window goes.
        if (m_session)
            m_session->cancel();
        // The key also works while the dialog is hidden, and then there is nothing to close.
        if (isVisible())
            close();
    });
}
