#pragma once
// AddTrackDialog, the add-track dialog: another customer's id and password
// and a store id of that customer are checked against the service
// databases; "Aktivera Konto" then appends the track to the standard track's
// track file, sends the file to the server and fetches the new track's image
// and group list; a track already in the file is refused. The main window
// shows it modeless from its menu and refreshes its selector after an add.

#include "session/StoreSession.h"

#include <QDialog>

struct AppContext;
class AppHotKey;
class StoreSession;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class AddTrackDialog : public QDialog
{
    Q_OBJECT
public:
    // verification: the window's customer and store checks; engine: where
    // the upload and the downloads run.
    AddTrackDialog(AppContext &ctx, StoreSession *session, QWidget *parent = nullptr);

    // Handlers, as connected to the controls (each catches its own errors).
    void onActivated();
    void onCustomerIdEdited();
    void onPasswordEdited();
    void onStoreIdEdited();
    void onCheckClicked();
    void onAddClicked();
    void onAbortClicked();
    void onHotKey();

    // Controls, named as in the window's definition.
    QLabel *headingLabel = nullptr, *headingLabel2 = nullptr, *customerNameValue = nullptr,
           *storeNameValue = nullptr, *countryValue = nullptr, *customerIdCaption = nullptr,
           *passwordCaption = nullptr, *storeIdCaption = nullptr;
    QLineEdit *customerIdField = nullptr, *passwordField = nullptr, *storeIdField = nullptr;
    QProgressBar *busyBar = nullptr;
    QPushButton *checkButton = nullptr, *addButton = nullptr, *abortButton = nullptr;
    AppHotKey *hotKey = nullptr; // created on the first activation

    // Whether each entry field holds text.
    bool customerIdTyped = false, passwordTyped = false, storeIdTyped = false;

signals:
    // A track has been added to the local track file.
    void trackFileChanged();
    // The server work of an added track (upload, image, group list) has ended.
    void transfersDone();
    // A check has had its answer.
    void checkEnded();

protected:
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void buildControls();
    // The designed captions in the language in use.
    void retranslate();
    void fieldChanged(bool &flag, const QLineEdit *field);
    void showResult(QLabel *label, const QString &text, bool refused);
    void check();
    void checked(const StoreSession::TrackCheck &r);
    void add();

    AppContext &m_ctx;
    StoreSession *m_session = nullptr;
    // Left for a box of its own (a question, the store password): coming
    // back from it is no new opening.
    bool m_leftForBox = false;
};
