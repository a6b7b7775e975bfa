#pragma once
// Qt's warnings of an object used from a thread it does not belong to
// ("... in a different thread", "Cannot create children ...", timers started
// or stopped from another thread) end the GUI test that caused them as a
// failure: such a use is undefined behaviour even when the test passes.
//
// Call it in initTestCase() (TestProgram calls it itself): it chains to the
// test library's handler, which exists only while the tests run. Any other
// message goes to that handler as before.

namespace ThreadWarnings {
void failOnThem();
}
