#pragma once
// RemoveTrackDialog, the remove-track dialog: lists the tracks of the
// standard track's track file, takes the marked one out, publishes the
// shortened file on the server and, if the user agrees, deletes the removed
// track's publications and register files. The main window shows it
// modeless from its menu and refreshes its selector after a save.

#include "session/StoreSession.h"

#include <QDialog>
#include <QStringList>
#include <QVector>
#include <functional>

struct AppContext;
class QComboBox;
class QLabel;
class QPushButton;

class RemoveTrackDialog : public QDialog
{
    Q_OBJECT
public:
    // engine: where the upload, the size check and the delete run;
    // closeDocument: gives the main window's viewer an empty document.
    RemoveTrackDialog(AppContext &ctx, StoreSession *session, std::function<void()> closeDocument,
                      QWidget *parent = nullptr);

    // Handlers, as connected to the controls (each catches its own errors).
    void onActivated();
    void onMarkClicked();
    void onSaveClicked();
    void onCloseClicked();

    // Controls, named as in the window's definition.
    QLabel *headingLabel = nullptr, *trackCaption = nullptr;
    QComboBox *trackList = nullptr;
    QPushButton *markButton = nullptr, *saveButton = nullptr, *closeButton = nullptr;

    // The track lines marked for removal since the last activation.
    QStringList markedLines() const;

signals:
    // The list has been filled from the local track file (after fetching it
    // from the server when it was missing), or the file is still missing.
    void listLoaded();
    // A save has ended: the dialog closed, or an error kept it open.
    void saveEnded();
    // A save has written the local track file (or removed it), also when an
    // error broke off publishing it afterwards.
    void trackFileChanged();

protected:
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    struct Mark
    {
        int index; // in m_lines
        QString line;
    };
    void buildControls();
    // The designed captions in the language in use.
    void retranslate();
    QString trackFilePath() const;
    void loadList();
    void fill(const QString &path);
    void save();
    void saved(const StoreSession::TrackFilePublished &result, const QVector<Mark> &marks, const QStringList &remaining);
    void removeTrackFiles(const QString &line, const QStringList &remaining);
    void setBusy(bool busy);

    AppContext &m_ctx;
    StoreSession *m_session = nullptr;
    std::function<void()> m_closeDocument;
    QStringList m_lines;   // the track file's lines as read, listed or not
    QVector<Mark> m_marks; // dropped at every activation and on closing
    bool m_busy = false;   // a download or a save is under way
};
