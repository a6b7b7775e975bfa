#pragma once
// The installation's sign-in, one for the window, the command line and the
// tests: the identity of the command line for this run, the customer's data
// folders, the customer's stores, sort names and kinds, and the store check.
// After a passed check the identity in use is also the installation's own
// (the standard track's), the store's folder on the server is used when the
// settings name none, and the store's sort names are taken.
//
// Database failures raise DatabaseError; a refused or cancelled store
// password ends the program (ProgramEnd).

#include <QCoreApplication>
#include <QStringList>

struct AppContext;
class ServiceDatabase;

class SignIn
{
    Q_DECLARE_TR_FUNCTIONS(SignIn)

public:
    SignIn(AppContext &ctx, ServiceDatabase &db) : m_ctx(ctx), m_db(db) {}

    // Two non-empty arguments replace the settings' identity for this run.
    static void takeArguments(AppContext &ctx, const QStringList &args);

    // The register and publication folders of the customer in use, made when
    // missing; raises LmvError ("Kan inte skapa katalog:") when one cannot be.
    void makeDataFolders();
    // The same for any customer id.
    static void makeDataFolders(const QString &dataFolder, const QString &customerId);

    struct Result
    {
        bool storeActive = false; // the store check passed
        QStringList kinds;        // the customer's kind names, in the order of the rows
        QString storeId;          // the store checked
        // The status line's warning when the computer's clock and the
        // database server's differ by more than MaxClockDifferenceSeconds;
        // empty when they agree or the server's time could not be read.
        QString clockWarning;
        qint64 clockDifferenceSeconds = 0; // the computer's clock minus the server's
    };
    // The tabs and the removal rules depend on the clock.
    static constexpr qint64 MaxClockDifferenceSeconds = 5 * 60;
    // The computer's clock compared with the database server's (a passed
    // check of the installation's own identity does this); the activity log
    // names a difference above the limit.
    void checkClock(Result &result);
    // The warning for a difference of seconds (computer minus server).
    static QString clockWarningText(qint64 seconds);
    // Own: the installation's own identity (the standard track), which a
    // passed check makes the run's default. Track: another track's identity,
    // checked for this run only.
    enum class Identity { Own, Track };
    Result verify(Identity identity = Identity::Own);

private:
    AppContext &m_ctx;
    ServiceDatabase &m_db;
};
