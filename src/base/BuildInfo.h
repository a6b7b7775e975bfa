#pragma once
// What the program says about itself: its name, version, the commit it was
// built from and its legal notice (the about box, --version).

#include <QString>

namespace BuildInfo {

QString productName(); // "Lumivara Publish Client"
QString version();     // the project's version, e.g. "2.0.0"
QString commit();      // the commit built from, "unknown" outside a repository
QString legalNotice();
// "Lumivara Publish Client 2.0.0 (commit 1a2b3c4d5e)"
QString versionLine();

} // namespace BuildInfo
