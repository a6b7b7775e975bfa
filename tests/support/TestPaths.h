#pragma once
// Where the harness finds the source tree, the extracted server binaries and
// the folder of the services that ctest starts.

#include <QString>

namespace TestPaths {

// $LMV_SOURCE_DIR, else the source tree this was built from.
QString sourceDir();
// $LMV_TOOLS_DIR, else the configured tools folder (<repo>/.tools).
QString toolsDir();
// $LMV_SERVICES_DIR (set by lmv_add_test), may be empty.
QString servicesDir();
// Debian's python3, which has pyftpdlib and reportlab; another python3
// earlier on PATH may not.
QString python();

} // namespace TestPaths
