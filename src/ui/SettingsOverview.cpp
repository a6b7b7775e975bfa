#include "ui/SettingsOverview.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/IniFile.h"
#include "base/SettingsFile.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Before the first showConfiguration a value label shows its own name.
QLabel *valueLabel(QWidget *parent, const char *name)
{
    QLabel *l = label(parent, name, QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(300);
    return l;
}

// Flat buttons: no bevel, but a thin outline so they read as buttons.
const char *const kFlatStyle =
    "QToolButton { border: 1px solid palette(mid); border-radius: 3px; padding: 4px 12px;"
    " background: transparent; }"
    "QToolButton:hover { background: palette(light); }"
    "QToolButton:pressed { background: palette(midlight); }";

QToolButton *flatButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setAutoRaise(true);
    b->setMinimumWidth(80);
    return b;
}

} // namespace

SettingsOverview::SettingsOverview(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("OptDlg"));
    setWindowTitle(tr("Inställningar"));
    buildControls();
    setStyleSheet(QString::fromLatin1(kFlatStyle));

    connect(CheckBox3, &QCheckBox::toggled, this, &SettingsOverview::onLanguageMenuToggled);
    connect(SpeedButton1, &QToolButton::clicked, this, &SettingsOverview::onSaveClicked);
    connect(SpeedButton2, &QToolButton::clicked, this, &SettingsOverview::onCloseClicked);
}

void SettingsOverview::buildControls()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(6);
    v->setSizeConstraint(QLayout::SetMinimumSize);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(Panel1);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(5);

    Label6 = label(Panel1, "Label6", tr("KundID"));
    lbCId = valueLabel(Panel1, "lbCId");
    Label5 = label(Panel1, "Label5", tr("ButiksId"));
    lbStoreId = valueLabel(Panel1, "lbStoreId");
    Label1 = label(Panel1, "Label1", tr("ButiksNamn"));
    lbStoreName = valueLabel(Panel1, "lbStoreName");
    Label2 = label(Panel1, "Label2", tr("Ort"));
    lbCity = valueLabel(Panel1, "lbCity");
    Label3 = label(Panel1, "Label3", tr("Email"));
    lbEmail = valueLabel(Panel1, "lbEmail");
    lbSortName1 = label(Panel1, "lbSortName1", QStringLiteral("lbSortName1"));
    lbSort1 = valueLabel(Panel1, "lbSort1");
    lbSortName2 = label(Panel1, "lbSortName2", QStringLiteral("lbSortName2"));
    lbSort2 = valueLabel(Panel1, "lbSort2");
    Label4 = label(Panel1, "Label4", tr("Land"));
    countryValue = valueLabel(Panel1, "lbContry");
    Label10 = label(Panel1, "Label10", tr("Lokal sökväg"));
    FtpLocDir = valueLabel(Panel1, "FtpLocDir");
    lbPDFTimer = label(Panel1, "lbPDFTimer", tr("Intervall PDF hämtning"));
    PDFTimer = valueLabel(Panel1, "PDFTimer");
    PDFTimer->clear();
    Label7 = label(Panel1, "Label7", tr("Ftp Sökväg"));
    FtpPath = valueLabel(Panel1, "FtpPath");
    Label8 = label(Panel1, "Label8", tr("FTP Värd"));
    FtpHost = valueLabel(Panel1, "FtpHost");
    Label9 = label(Panel1, "Label9", tr("FTP Användare"));
    FtpUsername = valueLabel(Panel1, "FtpUsername");

    const QList<std::pair<QLabel *, QLabel *>> rows = {
        {Label6, lbCId},      {Label5, lbStoreId},    {Label1, lbStoreName},  {Label2, lbCity},
        {Label3, lbEmail},    {lbSortName1, lbSort1}, {lbSortName2, lbSort2}, {Label4, countryValue},
        {Label10, FtpLocDir}, {lbPDFTimer, PDFTimer}, {Label7, FtpPath},      {Label8, FtpHost},
        {Label9, FtpUsername}};
    int r = 0;
    for (const auto &row : rows) {
        grid->addWidget(row.first, r, 0);
        grid->addWidget(row.second, r, 1);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    // The FTP account is filled but never shown; only its captions are.
    for (QLabel *hidden : {FtpPath, FtpHost, FtpUsername}) {
        QSizePolicy keep = hidden->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        hidden->setSizePolicy(keep);
        hidden->hide();
    }
    v->addWidget(Panel1, 1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *lower = new QHBoxLayout(Panel2);
    lower->setContentsMargins(6, 2, 6, 2);
    CheckBox3 = new QCheckBox(tr("Språkval via meny"), Panel2);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    SpeedButton1 = flatButton(Panel2, "SpeedButton1", tr("Spara"));
    SpeedButton1->setEnabled(false);
    SpeedButton2 = flatButton(Panel2, "SpeedButton2", tr("Avsluta"));
    lower->addWidget(CheckBox3);
    lower->addStretch(1);
    lower->addWidget(SpeedButton1);
    lower->addWidget(SpeedButton2);
    v->addWidget(Panel2);
}

QString SettingsOverview::intervalText(uint32_t pdfTimerMs)
{
    if (pdfTimerMs == 0)
        return tr("Endast manuell hämtning");
    const double minutes = double(pdfTimerMs) / 60.0 / 1000.0;
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const QString number = minutes == std::floor(minutes) ? locale.toString(qulonglong(minutes))
                                                          : locale.toString(minutes, 'g', 15);
    return number + QLatin1Char(' ') + tr("Minuter");
}

void SettingsOverview::showConfiguration()
{
    const AppState &s = m_ctx.state;
    lbCId->setText(s.customerId);
    lbStoreId->setText(s.storeId);
    lbStoreName->setText(s.storeName);
    lbCity->setText(s.storeCity);
    lbEmail->setText(s.storeEmail);
    lbSortName1->setText(s.sortName1);
    lbSort1->setText(s.storeSort1);
    lbSortName2->setText(s.sortName2);
    lbSort2->setText(s.storeSort2);
    countryValue->setText(s.country);
    FtpLocDir->setText(s.dataFolder);
    PDFTimer->setText(intervalText(s.fetchIntervalMs));
    FtpPath->setText(s.publicationPath);
    FtpHost->setText(s.ftpHost);
    FtpUsername->setText(s.ftpUsername);
}

bool SettingsOverview::event(QEvent *e)
{
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate)
        onActivated();
    return r;
}

void SettingsOverview::onActivated()
{
    // A change made here counts as a click (enables "Spara").
    CheckBox3->setChecked(m_ctx.state.languageMenu);
}

void SettingsOverview::onLanguageMenuToggled()
{
    SpeedButton1->setEnabled(true);
}

void SettingsOverview::onSaveClicked()
{
    HandlerGuard::run(m_ctx, [this] { saveLanguageMenu(); });
}

void SettingsOverview::saveLanguageMenu()
{
    // A settings file that cannot be read is left alone, without a word.
    IniFile probe(m_ctx.codec);
    if (probe.load(m_ctx.state.settingsFilePath) == IniFile::LoadResult::Failed)
        return;
    m_ctx.state.languageMenu = CheckBox3->isChecked();
    if (m_ctx.state.languageMenu)
        emit languageMenuRequested();
    SettingsFile::writeLanguageMenu(m_ctx, m_ctx.state.languageMenu);
}

void SettingsOverview::onCloseClicked()
{
    close();
}
