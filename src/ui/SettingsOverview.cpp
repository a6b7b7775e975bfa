/*
 * Shows the account and transfer settings as a snapshot and lets the user change one of them, the
 * language menu choice. The constructor builds the controls, fills in their captions and only then
 * connects the handlers. Values arrive through showConfiguration, which copies them from the
 * shared AppContext state; later changes to that state stay unseen until it is called again. The
 * check box follows another path: each window activation sets it from the state, a toggle enables
 * the save button, and saving writes the choice to the state and then to the settings file.
 */
#include "ui/SettingsOverview.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/IniFile.h"
#include "base/SettingsFile.h"
#include "ui/CaptionedValue.h"
#include "ui/FlatButtons.h"
#include "viewer/AccessibleText.h"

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

// Labels show their text as it is: names from the database never become markup.
QLabel *label(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

// Before the first showConfiguration a value label shows its own name. A
// screen reader hears its caption with it (set before any text is).
QLabel *valueLabel(QWidget *parent, const char *name, const QLabel *caption)
{
    QLabel *l = label(parent, name);
    CaptionedValue::setCaption(l, caption);
    l->setText(QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(300);
    return l;
}

// Auto-raise draws the button's frame only while the mouse is over it. The minimum width keeps
// short captions from giving narrow buttons, while a longer translation can still widen them.
QToolButton *flatButton(QWidget *parent, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setMinimumWidth(80);
    return b;
}

} // namespace

// Keeps a reference to the context, so the context must outlive the dialog. buildControls has to
// come before retranslate, which uses the caption labels and buttons without checking for null.
SettingsOverview::SettingsOverview(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("OptDlg"));
    buildControls();
    retranslate();
    setStyleSheet(FlatButtons::styleSheet());

    connect(languageMenuBox, &QCheckBox::toggled, this, &SettingsOverview::onLanguageMenuToggled);
    connect(saveButton, &QToolButton::clicked, this, &SettingsOverview::onSaveClicked);
    connect(closeButton, &QToolButton::clicked, this, &SettingsOverview::onCloseClicked);
}

// Creates every control once, with the dialog or one of its two panels as parent, so Qt deletes
// them with the dialog. Most captions stay empty here and get their words from retranslate.
void SettingsOverview::buildControls()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(6);
    // Ties the dialog's minimum size to the layout's, so the window cannot be made smaller than
    // its contents, also after a language with longer captions has been chosen.
    v->setSizeConstraint(QLayout::SetMinimumSize);

    valuesPanel = new QFrame(this);
    valuesPanel->setObjectName(QStringLiteral("Panel1"));
    valuesPanel->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(valuesPanel);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(5);

    customerIdCaption = label(valuesPanel, "Label6");
    customerIdValue = valueLabel(valuesPanel, "lbCId", customerIdCaption);
    storeIdCaption = label(valuesPanel, "Label5");
    storeIdValue = valueLabel(valuesPanel, "lbStoreId", storeIdCaption);
    storeNameCaption = label(valuesPanel, "Label1");
    storeNameValue = valueLabel(valuesPanel, "lbStoreName", storeNameCaption);
    cityCaption = label(valuesPanel, "Label2");
    cityValue = valueLabel(valuesPanel, "lbCity", cityCaption);
    emailCaption = label(valuesPanel, "Label3");
    emailValue = valueLabel(valuesPanel, "lbEmail", emailCaption);
    // The two sort captions are data, not translated words: they hold their own object names until
    // showConfiguration puts in the names from the state. For that reason retranslate leaves them
    // out.
    sort1Caption = label(valuesPanel, "lbSortName1", QStringLiteral("lbSortName1"));
    sort1Value = valueLabel(valuesPanel, "lbSort1", sort1Caption);
    sort2Caption = label(valuesPanel, "lbSortName2", QStringLiteral("lbSortName2"));
    sort2Value = valueLabel(valuesPanel, "lbSort2", sort2Caption);
    countryCaption = label(valuesPanel, "Label4");
    countryValue = valueLabel(valuesPanel, "lbContry", countryCaption);
    dataFolderCaption = label(valuesPanel, "Label10");
    dataFolderValue = valueLabel(valuesPanel, "FtpLocDir", dataFolderCaption);
    intervalCaption = label(valuesPanel, "lbPDFTimer");
    intervalValue = valueLabel(valuesPanel, "PDFTimer", intervalCaption);
    // Unlike the other values the interval starts empty instead of showing its object name, and it
    // stays empty until the first showConfiguration.
    intervalValue->clear();
    ftpPathCaption = label(valuesPanel, "Label7");
    ftpPathValue = valueLabel(valuesPanel, "FtpPath", ftpPathCaption);
    ftpHostCaption = label(valuesPanel, "Label8");
    ftpHostValue = valueLabel(valuesPanel, "FtpHost", ftpHostCaption);
    ftpUserCaption = label(valuesPanel, "Label9");
    ftpUserValue = valueLabel(valuesPanel, "FtpUsername", ftpUserCaption);

    // The order of this list is the order on screen: the first pair lands in grid row 0, the next
    // in row 1. A new setting needs its pair here, or its labels never enter the grid.
    const QList<std::pair<QLabel *, QLabel *>> rows = {
        {customerIdCaption, customerIdValue}, {storeIdCaption, storeIdValue},
        {storeNameCaption, storeNameValue},   {cityCaption, cityValue},
        {emailCaption, emailValue},           {sort1Caption, sort1Value},
        {sort2Caption, sort2Value},           {countryCaption, countryValue},
        {dataFolderCaption, dataFolderValue}, {intervalCaption, intervalValue},
        {ftpPathCaption, ftpPathValue},       {ftpHostCaption, ftpHostValue},
        {ftpUserCaption, ftpUserValue}};
    int r = 0;
    for (const auto &row : rows) {
        grid->addWidget(row.first, r, 0);
        grid->addWidget(row.second, r, 1);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    // The FTP account is filled but never shown; only its captions are.
    for (QLabel *hidden : {ftpPathValue, ftpHostValue, ftpUserValue}) {
        // Retaining the size keeps the grid cells of the hidden values, so their rows keep their
        // height beside the visible captions. The explicit hide also holds when the dialog itself
        // is shown, since Qt then shows only children that were not hidden explicitly.
        QSizePolicy keep = hidden->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        hidden->setSizePolicy(keep);
        hidden->hide();
    }
    v->addWidget(valuesPanel, 1);

    buttonPanel = new QFrame(this);
    buttonPanel->setObjectName(QStringLiteral("Panel2"));
    auto *lower = new QHBoxLayout(buttonPanel);
    lower->setContentsMargins(6, 2, 6, 2);
    languageMenuBox = new QCheckBox(buttonPanel);
    languageMenuBox->setObjectName(QStringLiteral("CheckBox3"));
    saveButton = flatButton(buttonPanel, "SpeedButton1");
    // Nothing to save yet; the first toggle of the check box enables the button.
    saveButton->setEnabled(false);
    closeButton = flatButton(buttonPanel, "SpeedButton2");
    lower->addWidget(languageMenuBox);
    lower->addStretch(1);
    lower->addWidget(saveButton);
    lower->addWidget(closeButton);
    v->addWidget(buttonPanel);
}

// Can be called any number of times after buildControls. It sets captions only, apart from the
// interval, whose text contains a translated unit.
void SettingsOverview::retranslate()
{
    setWindowTitle(tr("Inställningar"));
    customerIdCaption->setText(tr("KundID"));
    storeIdCaption->setText(tr("ButiksId"));
    storeNameCaption->setText(tr("ButiksNamn"));
    cityCaption->setText(tr("Ort"));
    emailCaption->setText(tr("Email"));
    countryCaption->setText(tr("Land"));
    dataFolderCaption->setText(tr("Lokal sökväg"));
    intervalCaption->setText(tr("Intervall PDF hämtning"));
    ftpPathCaption->setText(tr("Ftp Sökväg"));
    ftpHostCaption->setText(tr("FTP Värd"));
    ftpUserCaption->setText(tr("FTP Användare"));
    languageMenuBox->setText(tr("Språkval via meny"));
    saveButton->setText(tr("Spara"));
    closeButton->setText(tr("Avsluta"));
    setAccessibleText(languageMenuBox, languageMenuBox->text(), tr("Visar språkvalet i Hjälp-menyn"));
    setAccessibleText(saveButton, saveButton->text(), tr("Sparar valet av språkmeny"));
    // The interval's unit is a caption too; the value stays the one shown.
    if (m_configurationShown)
        intervalValue->setText(intervalText(m_shownIntervalMs));
}

void SettingsOverview::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(e);
}

// Turns milliseconds into minutes: 300000 / 60 / 1000 gives 5, a whole number printed without
// decimals, and 90000 gives 1.5, printed with the locale's decimal sign. Zero is caught first
// because it stands for manual fetching and not for a length of time.
QString SettingsOverview::intervalText(uint32_t pdfTimerMs)
{
    if (pdfTimerMs == 0)
        return tr("Endast manuell hämtning");
    const double minutes = double(pdfTimerMs) / 60.0 / 1000.0;
    QLocale locale;
    // Without this option many locales would group the digits of long intervals: 60000000 ms is
    // 1000 minutes and is to read "1000", not "1 000" or "1,000".
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const QString number = minutes == std::floor(minutes) ? locale.toString(qulonglong(minutes))
                                                          : locale.toString(minutes, 'g', 15);
    return number + QLatin1Char(' ') + tr("Minuter");
}

void SettingsOverview::showConfiguration()
{
    const AppState &s = m_ctx.state;
    customerIdValue->setText(s.customerId);
    storeIdValue->setText(s.storeId);
    storeNameValue->setText(s.storeName);
    cityValue->setText(s.storeCity);
    emailValue->setText(s.storeEmail);
    sort1Caption->setText(s.sortName1);
    sort1Value->setText(s.storeSort1);
    sort2Caption->setText(s.sortName2);
    sort2Value->setText(s.storeSort2);
    countryValue->setText(s.country);
    dataFolderValue->setText(s.dataFolder);
    // The interval is remembered in milliseconds so that a language change can rebuild its text.
    // Reading the state again at that point could show a newer interval beside older values in the
    // other rows.
    m_configurationShown = true;
    m_shownIntervalMs = s.fetchIntervalMs;
    intervalValue->setText(intervalText(s.fetchIntervalMs));
    ftpPathValue->setText(s.publicationPath);
    ftpHostValue->setText(s.ftpHost);
    ftpUserValue->setText(s.ftpUsername);
}

// The base class handles the event first and its result is returned unchanged; the refresh on
// activation is an addition to it.
bool SettingsOverview::event(QEvent *e)
{
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate)
        onActivated();
    return r;
}

// Runs each time the window becomes active, so a tick that was not saved gives way to the state's
// value. setChecked emits toggled only when the value differs: an equal value leaves the save
// button as it is.
void SettingsOverview::onActivated()
{
    // A change made here counts as a click (enables "Spara").
    languageMenuBox->setChecked(m_ctx.state.languageMenu);
}

void SettingsOverview::onLanguageMenuToggled()
{
    saveButton->setEnabled(true);
}

// saveLanguageMenu catches nothing itself; the guard is around it only on this path, not when it
// is called directly.
void SettingsOverview::onSaveClicked()
{
    HandlerGuard::run(m_ctx, [this] { saveLanguageMenu(); });
}

void SettingsOverview::saveLanguageMenu()
{
    // A settings file that cannot be read is left alone, without a word.
    IniFile probe(m_ctx.codec);
    // The probe is loaded only to learn whether the file can be read, and its contents are not
    // used. Returning here leaves the state unchanged too, so the next activation puts the box
    // back to the old value.
    if (probe.load(m_ctx.state.settingsFilePath) == IniFile::LoadResult::Failed)
        return;
    // The state is set before the signal, so a directly connected slot already finds the new value
    // there. The signal goes out before the file is written, and clearing the box emits nothing.
    m_ctx.state.languageMenu = languageMenuBox->isChecked();
    if (m_ctx.state.languageMenu)
        emit languageMenuRequested();
    SettingsFile::writeLanguageMenu(m_ctx, m_ctx.state.languageMenu);
}

void SettingsOverview::onCloseClicked()
{
    close();
}
