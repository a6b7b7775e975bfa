/*
 * Lets the user pick tracks, take them out of the standard track's file and delete what they leave
 * on disk. Each activation of the window drops the marks and reads the list again, from the local
 * file or after a download. Marking only moves a line from the combo box to m_marks; save works
 * out the remaining lines and has the session publish them. The result arrives in saved, which
 * deletes the marked tracks' files only if no error came back. m_busy keeps activation and save
 * out while the session works.
 */
#include "ui/RemoveTrackDialog.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/LocalPaths.h"
#include "session/StoreSession.h"
#include "store/ServerLayout.h"
#include "store/ServerSpellings.h"
#include "store/TrackFile.h"
#include "ui/FlatButtons.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

Q_LOGGING_CATEGORY(lcRemoveTrack, "lumivara.removetrack")

namespace {

// A track folder that is a real folder directly in the data folder; a link
// to somewhere else is refused, so nothing outside the data folder goes.
bool ownFolder(const QString &folder, const QString &dataFolder)
{
    const QFileInfo fi(folder);
    if (folder.isEmpty() || !fi.exists())
        return false;
    if (!fi.isDir() || fi.isSymLink() ||
        QFileInfo(fi.canonicalFilePath()).absolutePath() != QDir(dataFolder).canonicalPath()) {
        qCWarning(lcRemoveTrack, "refused to clear %s: not a folder of the data folder", qPrintable(folder));
        return false;
    }
    return true;
}

// Regular files with the suffix in any letter case; links, folders and
// special files stay. A file that cannot be deleted stays as well.
void deleteFiles(const QString &folder, const QString &suffix)
{
    // Without the Subdirectories flag the iterator stays in this one folder.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // QDir::System also lists special files, so the type is checked again for each entry. The
        // suffix ".pdf" matches "A.PDF" too.
        if (!fi.isFile() || fi.isSymLink() || !fi.fileName().endsWith(suffix, Qt::CaseInsensitive))
            continue;
        if (!QFile::remove(fi.filePath()))
            qCWarning(lcRemoveTrack, "cannot delete %s", qPrintable(fi.filePath()));
    }
}

} // namespace

RemoveTrackDialog::RemoveTrackDialog(AppContext &ctx, StoreSession *session, std::function<void()> closeDocument,
                                     QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_session(session), m_closeDocument(std::move(closeDocument))
{
    setObjectName(QStringLiteral("DeleteTrack"));
    // Must come first: retranslate and the connections use the widgets created here.
    buildControls();
    retranslate();
    setStyleSheet(FlatButtons::styleSheet());

    connect(markButton, &QPushButton::clicked, this, &RemoveTrackDialog::onMarkClicked);
    connect(saveButton, &QPushButton::clicked, this, &RemoveTrackDialog::onSaveClicked);
    connect(closeButton, &QPushButton::clicked, this, &RemoveTrackDialog::onCloseClicked);
}

void RemoveTrackDialog::buildControls()
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(18, 16, 18, 16);
    v->setSpacing(8);
    // The window follows its size hint, so it grows and shrinks with the width of the combo box.
    v->setSizeConstraint(QLayout::SetFixedSize);

    headingLabel = new QLabel(this);
    headingLabel->setObjectName(QStringLiteral("Label1"));
    headingLabel->setTextFormat(Qt::PlainText);
    QFont bold = headingLabel->font();
    bold.setBold(true);
    headingLabel->setFont(bold);
    v->addWidget(headingLabel);

    trackCaption = new QLabel(this);
    trackCaption->setObjectName(QStringLiteral("lbTrack"));
    trackCaption->setTextFormat(Qt::PlainText);
    trackCaption->hide();
    v->addWidget(trackCaption);

    trackList = new QComboBox(this);
    trackList->setObjectName(QStringLiteral("cbTrack"));
    // A whole line ("customer id;name;store id") is readable at once; an
    // overlong one is cut rather than the window made wider than the screen.
    trackList->setMinimumContentsLength(44);
    trackList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    trackList->setMaximumWidth(720);
    v->addWidget(trackList);

    markButton = FlatButtons::create(this, "SpeedButton3");
    // Enabled by fill once there is a track to choose; the save button waits for the first mark.
    markButton->setEnabled(false);
    saveButton = FlatButtons::create(this, "SpeedButton1");
    saveButton->setEnabled(false);
    closeButton = FlatButtons::create(this, "SpeedButton2");
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(markButton);
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    v->addSpacing(4);
    v->addLayout(buttons);
}

void RemoveTrackDialog::retranslate()
{
    setWindowTitle(tr("Ta bort Spår"));
    headingLabel->setText(tr("Välj spår att ta bort."));
    trackCaption->setText(tr("Spår"));
    markButton->setText(tr("Markera borttagning"));
    saveButton->setText(tr("Spara och Publicera"));
    closeButton->setText(tr("Avsluta"));
}

void RemoveTrackDialog::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(e);
}

QStringList RemoveTrackDialog::markedLines() const
{
    QStringList out;
    for (const Mark &m : m_marks)
        out << m.line;
    return out;
}

// The base class handles the event first and its result is returned unchanged.
bool RemoveTrackDialog::event(QEvent *e)
{
    const bool r = QDialog::event(e);
    if (e->type() == QEvent::WindowActivate)
        onActivated();
    return r;
}

// Marks that were not saved are dropped here, whichever way the window is closed.
void RemoveTrackDialog::closeEvent(QCloseEvent *e)
{
    m_marks.clear();
    QDialog::closeEvent(e);
}

void RemoveTrackDialog::onActivated()
{
    // The end of the download or of the save fills the list or closes.
    if (m_busy)
        return;
    if (m_closeDocument)
        m_closeDocument();
    // Marks hold indexes into m_lines, which fill replaces; kept over a reload they could point at
    // other lines.
    m_marks.clear();
    HandlerGuard::run(m_ctx, [this] { loadList(); });
}

// An empty path tells loadList to give up and save to skip publishing.
QString RemoveTrackDialog::trackFilePath() const
{
    const AppState &s = m_ctx.state;
    // Before the installation's own store has passed its check there is no
    // standard track, and so no track file.
    if (s.defaultCustomerId.isEmpty() || s.defaultStoreId.isEmpty())
        return QString();
    return ServerLayout::localFile(ServerLayout::registerFolder(s.dataFolder, s.defaultCustomerId),
                                   ServerLayout::trackFileName(s.defaultCustomerId, s.defaultStoreId));
}

// An existing local copy is shown without asking the session. A download starts only when there is
// none, and needs both a session and a publication path.
void RemoveTrackDialog::loadList()
{
    const QString local = trackFilePath();
    if (local.isEmpty()) {
        qCWarning(lcRemoveTrack, "no track file of the standard track");
        emit listLoaded();
        return;
    }
    if (QFileInfo::exists(local)) {
        fill(local);
        emit listLoaded();
        return;
    }
    const AppState &s = m_ctx.state;
    if (!m_session || s.defaultPublicationPath.isEmpty()) {
        emit listLoaded();
        return;
    }
    const QString name = ServerLayout::trackFileName(s.defaultCustomerId, s.defaultStoreId);
    const QString localFolder = ServerLayout::registerFolder(s.dataFolder, s.defaultCustomerId);
    const QString remoteFolder = ServerLayout::registerFolder(s.defaultPublicationPath);
    setBusy(true);
    // The dialog may be destroyed before the download ends; the callback then finds a null pointer
    // and does nothing.
    QPointer<RemoveTrackDialog> self(this);
    m_session->downloadTrackFile(name, localFolder, remoteFolder, [self] {
            if (!self)
                return;
            self->setBusy(false);
            // The local copy is named as the download names it.
            const QString fetched = self->trackFilePath();
            // If the download left no file, the list stays as it was, and listLoaded still
            // follows.
            if (!fetched.isEmpty() && QFileInfo::exists(fetched))
                HandlerGuard::run(self->m_ctx, [&] { self->fill(fetched); });
            emit self->listLoaded();
        });
}

// Throws LmvError when the file cannot be read, before m_lines or the combo box is touched, so
// callers run it inside HandlerGuard.
void RemoveTrackDialog::fill(const QString &path)
{
    TrackFile file;
    QString error;
    if (!TrackFile::read(path, m_ctx.codec, &file, &error))
        throw LmvError(tr("Kan inte läsa filen: %1").arg(QDir::toNativeSeparators(path)) + QLatin1Char('\n') +
                       error);
    // Keeps every line, also those not offered below, because save writes the file back from this
    // list.
    m_lines = file.lines;
    const AppState &s = m_ctx.state;
    trackList->clear();
    for (int i = 0; i < m_lines.size(); ++i) {
        // The standard track is no entry of its own: it cannot be removed.
        // Its line, and a line too long to be a track, is kept in the file
        // as it is.
        if (!TrackFile::isTrackLine(m_lines.at(i)))
            continue;
        const TrackLine t = TrackLine::parse(m_lines.at(i));
        if (t.customerId == s.defaultCustomerId && t.storeId == s.defaultStoreId)
            continue;
        trackList->addItem(m_lines.at(i), i);
    }
    if (trackList->count() > 0)
        trackList->setCurrentIndex(0);
    markButton->setEnabled(trackList->count() > 0);
}

void RemoveTrackDialog::onMarkClicked()
{
    HandlerGuard::run(m_ctx, [this] {
        const int at = trackList->currentIndex();
        if (at < 0)
            return;
        // Row numbers shift when an item is removed, so the mark takes the stored line index, and
        // it must be read before removeItem.
        m_marks.append({trackList->itemData(at).toInt(), trackList->itemText(at)});
        trackList->removeItem(at);
        // removeItem can select a neighbouring row; clearing the selection means the next track
        // has to be chosen on purpose.
        trackList->setCurrentIndex(-1);
        saveButton->setEnabled(true);
        markButton->setEnabled(false);
    });
}

void RemoveTrackDialog::onSaveClicked()
{
    HandlerGuard::run(m_ctx, [this] { save(); });
}

void RemoveTrackDialog::save()
{
    if (m_busy)
        return;
    // A copy, because closing the window clears m_marks while the session may still be publishing.
    const QVector<Mark> marks = m_marks;
    QStringList remaining;
    for (int i = 0; i < m_lines.size(); ++i) {
        const bool marked =
            std::any_of(marks.cbegin(), marks.cend(), [i](const Mark &m) { return m.index == i; });
        if (!marked)
            remaining << m_lines.at(i);
    }

    // The file is written and published only when there is a local copy.
    const QString local = trackFilePath();
    if (local.isEmpty() || !QFileInfo::exists(local)) {
        saved({}, marks, remaining);
        return;
    }
    if (!m_session) {
        qCWarning(lcRemoveTrack, "remove-track dialog without a session: nothing saved");
        return;
    }
    const AppState &s = m_ctx.state;
    // Upload folder and file name come from other ServerLayout functions than the pair loadList
    // downloads with. Without a publication path the folder is passed empty.
    const QString remoteFolder = s.defaultPublicationPath.isEmpty()
                                     ? QString()
                                     : ServerLayout::registerUploadFolder(s.defaultPublicationPath);
    const QString name = ServerLayout::trackUploadFileName(s.defaultCustomerId, s.defaultStoreId);
    setBusy(true);
    QPointer<RemoveTrackDialog> self(this);
    m_session->publishTrackFile(local, remaining, remoteFolder, name,
                                [self, marks, remaining](const StoreSession::TrackFilePublished &r) {
                                    if (self)
                                        self->saved(r, marks, remaining);
                                });
}

// Works on the marks and lines handed over, not on the members, since close() and a new activation
// both clear m_marks.
void RemoveTrackDialog::saved(const StoreSession::TrackFilePublished &result, const QVector<Mark> &marks, const QStringList &remaining)
{
    setBusy(false);
    saveButton->setEnabled(false);
    // Told before the error check: the file may have been written even though a later step failed.
    if (result.written)
        emit trackFileChanged();
    if (!result.error.isEmpty()) {
        // The track's files stay; the dialog stays open.
        HandlerGuard::run(m_ctx, [&] { throw LmvError(result.error); });
        emit saveEnded();
        return;
    }
    // Unconfirmed sending without an error is only logged; the removal goes on.
    if (!result.sent)
        qCWarning(lcRemoveTrack, "the server's track file could not be confirmed");
    HandlerGuard::run(m_ctx, [&] {
        for (const Mark &m : marks)
            removeTrackFiles(m.line, remaining);
    });
    close();
    emit saveEnded();
}

// Deletes a customer's folders and image once no remaining line names that customer. If customer 7
// has two tracks and one is marked, the other is in remaining and everything stays; if both are
// marked, neither holds the files back.
void RemoveTrackDialog::removeTrackFiles(const QString &line, const QStringList &remaining)
{
    const TrackLine track = TrackLine::parse(line);
    const AppState &s = m_ctx.state;
    // The id is read from a text line and becomes part of paths that are deleted from, so a
    // refused id ends the removal before such a path is built.
    if (!LocalPaths::isSafeName(track.customerId)) {
        qCWarning(lcRemoveTrack) << "refused to delete files of track customer id" << track.customerId;
        return;
    }
    // Folders and image belong to the customer: another track of the same
    // customer, or the standard track, still uses them.
    bool shared = track.customerId == s.defaultCustomerId;
    for (const QString &other : remaining)
        shared = shared || TrackLine::parse(other).customerId == track.customerId;
    if (shared) {
        qCInfo(lcRemoveTrack, "files of customer %s kept: still in use by a track",
               qPrintable(track.customerId));
        return;
    }

    // Without a prompt the answer counts as no, and the .pdf and .txt files stay.
    const bool yes = m_ctx.prompt && m_ctx.prompt->confirmWarning(
                                         tr("Vill ta bort alla filer för Spår: ") + track.name, false);
    const QString pdfFolder = ServerLayout::publicationFolder(s.dataFolder, track.customerId);
    const QString regFolder = ServerLayout::registerFolder(s.dataFolder, track.customerId);
    if (ownFolder(pdfFolder, s.dataFolder)) {
        if (yes) {
            deleteFiles(pdfFolder, QStringLiteral(".pdf"));
            // The record of the server's spellings goes with the publications.
            QFile::remove(LocalPaths::join(pdfFolder, QString::fromLatin1(ServerSpellings::fileName)));
        }
        // Whatever deleteFiles left, such as a link or a file with another suffix, makes rmdir
        // fail and so keeps the folder.
        QDir().rmdir(pdfFolder); // only when empty
    }
    if (ownFolder(regFolder, s.dataFolder)) {
        if (yes)
            deleteFiles(regFolder, QStringLiteral(".txt"));
        QDir().rmdir(regFolder);
    }
    const QString image = ServerLayout::trackImagePath(m_ctx.programFolder, track.customerId);
    const QFileInfo imageInfo(image);
    // isSymLink is asked as well because isFile follows the link and is false for a broken one.
    // Removing a link leaves its target alone.
    if (!image.isEmpty() && (imageInfo.isFile() || imageInfo.isSymLink()) && !QFile::remove(image))
        qCWarning(lcRemoveTrack, "cannot delete %s", qPrintable(image));
}

// Going busy turns the mark and save buttons off, but ending it does not turn them on: fill and
// onMarkClicked decide that from the list and the marks.
void RemoveTrackDialog::setBusy(bool busy)
{
    m_busy = busy;
    trackList->setEnabled(!busy);
    closeButton->setEnabled(!busy);
    if (busy) {
        markButton->setEnabled(false);
        saveButton->setEnabled(false);
    }
}

void RemoveTrackDialog::onCloseClicked()
{
    close();
}
