#pragma once
// InstallDialog, the installation (sign-in) dialog: the customer id, installation
// password and store id are checked against the service databases, then the
// account is activated (settings file, store marked installed) or the
// installation is aborted. The main window shows it modally during its first
// activation and acts on outcome() once it has closed.

#include "session/StoreSession.h"

#include <QDialog>

struct AppContext;
class AppHotKey;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;


class InstallDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Outcome { None, Activated, Aborted };

    InstallDialog(AppContext &ctx, QWidget *parent = nullptr);
    Outcome outcome() const { return m_outcome; }

    // Where the customer and store checks run; must be set before the dialog is shown.
    void setSession(StoreSession *session) { m_session = session; }
    // A check or the activation waits for the session.
    bool waiting() const { return m_waiting > 0; }

    // Handlers, as connected to the controls (each catches its own errors).
    void onActivated();
    void onCustomerIdEdited();
    void onPasswordEdited();
    void onStoreIdEdited();
    void onCheckClicked();
    void onActivateClicked();
    void onCancelClicked();
    void onHotKey();
    void onWebClicked();
    void clearSettings();

    // Controls, named as in the window's definition.
    QLabel *headingLabel = nullptr, *customerNameCaption = nullptr, *customerNameValue = nullptr,
           *countryCaption = nullptr, *countryValue = nullptr, *storeCaption = nullptr,
           *storeNameValue = nullptr, *errorText = nullptr, *customerIdCaption = nullptr,
           *passwordCaption = nullptr, *storeIdCaption = nullptr;
    QToolButton *webButton = nullptr;
    QLineEdit *customerIdField = nullptr, *passwordField = nullptr, *storeIdField = nullptr;
    QProgressBar *busyBar = nullptr;
    QPushButton *checkButton = nullptr, *activateButton = nullptr, *cancelButton = nullptr;
    AppHotKey *hotKey = nullptr; // created on the first activation

    // Whether each entry field holds text.
    bool customerIdTyped = false, passwordTyped = false, storeIdTyped = false;

protected:
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

signals:
    // A check or the activation has had its answer.
    void answered();

private:
    void beginWait();
    void endWait();
    void customerChecked(const StoreSession::InstallationCheck &r);
    void storeChecked(const StoreSession::InstallationCheck &r);

    void buildControls();
    // The designed captions in the language in use.
    void retranslate();
    void fieldChanged(bool &flag, const QLineEdit *field);
    void check();
    void activate();
    void abortInstallation();
    void deleteCustomerRegister();

    AppContext &m_ctx;
    StoreSession *m_session = nullptr;
    int m_waiting = 0; // requests to the session not yet answered
    Outcome m_outcome = Outcome::None;
};
