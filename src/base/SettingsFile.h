#pragma once
// "Lumivara_Store.ini": the installation's identity, the FTP account, the
// data folder, the fetch interval and a few switches (section "main").

#include <QLoggingCategory>
#include <QString>

struct AppContext;

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace SettingsFile {

constexpr const char *fileName = "Lumivara_Store.ini";

// The values a run starts with before the file is read: the deployment's FTP
// account and the program folder as the data folder, so that a run without a
// settings file (two arguments) still has a data folder of its own.
void applyDefaults(AppContext &ctx);

// Reads the file into ctx.state; a missing or unreadable file changes nothing.
// Throws LmvError with the reason for a file beyond IniFile::MaxFileSize.
void readSettings(AppContext &ctx);

// The writers throw LmvError when the file cannot be read or written.

// The installation dialog's writer: CId, StoreId and, when the country
// caption is not empty, FtpPath_Text.
void writeIdentity(AppContext &ctx, const QString &edCId, const QString &edStoreId, const QString &lbCountry);

// Empties CId, StoreId and FtpPath_Text (aborted installation).
void clearSettings(AppContext &ctx);

// The settings overview's writer: MenuLang.
void writeLanguageMenu(AppContext &ctx, bool menuLang);

// Minutes as text to milliseconds: not a whole number, negative or more than
// 71582 minutes (beyond 32 bits of milliseconds) all give 0; ok is false then
// unless the text was empty or a valid count.
uint32_t minutesToMs(const QString &text, bool *inRange = nullptr);

} // namespace SettingsFile
