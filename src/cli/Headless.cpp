/*
 * Runs the program's command-line modes without a window. readCommandLine sorts the program's
 * arguments, and run turns those of a mode into Options and hands them to a Run, whose execute
 * picks the method and makes the exit code from its result or exception. Modes that work on local
 * files need just the settings, while --sync, --list and --explain open the databases and sign in
 * first. One SessionCore serves the whole run, and moving to a track changes the state in its
 * context, which the later steps read. Results go to the out stream and messages through the
 * prompt.
 */
#include "cli/Headless.h"

#include "base/AppContext.h"
#include "base/FtpMask.h"
#include "base/LocalPaths.h"
#include "base/ProgramFolder.h"
#include "base/SettingsFile.h"
#include "cli/TerminalPrompt.h"
#include "session/FetchCycle.h"
#include "session/HealthReport.h"
#include "session/PrintJournal.h"
#include "session/PrintMarks.h"
#include "session/SessionCore.h"
#include "session/SignIn.h"
#include "session/StoreSession.h"
#include "session/SupportBundle.h"
#include "search/SearchQuery.h"
#include "search/SearchService.h"
#include "search/TextIndex.h"
#include "session/TrackDownloads.h"
#include "session/Tracks.h"
#include "store/DownloadMasks.h"
#include "store/PublicationList.h"
#include "store/PublicationName.h"
#include "store/PublicationTrash.h"
#include "store/ServerLayout.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSet>

#include <limits>
#include <memory>

namespace Headless {

namespace {

// Used twice: parse cuts the two dashes off with m + 2 to declare Qt options, and readCommandLine
// compares whole arguments with these strings. An entry must therefore begin with exactly two
// dashes. A new mode also needs its branch in execute, where a mode that is not tested for ends up
// in explain.
const char *const kModes[] = {"--sync", "--list", "--explain", "--restore", "--journal", "--search",
                              "--status", "--support-bundle"};
// The position is the tab's number: tabIndex returns it, list passes it to the listing, and
// tabNames uses it as a bit number. The order must therefore stay that of the tabs in
// PublicationList.
const char *const kTabNames[] = {"upcoming", "current", "ended"};

// usage() edits this text by looking for "usage: " and "--track works", so a change to either
// phrase here needs the same change there.
QString usageText()
{
    return QStringLiteral(
               "usage: lumivara-client [--home DIR] --sync [CID STOREID] [--track CID,STOREID | "
               "--all-tracks]\n"
               "       lumivara-client [--home DIR] --list [upcoming|current|ended] [--todo] [--kind K] "
               "[--track CID,STOREID]\n"
               "       lumivara-client [--home DIR] --explain FILE\n"
               "       lumivara-client [--home DIR] --restore [NAME]\n"
               "       lumivara-client [--home DIR] --journal\n"
               "       lumivara-client [--home DIR] --search WORDS...\n"
               "       lumivara-client [--home DIR] --status [--json]\n"
               "       lumivara-client [--home DIR] --support-bundle FILE\n"
               "--track works on one track of the installation's track file, --all-tracks on the\n"
               "installation's own track first and then the tracks of the file: each CID,STOREID once,\n"
               "at most %1 per run (the log names how many were left out).\n"
               "--list prints a line per publication, tab-separated: name, start, end, printed\n"
               "(yes/no), file name, changed since printed (yes/no), starts in days, ends in days\n"
               "(days from today, negative when past). --todo lists only what needs doing: upcoming\n"
               "and current publications not printed, or changed on the server since printed\n"
               "(both tabs unless one is named).\n"
               "--restore NAME puts a publication the fetch cycle removed back from the trash (kept\n"
               "30 days); without NAME it lists the trash.\n"
               "--journal lists the print records that wait to be sent (saved while the service could\n"
               "not be reached), one a line; --sync sends them first.\n"
               "--search prints file<TAB>page<TAB>context for each page of a local publication that\n"
               "holds all the words (letter case and accents ignored, the last word as a prefix).\n"
               "--status prints the installation's health (--json: one JSON object, see the README);\n"
               "its exit: 0 the last fetch cycle succeeded within two fetch intervals, 1 it failed,\n"
               "2 no installation, 3 it could not reach the server, 4 no cycle yet or the last success\n"
               "is older than two intervals. Neither it nor --support-bundle needs a server.\n"
               "--support-bundle FILE writes a zip for the help desk (passwords replaced by ****).\n"
               "exit: 0 done, 1 a transfer failed, print records still wait to be sent, or another\n"
               "      error, 2 installation or store refused, 3 database or server not reachable at all,\n"
               "      4 --search found nothing, 64 wrong arguments (--status has exit codes of its own)\n")
        .arg(MaxTracksPerRun);
}

struct Options
{
    // Keeps its two dashes, since execute and parse compare it in that form. Empty means that no
    // mode was named, which run answers with the usage text.
    QString mode;
    QStringList positional;
    QString kind;
    // Tells an empty filter given on purpose (--kind "") from no filter given: list passes the
    // first on as it is and replaces the second with the kind the window would start with.
    bool kindGiven = false;
    TrackLine track; // --track: customer and store id
    bool allTracks = false;
    bool todo = false; // --list --todo
    bool json = false; // --status --json
};

// An id from the command line names local folders and files: the rules of
// every name that comes from outside.
QString invalidId(const QString &what, const QString &id)
{
    // An empty string means "accepted" here and in invalidIds, optionAsValue and
    // checkWindowArguments; otherwise the text is the error to show.
    if (LocalPaths::isSafeName(id) && !id.contains(QLatin1Char(';')))
        return QString();
    // Both texts go into one arg call, which fills the places in a single pass. With two calls in
    // a row, an id typed as "%2" could be taken for a place to fill.
    return QStringLiteral("the %1 \"%2\" is not valid: an id is not empty, \".\" or \"..\" and holds no "
                          "/, \\, :, ; or control characters")
        .arg(what, id);
}

QString invalidIds(const QString &customerId, const QString &storeId)
{
    // One error at a time: the store id is looked at when the customer id has passed, so ".." with
    // an empty store id is reported for the ".." alone.
    const QString customer = invalidId(QStringLiteral("customer id"), customerId);
    return customer.isEmpty() ? invalidId(QStringLiteral("store id"), storeId) : customer;
}

// A value that is itself an option was meant as the next option, not as the value.
QString optionAsValue(const QString &option, const QString &value)
{
    if (!value.startsWith(QLatin1Char('-')))
        return QString();
    return QStringLiteral("%1 needs a value, not the option \"%2\"").arg(option, value);
}

// Expects a fresh Options, since a mode already set in it would count as a second one. The checks
// run from the general to the particular: Qt's syntax, a single mode, the arguments of that mode,
// then the options that belong to one mode. The first failure sets *error and ends the parse,
// leaving *o half filled. A command line without a mode can still return true, so the caller has
// to test o->mode as well.
bool parse(const QStringList &args, Options *o, QString *error)
{
    QCommandLineParser parser;
    // Lets options follow the ids or the tab, as in "--sync CID STOREID --all-tracks"; otherwise
    // "--all-tracks" would be counted as a third positional argument.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("kind filter"), QStringLiteral("K"));
    QList<QCommandLineOption> modes;
    for (const char *m : kModes)
        modes.append(QCommandLineOption(QString::fromLatin1(m + 2)));
    const QCommandLineOption track(QStringLiteral("track"), QStringLiteral("one track"),
                                   QStringLiteral("CID,STOREID"));
    const QCommandLineOption allTracks(QStringLiteral("all-tracks"), QStringLiteral("every track"));
    const QCommandLineOption todo(QStringLiteral("todo"), QStringLiteral("only what needs doing"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("status as JSON"));
    parser.addOptions(modes);
    parser.addOption(todo);
    parser.addOption(json);
    parser.addOption(kind);
    parser.addOption(track);
    parser.addOption(allTracks);
    // Qt skips the first entry as the program's name. The name put in front keeps the first real
    // argument from being lost.
    if (!parser.parse(QStringList{QStringLiteral("lumivara-client")} + args)) {
        *error = parser.errorText();
        return false;
    }
    // isSet tells whether an option occurred, not how often, so "--sync --sync" counts as one mode
    // while "--sync --list" is refused.
    for (const QCommandLineOption &m : qAsConst(modes)) {
        if (!parser.isSet(m))
            continue;
        if (!o->mode.isEmpty()) {
            *error = QStringLiteral("only one of --sync, --list, --explain, --restore, --journal, --search, "
                                    "--status and --support-bundle");
            return false;
        }
        o->mode = QStringLiteral("--") + m.names().first();
    }
    o->positional = parser.positionalArguments();
    o->kindGiven = parser.isSet(kind);
    o->kind = parser.value(kind);
    // An option that was not given has an empty value and passes this test, so the loop need not
    // ask which of the two are set.
    for (const QCommandLineOption &valued : {kind, track}) {
        *error = optionAsValue(QStringLiteral("--") + valued.names().first(), parser.value(valued));
        if (!error->isEmpty())
            return false;
    }
    if (o->mode == QLatin1String("--sync") && !(o->positional.isEmpty() || o->positional.size() == 2)) {
        *error = QStringLiteral("--sync takes no arguments or CID and STOREID");
        return false;
    }
    // Refused here, before a database is opened: the customer id later names data folders in
    // signIn.
    if (o->mode == QLatin1String("--sync") && o->positional.size() == 2) {
        *error = invalidIds(o->positional.at(0), o->positional.at(1));
        if (!error->isEmpty())
            return false;
    }
    if (o->mode == QLatin1String("--list") && o->positional.size() > 1) {
        *error = QStringLiteral("--list takes one tab at most");
        return false;
    }
    if (o->mode == QLatin1String("--explain") && o->positional.size() != 1) {
        *error = QStringLiteral("--explain takes one file name");
        return false;
    }
    if (o->mode == QLatin1String("--journal") && !o->positional.isEmpty()) {
        *error = QStringLiteral("--journal takes no arguments");
        return false;
    }
    if (o->mode == QLatin1String("--restore") && o->positional.size() > 1) {
        *error = QStringLiteral("--restore takes one file name at most");
        return false;
    }
    // The words are counted, not the arguments, since a quoted pair of blanks is one argument but
    // gives nothing to look for.
    if (o->mode == QLatin1String("--search") && SearchQuery::words(o->positional.join(QLatin1Char(' '))).isEmpty()) {
        *error = QStringLiteral("--search takes the words to look for");
        return false;
    }
    if (o->mode == QLatin1String("--status") && !o->positional.isEmpty()) {
        *error = QStringLiteral("--status takes no arguments");
        return false;
    }
    if (o->mode == QLatin1String("--support-bundle") && o->positional.size() != 1) {
        *error = QStringLiteral("--support-bundle takes one file name");
        return false;
    }
    o->json = parser.isSet(json);
    if (o->json && o->mode != QLatin1String("--status")) {
        *error = QStringLiteral("--json belongs to --status");
        return false;
    }
    if (o->kindGiven && o->mode != QLatin1String("--list")) {
        *error = QStringLiteral("--kind belongs to --list");
        return false;
    }
    o->todo = parser.isSet(todo);
    if (o->todo && o->mode != QLatin1String("--list")) {
        *error = QStringLiteral("--todo belongs to --list");
        return false;
    }
    o->allTracks = parser.isSet(allTracks);
    if (o->allTracks && o->mode != QLatin1String("--sync")) {
        *error = QStringLiteral("--all-tracks belongs to --sync");
        return false;
    }
    if (parser.isSet(track)) {
        const QStringList ids = parser.value(track).split(QLatin1Char(','));
        if (o->mode == QLatin1String("--explain") || o->mode == QLatin1String("--restore") ||
            o->mode == QLatin1String("--journal") || o->allTracks) {
            *error = QStringLiteral("--track belongs to --sync or --list, without --all-tracks");
            return false;
        }
        // "1001,7" splits into two parts. "1001" gives one and "1001,7,2" three, and both are
        // refused, as is an empty half such as ",7".
        if (ids.size() != 2 || ids.at(0).isEmpty() || ids.at(1).isEmpty()) {
            *error = QStringLiteral("--track takes CID,STOREID");
            return false;
        }
        *error = invalidIds(ids.at(0), ids.at(1));
        if (!error->isEmpty())
            return false;
        // Set after the checks have passed, so a customerId that is not empty means that --track
        // was given; sync and list test just that.
        o->track.customerId = ids.at(0);
        o->track.storeId = ids.at(1);
    }
    return true;
}

// Qt's own options, which QApplication takes off the window's command line;
// Qt reads them with one dash or two.
bool isQtOption(const QString &arg, bool *takesValue)
{
    static const char *const valued[] = {"platform",
                                         "platformpluginpath",
                                         "platformtheme",
                                         "plugin",
                                         "qwindowgeometry",
                                         "geometry",
                                         "qwindowicon",
                                         "icon",
                                         "qwindowtitle",
                                         "title",
                                         "session",
                                         "display",
                                         "name",
                                         "style",
                                         "stylesheet",
                                         "qmljsdebugger"};
    // "sync" here is Qt's own -sync. The mode --sync would match it too, with its dashes taken
    // off, but readCommandLine recognises the mode first and then does not check the window's
    // arguments.
    static const char *const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
    // "--platform=xcb" loses its dashes and is then cut at the "=", which leaves "platform" to
    // look up; the value is inline, so the next argument is not used up. For "-platform xcb"
    // *takesValue becomes true and the caller must skip one argument.
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    const bool inlineValue = name.contains(QLatin1Char('='));
    name = name.section(QLatin1Char('='), 0, 0);
    for (const char *v : valued) {
        if (name == QLatin1String(v)) {
            *takesValue = !inlineValue;
            return true;
        }
    }
    for (const char *f : flags) {
        // A flag takes no value, so "-reverse=1" matches nothing here and is reported as an
        // unknown option.
        if (name == QLatin1String(f) && !inlineValue) {
            *takesValue = false;
            return true;
        }
    }
    return false;
}

// The window's arguments: Qt's options and the identity for one run (ids
// collects them as given).
QString checkWindowArguments(const QStringList &args, QStringList &ids)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // A lone dash counts as an id and not as an option.
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            ids << arg;
            continue;
        }
        bool takesValue = false;
        if (!isQtOption(arg, &takesValue))
            return QStringLiteral("unknown option \"%1\"").arg(arg);
        if (!takesValue)
            continue;
        if (i + 1 >= args.size())
            return QStringLiteral("%1 needs a value").arg(arg);
        if (const QString e = optionAsValue(arg, args.at(i + 1)); !e.isEmpty())
            return e;
        // Steps over the option's value, which would otherwise be collected as an id: "-style
        // fusion 1001 7" has to leave 1001 and 7 in ids, not fusion and 1001.
        ++i;
    }
    // Only two ids, both given, replace the settings' identity (the rest is ignored).
    if (ids.size() < 2 || ids.at(0).isEmpty() || ids.at(1).isEmpty())
        return QString();
    return invalidIds(ids.at(0), ids.at(1));
}

// The comparison is exact, so "Current" is as unknown as a misspelt name; both give -1, which list
// answers with the Usage code.
int tabIndex(const QString &name)
{
    for (int i = 0; i < 3; ++i) {
        if (name == QLatin1String(kTabNames[i]))
            return i;
    }
    return -1;
}

// Bit i stands for the tab kTabNames[i]: 3 (binary 011) gives "upcoming,current", and 0 gives
// "none". A publication can thus be named in several tabs at once.
QString tabNames(unsigned bits)
{
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        if (bits & (1u << i))
            names.append(QLatin1String(kTabNames[i]));
    }
    return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char(','));
}

// One run: the program's context and the core objects the window would hold.
class Run
{
    // Gives tr() to a class that is not a QObject. The name in brackets is the context under which
    // the translations are looked up, so changing it would leave the Swedish source texts in every
    // language.
    Q_DECLARE_TR_FUNCTIONS(Headless)

public:
    Run(const QString &programFolder, const QString &deploymentFolder, FILE *out, FILE *err,
        const Clock *clock)
        : m_out(out), m_prompt(err), m_core(context(programFolder, deploymentFolder), &m_status, &m_prompt),
          m_ctx(m_core.ctx)
    {
        // The context keeps a pointer, so a clock passed in must outlive this object. Without one
        // it points at the member m_clock, and the callbacks below capture this; a Run must
        // therefore stay where it was made and not be copied or moved.
        m_ctx.clock = clock ? clock : &m_clock;
        // Hears of failed transfers outside a fetch cycle too. list depends on that: it runs no
        // cycle and reads the counter to learn whether the print marks arrived.
        m_core.onFailedTransfer([this](const QString &reply) {
            ++m_failedTransfers;
            m_lastFailure = reply;
        });
        // Each cycle sends what waits in the print journal first.
        m_core.cycle.setJournalSender([this] { sendJournal(); });
    }

    // Saving here covers the early returns and the errors as well as the normal end. run has its
    // exit code by then, so a log file that cannot be written is reported but does not change the
    // code.
    ~Run()
    {
        if (m_writesLog)
            saveLog();
    }

    int execute(const Options &o)
    {
        return guarded([&] {
            // The trash is local: no database or server is needed for it.
            if (o.mode == QLatin1String("--restore"))
                return restore(o);
            // The installation's state as it lies on the disk: no server is asked.
            // Both only read: the log file they report on is left as it is.
            m_writesLog =
                !(o.mode == QLatin1String("--status") || o.mode == QLatin1String("--support-bundle"));
            if (o.mode == QLatin1String("--status"))
                return status(o);
            if (o.mode == QLatin1String("--support-bundle"))
                return supportBundle(o);
            if (o.mode == QLatin1String("--journal"))
                return journal();
            if (o.mode == QLatin1String("--search"))
                return search(o);
            // The remaining modes need the databases. rc is returned as it is, so a failed opening
            // keeps its own exit code.
            if (int rc = open(); rc != Ok)
                return rc;
            if (o.mode == QLatin1String("--sync"))
                return sync(o);
            if (o.mode == QLatin1String("--list"))
                return list(o);
            // No test is needed for --explain: run refuses an empty mode, and parse takes modes
            // from kModes alone, the others of which are handled above.
            return explain(o);
        });
    }

private:
    // The exit code of work, or of the error that ended it (said on the terminal).
    template <typename Work> int guarded(Work work)
    {
        // The handlers are tried from top to bottom, so the ones for ProgramEnd and LmvError must
        // stand before their base std::exception. syncAllTracks uses this method for single tracks
        // as well, which turns one track's error into a code and lets the loop go on.
        try {
            return work();
        } catch (const ProgramEnd &) {
            // A refused or cancelled store password.
            return Refused;
        } catch (const FetchServerError &e) {
            say(e.text());
            return Unreachable;
        } catch (const LmvError &e) {
            say(e.text());
            return SessionCore::isDatabaseError(e) ? Unreachable : TransferFailed;
        } catch (const std::exception &e) {
            say(QString::fromLocal8Bit(e.what()));
            return TransferFailed;
        }
    }

    // The prompt writes to the err stream it was made with, so messages stay out of the
    // tab-separated lines that print sends to m_out.
    void say(const QString &text) { m_prompt.error(text); }
    void print(const QString &line)
    {
        // UTF-8 whatever the system's code page, so that a script reads the same bytes everywhere;
        // the usage text, meant for a person, is written in the local encoding instead.
        const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out);
        // Hands over each line at once, since output to a pipe or file is usually buffered and a
        // long fetch would otherwise show nothing until its end.
        std::fflush(m_out);
    }

    void readSettings()
    {
        m_ctx.activityLog.clear();
        m_ctx.state.settingsFilePath =
            LocalPaths::resolve(m_ctx.programFolder, QString::fromLatin1(SettingsFile::fileName));
        // The defaults come first because a missing settings file changes nothing: what
        // applyDefaults puts in is then what the run works with. The path above has to be set
        // before the file is read.
        SettingsFile::applyDefaults(m_ctx);
        SettingsFile::readSettings(m_ctx);
    }

    // Lists the trash of the installation's customer, or puts one publication back.
    // The local publications' text index brought up to date in place, then
    // searched: one line per page that holds the words.
    int search(const Options &o)
    {
        readSettings();
        const AppState &s = m_ctx.state;
        if (s.customerId.isEmpty()) {
            say(QStringLiteral("No installation: the settings file names no customer id."));
            return Refused;
        }
        // The folder belongs to the customer in the settings, so pages of a track's publications
        // in another folder are not among the hits.
        const QString folder = ServerLayout::publicationFolder(s);
        TextIndex index(StoreSession::textIndexFile(s.dataFolder));
        QString why;
        if (index.open(&why) == TextIndex::Opened::Failed) {
            say(QStringLiteral("The text index %1 cannot be opened: %2")
                    .arg(QDir::toNativeSeparators(index.file()), why));
            return TransferFailed;
        }
        QStringList gone;
        // staleFiles is called once, before the loop's first turn, and fills gone besides the list
        // it returns. Both loops must end before the search, or it would miss new pages and still
        // find those of deleted files.
        for (const QString &path : SearchService::staleFiles(index, folder, &gone))
            SearchService::indexFile(index, path);
        for (const QString &path : qAsConst(gone))
            index.drop(path);
        // The largest int as the limit means that the list of hits is not cut short.
        const QVector<TextIndex::Hit> hits =
            index.searchFolder(o.positional.join(QLatin1Char(' ')), folder, std::numeric_limits<int>::max());
        // Tested before the hits are: a search that failed may have none, and would otherwise end
        // with the code for "nothing found".
        if (!index.lastError().isEmpty()) {
            say(QStringLiteral("The text index could not be searched: %1").arg(index.lastError()));
            return TransferFailed;
        }
        // Pages are counted from 0 in the index and from 1 in the output, so page 0 is printed as
        // 1.
        for (const TextIndex::Hit &h : hits)
            print(QStringLiteral("%1\t%2\t%3").arg(QFileInfo(h.path).fileName()).arg(h.page + 1).arg(TextIndex::plain(h.context)));
        return hits.isEmpty() ? NothingFound : Ok;
    }

    int restore(const Options &o)
    {
        readSettings();
        const AppState &s = m_ctx.state;
        if (s.customerId.isEmpty()) {
            say(QStringLiteral("No installation: the settings file names no customer id."));
            return Refused;
        }
        const PublicationTrash trash(s.dataFolder, s.customerId);
        if (o.positional.isEmpty()) {
            for (const PublicationTrash::Entry &e : trash.entries())
                print(e.name + QLatin1Char('\t') + e.removed.toString(Qt::ISODate));
            return Ok;
        }
        const QString name = o.positional.first();
        // The name is used inside the trash and the publication folder, so something like
        // "../x.pdf" must not get through. It counts as a wrong argument (Usage), not as a failed
        // restore.
        if (!LocalPaths::isSafeName(name)) {
            say(QStringLiteral("\"%1\" is not a file name").arg(name));
            return Usage;
        }
        const PublicationTrash::Restore r = trash.restore(ServerLayout::publicationFolder(s), name);
        switch (r.outcome) {
        case PublicationTrash::Outcome::Restored:
            // The entry reaches the log file when the Run is destroyed, provided the settings ask
            // for a log file.
            m_ctx.activityLog.add(
                QStringLiteral("Restored %1 from the trash").arg(QDir::toNativeSeparators(r.path)));
            print(QStringLiteral("restored\t") + QDir::toNativeSeparators(r.path));
            return Ok;
        case PublicationTrash::Outcome::NotInTrash:
            say(QStringLiteral(
                    "%1 is not in the trash of customer %2 (%3); --restore without a name lists it")
                    .arg(name, s.customerId, QDir::toNativeSeparators(trash.folder())));
            return TransferFailed;
        case PublicationTrash::Outcome::AlreadyThere:
            say(QStringLiteral("%1 is in the publication folder already: %2")
                    .arg(name, QDir::toNativeSeparators(r.path)));
            return TransferFailed;
        // Leaves the switch for the message below, which gives the reason. There is no default
        // branch, so an outcome added later without a case would end there too.
        case PublicationTrash::Outcome::Failed:
            break;
        }
        say(QStringLiteral("%1 could not be restored: %2").arg(name, r.reason));
        return TransferFailed;
    }

    // Lists the print records that wait to be sent, oldest first.
    int journal()
    {
        readSettings();
        const PrintJournal journal(m_ctx.state.dataFolder);
        const PrintJournal::Contents c = journal.read();
        // Printed before the result is judged, so the entries that could be read are shown even
        // when the run then ends with an error. Nothing is sent or changed here.
        for (const PrintJournal::Entry &e : c.entries)
            print(e.describe());
        if (!c.ok) {
            say(QStringLiteral("The print journal %1 cannot be read: %2")
                    .arg(QDir::toNativeSeparators(journal.path()), c.error));
            return TransferFailed;
        }
        if (c.unreadable > 0) {
            say(QStringLiteral("%1 line(s) of the print journal %2 cannot be read; the entries above "
                               "are those it holds")
                    .arg(c.unreadable)
                    .arg(QDir::toNativeSeparators(journal.path())));
            return TransferFailed;
        }
        return Ok;
    }

    // The print journal and the pending print marks sent; a line when there was any.
    void sendJournal()
    {
        // Runs once in a full signIn and again as the sender the cycle was given, and replaces
        // m_journal each time. journalCode thus judges the latest sending, and records that failed
        // at sign-in but went out with the cycle do not fail the run.
        m_journal = m_core.sendJournal();
        if (m_journal.waiting == 0 && m_journal.failure.isEmpty())
            return;
        print(QStringLiteral("journal\tsent %1\tleft %2").arg(m_journal.sent).arg(m_journal.left));
    }

    // After a sync: records that could not be sent fail the run.
    int journalCode(int rc)
    {
        // Both must hold for the run to fail: records are left and there is a reason why.
        if (m_journal.left == 0 || m_journal.failure.isEmpty())
            return rc;
        say(QStringLiteral("%1 print record(s) still wait to be sent: %2")
                .arg(m_journal.left)
                .arg(m_journal.failure));
        // qMax relies on the codes rising with their gravity: an rc of 0 becomes 1, while 3 (not
        // reachable) stays 3.
        return qMax(rc, int(TransferFailed));
    }

    int status(const Options &o)
    {
        readSettings();
        const HealthReport report = HealthReport::collect(m_ctx);
        // Compact JSON is a single line, and print ends it with a line break. The text form goes
        // out as it stands, without one added.
        if (o.json)
            print(QString::fromUtf8(QJsonDocument(report.json()).toJson(QJsonDocument::Compact)));
        else
            std::fputs(report.text().toUtf8().constData(), m_out);
        // The numbers of the health values are the exit codes that the usage text promises, so
        // renumbering them would change what scripts see.
        return int(report.health);
    }

    int supportBundle(const Options &o)
    {
        readSettings();
        // A relative name is taken from the current directory, not from the program folder, and
        // the full path is what gets reported.
        const QString path = QFileInfo(o.positional.first()).absoluteFilePath();
        const SupportBundle::Result r = SupportBundle::write(m_ctx, path);
        if (!r.ok) {
            say(r.error);
            return TransferFailed;
        }
        print(QStringLiteral("written\t") + QDir::toNativeSeparators(r.path));
        return Ok;
    }

    // What the main window's creation does: databases, settings.
    int open()
    {
        // The deployment file was loaded in the constructor, outside guarded, and its error has
        // waited as a text. Because it is reported here, --restore, --status and the other modes
        // that do not call open() are not stopped by it.
        if (!m_ctx.deploy.error.isEmpty()) {
            say(m_ctx.deploy.error);
            return TransferFailed;
        }
        const SessionCore::Opened opened = m_core.open();
        if (!opened.ok) {
            say(tr("Kan inte ansluta till databasen. Programmet avslutas.") + QLatin1Char(' ') +
                opened.object + QStringLiteral(": ") + opened.driverText);
            return Unreachable;
        }
        // Must come before signIn, which takes the customer and store id from the state filled
        // here when the command line gave none.
        readSettings();
        m_core.checkStartupObjects();
        return Ok;
    }

    // The first activation's sign-in, without dialogs. With full, also the
    // data folders and the track downloads, as the window makes them.
    int signIn(const QStringList &identity, bool full)
    {
        // A reference, so that the test below sees the ids that takeArguments has put into the
        // state. identity is empty for --list and --explain, which work with the ids of the
        // settings file.
        AppState &s = m_ctx.state;
        SignIn::takeArguments(m_ctx, identity);
        if (s.customerId.isEmpty() || s.storeId.isEmpty()) {
            say(QStringLiteral("No installation: the settings file names no customer and store id "
                               "(give CID STOREID, or install with the window first)."));
            return Refused;
        }
        const SignIn::Result r = m_core.verify();
        // Kept for windowKind. signInTrack replaces them, so the filter belongs to whoever signed
        // in last.
        m_kinds = r.kinds;
        if (!r.clockWarning.isEmpty())
            m_prompt.warning(r.clockWarning);
        if (!r.storeActive) {
            say(tr("ButiksID ej aktiverat.") + QStringLiteral(" (") + s.storeId + QLatin1Char(')'));
            return Refused;
        }
        // Folders only for ids the database has accepted.
        if (full)
            SignIn::makeDataFolders(s.dataFolder, s.customerId);
        // A sync sends the prints saved while the service was out of reach
        // before anything else.
        if (full)
            sendJournal();
        // After the store check: on a first run with the ids on the command
        // line only the verified store names the folder of the track file.
        if (full)
            TrackDownloads::fetch(m_ctx, m_core.transfer);
        return Ok;
    }

    // Moves the run, signed in as the installation, to the track of the
    // installation's track file with the ids of wanted. full: with the
    // track's folders and image, as a switch in the window has them.
    int useTrack(const TrackLine &wanted, bool full)
    {
        const Tracks::Selector tracks = Tracks::load(m_ctx);
        if (!tracks.error.isEmpty()) {
            say(tracks.error);
            return TransferFailed;
        }
        const QStringList &entries = tracks.entries;
        // The ids must match exactly, letter case included. What goes on to signInTrack is the
        // file's line and not wanted, which holds just the two ids typed on the command line.
        for (const QString &entry : entries) {
            const TrackLine line = TrackLine::parse(entry);
            if (line.customerId == wanted.customerId && line.storeId == wanted.storeId)
                return signInTrack(line, full);
        }
        say(QStringLiteral("%1,%2 is not a track of this installation (its track file lists %3)")
                .arg(wanted.customerId, wanted.storeId,
                     entries.isEmpty() ? QStringLiteral("none") : entries.join(QStringLiteral(" | "))));
        return Refused;
    }

    int signInTrack(const TrackLine &line, bool full)
    {
        AppState &s = m_ctx.state;
        // pick puts the track into the state, so from here on s holds the track's ids and the
        // messages below name its store.
        if (!Tracks::pick(m_ctx, s, line)) {
            say(QStringLiteral("Track \"%1\" refused: it needs a customer and a store id that can name "
                               "local folders")
                    .arg(line.text()));
            return Refused;
        }
        // --list passes full as false and gets the check of the ids alone; the folders and the
        // image of a track are for --sync.
        const SignIn::Result r = full ? m_core.signInTrack().signIn : m_core.verify(SignIn::Identity::Track);
        m_kinds = r.kinds;
        if (!r.storeActive) {
            say(tr("ButiksID ej aktiverat.") + QStringLiteral(" (") + s.storeId + QLatin1Char(')'));
            return Refused;
        }
        return Ok;
    }

    // The kind filter the window starts with: the first of the customer's kinds.
    QString windowKind() const { return m_kinds.isEmpty() ? QString() : m_kinds.first(); }

    int sync(const Options &o)
    {
        // The track downloads and the fetch cycle on one logon.
        const TrackDownloads::OneLogon logon(m_core.transfer);
        // Signs in as the installation even when --track names another store, because the track
        // file in which useTrack looks up the ids belongs to the installation.
        if (int rc = signIn(o.positional, true); rc != Ok)
            return rc;
        if (o.allTracks)
            return journalCode(syncAllTracks());
        if (!o.track.customerId.isEmpty()) {
            if (int rc = useTrack(o.track, true); rc != Ok)
                return rc;
        }
        return journalCode(cycle(QString()));
    }

    // The installation's own track first, whatever the track file holds; then
    // the tracks of the file, each pair of ids once and at most
    // MaxTracksPerRun of them, each with a summary line naming it. A track's
    // ids are checked before anything of it is fetched, and its image and
    // its cycle share one logon. The exit code is the worst of them.
    int syncAllTracks()
    {
        // A copy, not a reference: signing in to a track overwrites the state, and this copy
        // brings the installation's values back before the next track and at the end.
        const AppState own = m_ctx.state;
        auto ids = [](const AppState &s) { return s.customerId + QLatin1Char(',') + s.storeId; };
        // Not wrapped in guarded, unlike the tracks below: an exception from the installation's
        // own cycle goes up to execute and ends the run before a track is begun.
        int worst = cycle(ids(own));

        const Tracks::Selector tracks = Tracks::load(m_ctx);
        if (!tracks.error.isEmpty()) {
            say(tracks.error);
            worst = qMax(worst, int(TransferFailed));
        }
        QList<TrackLine> chosen;
        QSet<QString> seen;
        int left = 0;
        for (const QString &entry : tracks.entries) {
            const TrackLine line = TrackLine::parse(entry);
            if (entry.isEmpty() ||
                (line.customerId == own.defaultCustomerId && line.storeId == own.defaultStoreId))
                continue; // the standard entry: done first
            // A field holds no ";": the pair names the track unambiguously.
            const QString key = line.customerId + QLatin1Char(';') + line.storeId;
            // Tested before the limit, so a repeated pair neither takes a place nor adds to left.
            // With a limit of 3, the entries A, B, A, C, D choose A, B and C and leave one, D.
            if (seen.contains(key))
                continue;
            seen.insert(key);
            if (chosen.size() < MaxTracksPerRun)
                chosen.append(line);
            else
                ++left;
        }
        // Tracks left out are logged and said but do not change the exit code.
        if (left > 0) {
            const QString text =
                QStringLiteral("%1 more track(s) of the track file left for later: at most %2 "
                               "tracks are fetched in one run")
                    .arg(left)
                    .arg(MaxTracksPerRun);
            m_ctx.activityLog.add(text);
            say(text);
        }

        for (const TrackLine &line : qAsConst(chosen)) {
            // Without this, a track would be picked from the state its predecessor left behind.
            m_ctx.state = own;
            // Keeps one track's error from stopping the others. With the codes 0, 3 and 0 for
            // three tracks, all three are tried and the run ends with 3.
            const int rc = guarded([&] {
                const TrackDownloads::OneLogon logon(m_core.transfer);
                const int signedIn = signInTrack(line, true);
                return signedIn == Ok ? cycle(ids(m_ctx.state)) : signedIn;
            });
            // cycle has printed its own summary before it returns either of these two codes. The
            // line here names a track that was refused (2) or could not be reached (3).
            if (rc != Ok && rc != TransferFailed)
                print(QStringLiteral("summary\t%1,%2\tnot fetched (exit %3)")
                          .arg(line.customerId, line.storeId)
                          .arg(rc));
            worst = qMax(worst, rc);
        }
        m_ctx.state = own;
        return worst;
    }

    // One manual fetch cycle for the identity in use; track names it in the summary.
    int cycle(const QString &track)
    {
        // The same counters serve one track after another, so they start at zero here; otherwise
        // one track's failures would be charged to the next.
        m_fetched = m_removed = m_failedTransfers = 0;
        m_lastFailure.clear();
        // Run is not a QObject, so the cycle object stands in as the receiver, and the two
        // disconnect calls below find the connections by it.
        QObject::connect(&m_core.cycle, &FetchCycle::fileFetched, &m_core.cycle, [this](const QString &name) {
            ++m_fetched;
            print(QStringLiteral("fetched\t") + name);
        });
        QObject::connect(&m_core.cycle, &FetchCycle::fileRemoved, &m_core.cycle, [this](const QString &name) {
            ++m_removed;
            print(QStringLiteral("removed\t") + name);
        });
        // Stands in for the window: the tab is fixed, and a rebuild goes straight to the listing.
        // windowKind is asked when the hook runs, so it gives the kinds of the identity then
        // signed in.
        FetchCycle::Hooks hooks;
        hooks.currentTab = [] { return int(PublicationList::Aktuella); };
        hooks.rebuildList = [this](int tab) { m_core.listing(tab, windowKind()); };
        m_core.cycle.setHooks(hooks);
        m_core.cycle.manualFetch();
        // The next track connects to the same cycle object again; with the old connections still
        // there, each of its files would be printed and counted twice.
        QObject::disconnect(&m_core.cycle, &FetchCycle::fileFetched, &m_core.cycle, nullptr);
        QObject::disconnect(&m_core.cycle, &FetchCycle::fileRemoved, &m_core.cycle, nullptr);
        // The round trips of the run so far: its sign-in's downloads and the cycle.
        const FetchCycle::Result &done = m_core.cycle.result();
        print(QStringLiteral("server\t%1logons %2\tcommands %3")
                  .arg(track.isEmpty() ? QString() : track + QLatin1Char('\t'))
                  .arg(done.runLogons)
                  .arg(done.runCommands));
        // The column with the ids appears when track is not empty: "summary, 1001,7, fetched 3"
        // for one of several tracks, "summary, fetched 3" for a single fetch, with tabs between
        // the columns.
        print(QStringLiteral("summary\t%1fetched %2\tremoved %3\tfailed transfers %4")
                  .arg(track.isEmpty() ? QString() : track + QLatin1Char('\t'))
                  .arg(m_fetched)
                  .arg(m_removed)
                  .arg(m_failedTransfers));
        if (m_failedTransfers == 0)
            return Ok;
        say(QStringLiteral("%1 transfer(s) failed; the last: %2").arg(m_failedTransfers).arg(m_lastFailure));
        return TransferFailed;
    }

    int list(const Options &o)
    {
        int tab = PublicationList::Aktuella;
        const bool tabGiven = !o.positional.isEmpty();
        if (tabGiven) {
            // Looked up before the sign-in, so a misspelt tab ends the mode without one.
            tab = tabIndex(o.positional.first());
            if (tab < 0) {
                say(QStringLiteral("unknown tab %1 (upcoming, current or ended)").arg(o.positional.first()));
                return Usage;
            }
        }
        // With full as false, listing makes no data folders, sends no waiting print records and
        // downloads no track files.
        if (int rc = signIn({}, false); rc != Ok)
            return rc;
        if (!o.track.customerId.isEmpty()) {
            if (int rc = useTrack(o.track, false); rc != Ok)
                return rc;
        }
        const PublicationList::Result r = m_core.listing(tab, o.kindGiven ? o.kind : windowKind());
        const auto yesNo = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
        // --todo without a tab: the upcoming and the current tab together.
        const QVector<PublicationRow> &rows = o.todo && !tabGiven ? r.ahead : r.rows;
        for (const PublicationRow &row : rows) {
            if (o.todo && !row.needsDoing())
                continue;
            // The order of the columns is the one the usage text describes, and scripts split
            // these lines at the tabs, so a new column belongs at the end.
            print(QStringList{row.name, row.start, row.end, yesNo(row.printed), row.fileName,
                              yesNo(row.changedSincePrinted), QString::number(row.startsInDays),
                              QString::number(row.endsInDays)}
                      .join(QLatin1Char('\t')));
        }
        // Comes after the rows on purpose: the list is still of use without the marks, and the
        // exit code tells a script that the "printed" column cannot be relied on.
        if (m_failedTransfers > 0) {
            say(QStringLiteral(
                "The print marks could not be fetched from the server; printed shows \"no\"."));
            return TransferFailed;
        }
        return Ok;
    }

    int explain(const Options &o)
    {
        if (int rc = signIn({}, false); rc != Ok)
            return rc;
        const AppState &s = m_ctx.state;
        // Just the last part of a path is used, so "/tmp/A_.pdf" is explained as "A_.pdf", and the
        // file need not exist.
        const QString given = QFileInfo(o.positional.first()).fileName();
        // The name as the store keeps it: an existing local copy, else the
        // lower-case name a download writes.
        const QString folder = ServerLayout::publicationFolder(s);
        QString local = given.toLower();
        // Without a publication folder existing stays empty, and the file tests on it are then
        // false. The fields are parsed from the local name, while the masks further down are
        // matched against the name as given.
        const QString existing = folder.isEmpty() ? QString() : LocalPaths::resolve(folder, given);
        if (!existing.isEmpty() && QFileInfo(existing).isFile())
            local = QFileInfo(existing).fileName();

        const PublicationName n = PublicationName::parse(local);
        print(QStringLiteral("file\t") + given);
        print(QStringLiteral("local name\t") + local +
              (QFileInfo(existing).isFile() ? QStringLiteral(" (in the publication folder)")
                                            : QStringLiteral(" (not in the publication folder)")));
        const QString fieldNames[] = {
            QStringLiteral("Id1"),     QStringLiteral("Id2"),   QStringLiteral("Id3"),
            QStringLiteral("Country"), QStringLiteral("Name1"), QStringLiteral("StartD"),
            QStringLiteral("EndD"),    QStringLiteral("CId"),   QStringLiteral("AddSort")};
        // Runs parallel to fieldNames, so both need the same order. The printed number is the
        // index plus one, which makes CId, at index 7, the "field 8" that other messages speak of.
        const QString values[] = {n.Id1,    n.Id2,  n.Id3, n.Country, n.Name1,
                                  n.StartD, n.EndD, n.CId, n.AddSort};
        for (int i = 0; i < 9; ++i)
            print(QStringLiteral("%1 %2\t%3").arg(i + 1).arg(fieldNames[i], values[i]));

        const QStringList groups = m_core.cycle.storeGroups();
        const QStringList store = DownloadMasks::storeMasks(s);
        bool selected = false;
        if (!FtpMask::isIgnoredExtension(given)) {
            // Goes on after a match, so that every fitting mask is shown and not just the first.
            for (int i = 0; i < store.size(); ++i) {
                if (FtpMask::matches(store.at(i), given)) {
                    print(QStringLiteral("mask %1\t%2").arg(i + 1).arg(store.at(i)));
                    selected = true;
                }
            }
            for (const QString &g : groups) {
                const QString mask = DownloadMasks::groupMask(g, s.country);
                if (FtpMask::matches(mask, given)) {
                    print(QStringLiteral("mask group %1\t%2").arg(g, mask));
                    selected = true;
                }
            }
        }
        if (!selected)
            print(QStringLiteral("mask\tnone: ") + whyNoMask(given, n, groups));

        // An exact comparison: field 8 "ab" does not belong to customer "AB". The local name is in
        // lower case when there is no copy in the folder, so the case can decide the answer.
        if (n.CId == s.customerId)
            print(QStringLiteral("listed\tyes"));
        else
            print(QStringLiteral(
                      "listed\tno: field 8 \"%1\" is not the customer id \"%2\" (letter case counts)")
                      .arg(n.CId, s.customerId));

        print(QStringLiteral("track\t") + trackOf(n.CId));

        // A date that cannot be read gives an invalid QDate, which has no place on a tab, so
        // tabsOf is asked only when both are valid.
        const QDate start = n.startDay();
        const QDate end = n.endDay();
        if (!start.isValid() || !end.isValid())
            print(QStringLiteral("tab\tnone: start or end is not a date (YYYYMMDD)"));
        else
            print(QStringLiteral("tab\t") + tabNames(PublicationList::tabsOf(start, end, m_ctx.now(), true)));
        return Ok;
    }

    // Which of the installation's tracks the customer id of a name belongs to.
    QString trackOf(const QString &customerId) const
    {
        const AppState &s = m_ctx.state;
        // The installation's own customer is answered without reading the track file.
        if (customerId == s.defaultCustomerId)
            return Tracks::standardEntry(s);
        // Collects all matches, since several tracks can be stores of the same customer; they are
        // joined with " | ".
        QStringList found;
        for (const QString &entry : Tracks::load(m_ctx).entries) {
            if (TrackLine::parse(entry).customerId == customerId)
                found << entry;
        }
        if (!found.isEmpty())
            return found.join(QStringLiteral(" | "));
        return QStringLiteral("none: field 8 \"%1\" is the customer of no track of this installation")
            .arg(customerId);
    }

    // Called when no mask has matched, and returns the first reason that applies, so the order of
    // the tests decides the answer. The texts repeat the rules of the masks in words and do not
    // ask the masks themselves, so a change to how DownloadMasks builds them needs a change here.
    QString whyNoMask(const QString &name, const PublicationName &n, const QStringList &groups) const
    {
        const AppState &s = m_ctx.state;
        if (FtpMask::isIgnoredExtension(name))
            return QStringLiteral("names ending in .tmp or .ftp are never fetched");
        if (!name.toLower().endsWith(QLatin1String("_.pdf")))
            return QStringLiteral("the name does not end in \"_.pdf\"");
        const QString id1 = n.Id1.toLower();
        const QString id2 = n.Id2.toLower();
        const QString id3 = n.Id3.toLower();
        // Blanks after the country code are cut before the comparison, so a stored "SE " equals
        // "se" in the file name.
        const QString country = DownloadMasks::trimTrailingBlanks(s.country).toLower();
        const QString s1 = s.storeSort1.toLower();
        const QString s2 = s.storeSort2.toLower();
        const QString wrongCountry =
            QStringLiteral("field 4 (country) is \"%1\", the store's country is \"%2\"");
        // Field 1 chooses the branch: "!", the store's own id, or a group. The country is looked
        // at first within the first two, so with "!" in field 1, "NO" in field 4 and a store in
        // "SE" the answer is about field 4, whatever fields 2 and 3 hold.
        if (id1 == QLatin1String("!")) {
            if (n.Country.toLower() != country)
                return wrongCountry.arg(n.Country, country);
            return QStringLiteral("fields 2 and 3 (\"%1\", \"%2\") fit neither the store's sort values "
                                  "(\"%3\", \"%4\") nor \"!\"")
                .arg(id2, id3, s1, s2);
        }
        if (id1 == s.storeId.toLower()) {
            if (n.Country.toLower() != country)
                return wrongCountry.arg(n.Country, country);
            // The store id and the country fit and still no mask matched, which leaves fields 2
            // and 3 as the cause.
            return QStringLiteral("a publication for one store needs \"!\" in fields 2 and 3");
        }
        for (const QString &g : groups) {
            if (g.toLower() == id1)
                return QStringLiteral("the group mask needs the country \"%1\" after fields 2 and 3")
                    .arg(s.country);
        }
        return QStringLiteral(
                   "field 1 \"%1\" is neither \"!\", the store id \"%2\" nor a group of the store (%3)")
            .arg(n.Id1, s.storeId,
                 groups.isEmpty() ? QStringLiteral("none") : groups.join(QStringLiteral(", ")));
    }

    // Runs inside the destructor, where an exception that got out would end the program at once; a
    // failed save is therefore reported as a message.
    void saveLog()
    {
        if (!m_ctx.state.writeLogFile)
            return;
        const QString path = LocalPaths::resolve(m_ctx.programFolder, QStringLiteral("Lumi2varaLog.txt"));
        QString error;
        if (!m_ctx.activityLog.save(path, m_ctx.codec, &error))
            say(QStringLiteral("Cannot write the log file %1: %2")
                    .arg(QDir::toNativeSeparators(path), error));
    }

    // Static because it is called in the constructor's initialiser list, before m_core and m_ctx
    // exist. The codec is made last, as its code page comes from the deployment just loaded.
    static AppContext context(const QString &programFolder, const QString &deploymentFolder)
    {
        AppContext ctx;
        ctx.programFolder = programFolder;
        ctx.deploy = Deployment::load(deploymentFolder);
        ctx.codec = AnsiCodec(ctx.deploy.codePage);
        return ctx;
    }

    // The order of the members matters: they are made from top to bottom. m_core is given pointers
    // to m_prompt and m_status and so stands after them, and m_ctx refers into m_core and so
    // stands after that.
    FILE *m_out;
    TerminalPrompt m_prompt;
    NullStatusLine m_status;
    Clock m_clock;
    SessionCore m_core; // the session's objects, used on this thread
    AppContext &m_ctx;  // the session's context
    QStringList m_kinds;
    // Counts from the start of the run until the first cycle, and from then on within the current
    // cycle.
    int m_failedTransfers = 0;
    QString m_lastFailure; // the reason the last failed transfer gave
    int m_fetched = 0;
    int m_removed = 0;
    SessionCore::JournalSent m_journal; // of the latest sending
    bool m_writesLog = true;
};

} // namespace

QString usage()
{
    // The blanks are as wide as the "usage: " they replace, which keeps the mode lines in one
    // column under the new first line added below.
    QString text = usageText().replace(QStringLiteral("usage: "), QStringLiteral("       "));
    text.insert(text.indexOf(QStringLiteral("--track works")),
                QStringLiteral("       lumivara-client --version | --help\n"));
    return QStringLiteral("usage: lumivara-client [--home DIR] [CID STOREID]   the window; the ids for this "
                          "run only\n") +
           text +
           QStringLiteral(
               "--home DIR uses DIR in place of the program folder (settings, deployment, log, track "
               "images).\n");
}

// Takes out --home, --version and --help and leaves the rest in order: for parse when a mode is
// among it, else for the window. The first error ends the reading, so the other fields may then be
// incomplete.
CommandLine readCommandLine(const QStringList &args)
{
    CommandLine c;
    bool homeGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--home") || arg.startsWith(QLatin1String("--home="))) {
            // "--home" has 6 characters, so a longer argument carries its value after the "=",
            // from position 7: "--home=/srv" gives "/srv". "--home=" gives an empty value, which
            // is refused below.
            const bool inlineValue = arg.size() > 6;
            if (!inlineValue && i + 1 >= args.size()) {
                c.error = QStringLiteral("--home needs a folder");
                return c;
            }
            const QString value = inlineValue ? arg.mid(7) : args.at(++i);
            // Asked just for a separate value, where a following option may have been swallowed.
            // With "=" the meaning is plain, so a folder whose name begins with a dash can still
            // be given.
            if (!inlineValue)
                c.error = optionAsValue(arg, value);
            if (c.error.isEmpty() && homeGiven)
                c.error = QStringLiteral("--home is given twice");
            if (c.error.isEmpty() && value.isEmpty())
                c.error = QStringLiteral("--home needs a folder");
            if (c.error.isEmpty() && !QFileInfo(value).isDir())
                c.error = QStringLiteral("--home: the folder %1 does not exist")
                              .arg(QDir::toNativeSeparators(QFileInfo(value).absoluteFilePath()));
            if (!c.error.isEmpty())
                return c;
            homeGiven = true;
            c.home = value;
            continue;
        }
        if (arg == QLatin1String("--version"))
            c.version = true;
        else if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            c.help = true;
        else
            c.rest << arg;
        // The mode is noted here but also stays in rest, where parse needs to find it.
        for (const char *m : kModes) {
            if (arg == QLatin1String(m))
                c.mode = true;
        }
    }
    // A mode's arguments are left to parse, which knows its options; this check would refuse
    // "--kind" as unknown.
    if (!c.version && !c.help && !c.mode)
        c.error = checkWindowArguments(c.rest, c.identity);
    return c;
}

int usageError(const QString &error, FILE *err)
{
    const QByteArray text =
        ((error.isEmpty() ? QString() : error + QLatin1Char('\n')) + usage()).toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), err);
    return Usage;
}

int run(const QStringList &args, const QString &programFolder, const QString &executableFolder, FILE *out,
        FILE *err, const Clock *clock)
{
    Options o;
    QString error;
    // With no mode and no parse error the usage text is printed alone, without an error line above
    // it.
    if (!parse(args, &o, &error) || o.mode.isEmpty()) {
        const QByteArray text =
            ((error.isEmpty() ? QString() : error + QLatin1Char('\n')) + usageText()).toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), err);
        return Usage;
    }
    // The settings and the log live in programFolder, while the deployment file may come from the
    // executable's or the system's folder when programFolder holds none.
    Run r(programFolder, ProgramFolder::deploymentFolder(programFolder, executableFolder), out, err, clock);
    return r.execute(o);
}

} // namespace Headless
