#include "ui/InstallDialog.h"

#include "ui/AppHotKey.h"
#include "db/SetupFields.h"
#include "db/Verification.h"
#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/LocalPaths.h"
#include "base/SettingsFile.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSetup, "lumivara.setup")

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit *entry(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter in a field must neither activate nor abort the installation.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// Flat buttons: no bevel, but a thin outline so they read as buttons.
const char *const kFlatStyle =
    "QPushButton:flat, QToolButton { border: 1px solid palette(mid); border-radius: 3px;"
    " padding: 4px 12px; background: transparent; }"
    "QPushButton:flat:hover, QToolButton:hover { background: palette(light); }"
    "QPushButton:flat:pressed, QToolButton:pressed { background: palette(midlight); }";

// Hides the busy bar however the check ends.
struct BusyBar
{
    explicit BusyBar(QProgressBar *bar) : m_bar(bar)
    {
        m_bar->show();
        // The check blocks: paint the emptied message and the bar now.
        m_bar->window()->repaint();
    }
    ~BusyBar() { m_bar->hide(); }
    BusyBar(const BusyBar &) = delete;
    BusyBar &operator=(const BusyBar &) = delete;
    QProgressBar *m_bar;
};

} // namespace

InstallDialog::InstallDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(tr("Inställningar"));
    // A title without any buttons: the dialog ends only through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    buildControls();
    setStyleSheet(QString::fromLatin1(kFlatStyle));

    connect(edCId, &QLineEdit::textChanged, this, &InstallDialog::onCustomerIdEdited);
    connect(edPassw, &QLineEdit::textChanged, this, &InstallDialog::onPasswordEdited);
    connect(edStoreId, &QLineEdit::textChanged, this, &InstallDialog::onStoreIdEdited);
    connect(Button1, &QPushButton::clicked, this, &InstallDialog::onCheckClicked);
    connect(Button2, &QPushButton::clicked, this, &InstallDialog::onActivateClicked);
    connect(Button3, &QPushButton::clicked, this, &InstallDialog::onCancelClicked);
    connect(SpeedButton3, &QToolButton::clicked, this, &InstallDialog::onWebClicked);
}

void InstallDialog::buildControls()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(18, 16, 18, 16);
    v->setSpacing(6);
    v->setSizeConstraint(QLayout::SetFixedSize);

    Label3 = label(this, "Label3", tr("Ange följande uppgifter för att installera Lumivara Client"));
    QFont headFont = Label3->font();
    headFont.setBold(true);
    Label3->setFont(headFont);
    v->addWidget(Label3);
    v->addSpacing(6);

    // What the checks found.
    auto *found = new QGridLayout;
    found->setHorizontalSpacing(12);
    found->setVerticalSpacing(4);
    Label8 = label(this, "Label8", tr("Användarnamn:"));
    lbCName = label(this, "lbCName");
    Label9 = label(this, "Label9", tr("Landskod:"));
    lbCountry = label(this, "lbCountry");
    Label10 = label(this, "Label10", tr("Butiks ID:"));
    lbStoreId = label(this, "lbStoreId");
    const QList<std::pair<QLabel *, QLabel *>> rows = {
        {Label8, lbCName}, {Label9, lbCountry}, {Label10, lbStoreId}};
    int r = 0;
    for (const auto &row : rows) {
        row.second->setMinimumWidth(260);
        row.second->setTextInteractionFlags(Qt::TextSelectableByMouse);
        found->addWidget(row.first, r, 0);
        found->addWidget(row.second, r, 1);
        ++r;
    }
    found->setColumnStretch(1, 1);

    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(tr("Lumivara web"));
    SpeedButton3->setAutoRaise(true);
    SpeedButton3->setCursor(Qt::PointingHandCursor);
    found->addWidget(SpeedButton3, 0, 2, Qt::AlignRight | Qt::AlignTop);
    v->addLayout(found);

    lbError = label(this, "lbError");
    QPalette red = lbError->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lbError->setPalette(red);
    lbError->setWordWrap(true);
    // Keeps its line when empty, so a message does not move the fields.
    lbError->setMinimumHeight(lbError->fontMetrics().height() + 4);
    v->addWidget(lbError);

    auto addField = [&](QLabel *caption, QLineEdit *field) {
        v->addSpacing(4);
        v->addWidget(caption);
        v->addWidget(field);
    };
    Label11 = label(this, "Label11", tr("Ange installations ID 15 positioner (xxxxx-xxxxx-xxxxx)."));
    edCId = entry(this, "edCId");
    Label12 = label(this, "Label12", tr("Ange lösenord för installation av Lumivara Client."));
    edPassw = entry(this, "edPassw");
    edPassw->setEchoMode(QLineEdit::Password);
    Label13 = label(this, "Label13", tr("Ange butiks ID."));
    edStoreId = entry(this, "edStoreId");
    addField(Label11, edCId);
    addField(Label12, edPassw);
    addField(Label13, edStoreId);

    v->addSpacing(8);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 0); // running marquee
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(14);
    QSizePolicy keep = ProgressBar1->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ProgressBar1->setSizePolicy(keep);
    ProgressBar1->hide();
    v->addWidget(ProgressBar1);

    Button1 = button(this, "Button1", tr("Kontrollera Uppgifter"));
    Button1->setFlat(true);
    Button1->setEnabled(false);
    Button2 = button(this, "Button2", tr("Aktivera Konto"));
    Button2->setEnabled(false);
    Button3 = button(this, "Button3", tr("Avbryt"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    v->addSpacing(4);
    v->addLayout(buttons);
}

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
    Button1->setEnabled(false);
    if (!HotKey1) {
        HotKey1 = new AppHotKey(QKeyCombination(Qt::ControlModifier, Qt::Key_A), this);
        HotKey1->setObjectName(QStringLiteral("HotKey1"));
        connect(HotKey1, &AppHotKey::activated, this, &InstallDialog::onHotKey);
    }
    // Held elsewhere (the add-track dialog): stays inactive, without a word.
    if (!HotKey1->isRegistered())
        HotKey1->registerKey();
}

void InstallDialog::fieldChanged(bool &flag, const QLineEdit *field)
{
    flag = !field->text().isEmpty();
    Button1->setEnabled(edCidB && edCPasswB && edStoreIdB);
    // What is activated must be what was checked.
    Button2->setEnabled(false);
}

void InstallDialog::onCustomerIdEdited()
{
    fieldChanged(edCidB, edCId);
}

void InstallDialog::onPasswordEdited()
{
    fieldChanged(edCPasswB, edPassw);
}

void InstallDialog::onStoreIdEdited()
{
    fieldChanged(edStoreIdB, edStoreId);
}

void InstallDialog::onCheckClicked()
{
    HandlerGuard::run(m_ctx, [this] { check(); });
}

void InstallDialog::check()
{
    lbError->clear();
    Button1->setEnabled(false);
    if (!m_verification) {
        qCWarning(lcSetup, "installation dialog without verification");
        return;
    }
    BusyBar busy(ProgressBar1);

    SetupFields f;
    f.edCId = edCId->text();
    f.edPassw = edPassw->text();
    f.edStoreId = edStoreId->text();
    f.lbCName = lbCName->text();
    f.lbStoreId = lbStoreId->text();
    f.lbCountry = lbCountry->text();

    if (!m_verification->checkCustomer(f)) {
        edCId->clear();
        edPassw->clear();
        lbError->setText(tr("Felaktigt ID eller Lösen"));
        return;
    }
    lbCName->setText(f.lbCName);

    // The store check reads the identity from the settings just written.
    SettingsFile::writeIdentity(m_ctx, edCId->text(), edStoreId->text(), lbCountry->text());
    SettingsFile::readSettings(m_ctx);
    const bool storeOk = m_verification->checkStore(true, &f);
    lbStoreId->setText(f.lbStoreId);
    lbCountry->setText(f.lbCountry);
    // Again, so that FtpPath_Text follows the country just shown.
    SettingsFile::writeIdentity(m_ctx, edCId->text(), edStoreId->text(), lbCountry->text());
    SettingsFile::readSettings(m_ctx);

    if (storeOk) {
        Button2->setEnabled(true);
    } else {
        edStoreId->clear();
        lbError->setText(tr("ButiksId felaktigt eller Id ej Aktivt"));
    }
}

void InstallDialog::onActivateClicked()
{
    HandlerGuard::run(m_ctx, [this] { activate(); });
}

void InstallDialog::activate()
{
    if (!m_verification) {
        qCWarning(lcSetup, "installation dialog without verification");
        return;
    }
    m_outcome = Outcome::Activated;
    SettingsFile::writeIdentity(m_ctx, edCId->text(), edStoreId->text(), lbCountry->text());
    SettingsFile::readSettings(m_ctx);
    m_verification->markStoreInstalled();
    deleteCustomerRegister();
    done(QDialog::Accepted);
}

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
    m_ctx.state.cancelRequested = true;
    m_outcome = Outcome::Aborted;
    done(QDialog::Rejected);
}

void InstallDialog::clearSettings()
{
    SettingsFile::clearSettings(m_ctx);
}

void InstallDialog::onHotKey()
{
    HandlerGuard::run(m_ctx, [this] {
        if (!m_ctx.prompt || !m_ctx.prompt->confirm(tr("Avsluta?"), false))
            return;
        m_ctx.state.cancelRequested = true;
        m_outcome = Outcome::Aborted;
        if (isVisible())
            done(QDialog::Rejected);
    });
}

void InstallDialog::onWebClicked()
{
    HandlerGuard::run(m_ctx, [this] {
        if (m_ctx.prompt && !m_ctx.deploy.productUrl.isEmpty())
            m_ctx.prompt->openUrl(m_ctx.deploy.productUrl);
    });
}
