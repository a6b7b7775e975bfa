#pragma once
// The window program's application-wide settings, made once before any
// window exists: its name (also the title of every message box) and that
// closing the last window ends it. Window titles are the windows' own
// captions; nothing is appended to them.

namespace Application {

void setUp();

} // namespace Application
