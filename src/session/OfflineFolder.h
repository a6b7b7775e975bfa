#pragma once
// The folder in the data folder where the program keeps, per customer, what
// lets it work on while the service cannot be reached ("offline_<customer>":
// the last successful fetch, copies of the descriptions). The register and
// publication folders stay as the server and the old program know them.

#include <QString>

struct AppState;

namespace OfflineFolder {

// Empty when the customer id makes no plain folder name, or (make) when
// the folder cannot be made.
QString path(const AppState &state, bool make);

} // namespace OfflineFolder
