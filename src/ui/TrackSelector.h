#pragma once
// The main window's tracks: the caption, the selector and the track image on
// the tool bar. After the first activation's downloads the selector shows the
// installation's tracks (the standard entry last); picking one signs the run
// in as that track's customer and store on the session, and the list, the
// print marks, printing, the fetch button and the timer follow it. Nothing is
// written to the settings: the next start is on the standard track again.
// The track image is read and drawn off the window's thread.

#include "session/SignIn.h"
#include "session/Tracks.h"

#include <QImage>

#include <QObject>
#include <QStringList>

struct AppContext;
struct AppState;
class FetchController;
class StoreSession;
class PublicationListView;
class QAction;
class QAbstractButton;
class QComboBox;
class QLabel;
class QTabBar;
class SettingsOverview;

class TrackSelector : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QLabel *caption = nullptr;     // lbTrack
        QComboBox *selector = nullptr; // cbTrack
        QLabel *image = nullptr;       // imTrack
        QComboBox *kindFilter = nullptr;
        QTabBar *statusTabs = nullptr;
        QAbstractButton *fetchButton = nullptr, *printButton = nullptr;
        QAction *printAction = nullptr;
        SettingsOverview *overview = nullptr;
        PublicationListView *list = nullptr;
        FetchController *fetch = nullptr;
    };

    TrackSelector(AppContext &ctx, StoreSession &session, const Controls &controls, QObject *parent = nullptr);

    // The selector as tracks has it: caption and selector shown when the
    // standard track's local track file exists, hidden otherwise; its
    // entries, the entry picked before kept when it is still there (else
    // none selected). A track file that could not be read gets its error
    // box once the selector is filled.
    void show(const Tracks::Selector &tracks);
    // The first activation's: the selector, then the track image of the
    // customer in use; an image that cannot be shown gets its error box and
    // leaves the selector as filled.
    void showAtStart(const Tracks::Selector &tracks);
    // Reads the track file again on the session and shows it: after a track
    // has been added or removed.
    void refresh();
    // The track image of the customer in use, centred and scaled to fit,
    // read and drawn on a worker thread; without one the picture stays as
    // it is. A file that is not a metafile gets its error box; a picture
    // that ends early is shown as far as it got, the reason in the activity
    // log. imageShown follows once the picture is in place (or left).
    void showImage();

    // The image of a track image file drawn into size at ratio: what the
    // worker thread does. error: the text of the error box, when any.
    struct Drawn
    {
        QImage image;
        QString error;
        QString logLine;
    };
    static Drawn draw(const QString &path, const QSize &size, qreal ratio);
    // The user picked entry index.
    void onPicked(int index);
    // The standard entry's text again, in the language in use; the
    // selection stays.
    void retranslate();

    // A switch is under way (between the pick and its end).
    bool switching() const { return m_switching; }

signals:
    // A switch has ended; ok is false when an error ended it (its box was shown).
    void switched(bool ok);
    void imageShown();

private:
    void finish(const SignIn::Result &signedIn);
    void applyKinds(const QStringList &kinds);

    AppContext &m_ctx;
    StoreSession &m_session;
    int m_imageAsked = 0; // the last image asked for; an earlier one arriving later is dropped
    Controls m_c;
    bool m_switching = false;
    int m_standardIndex = -1; // the standard entry's place in the selector
};
