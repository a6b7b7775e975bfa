#pragma once
// The main window's tracks: the caption, the selector and the track image on
// the tool bar. After the first activation's downloads the selector shows the
// installation's tracks (the standard entry last); picking one signs the run
// in as that track's customer and store on the engine, and the list, the
// print marks, printing, the fetch button and the timer follow it. Nothing is
// written to the settings: the next start is on the standard track again.

#include "session/SignIn.h"
#include "session/Tracks.h"

#include <QObject>
#include <QStringList>

struct AppContext;
struct AppState;
class Engine;
class FetchController;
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

    TrackSelector(AppContext &ctx, Engine &engine, const Controls &controls, QObject *parent = nullptr);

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
    // Reads the track file again on the engine and shows it: after a track
    // has been added or removed.
    void refresh();
    // The track image of the customer in use, centred and scaled to fit;
    // without one the picture stays as it is. A file that is not a metafile
    // raises LmvError; a picture that ends early is shown as far as it got,
    // the reason in the activity log.
    void showImage();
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

private:
    void finish(const AppState &state, const SignIn::Result &signedIn);
    void applyKinds(const QStringList &kinds);

    AppContext &m_ctx;
    Engine &m_engine;
    Controls m_c;
    bool m_switching = false;
    int m_standardIndex = -1; // the standard entry's place in the selector
};
