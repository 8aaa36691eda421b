#pragma once
// Process-wide settings every test executable shares: pinned time zone and locale, test-mode paths.

namespace zelbo::test {

// Called by the test mains before the Qt application exists.
void pinProcessEnvironment();

}  // namespace zelbo::test
