#pragma once

namespace zelvo::test {

// Where the test hosts load a plug-in from: the file the environment variable
// `variable` names (an installed package's copy, say), else the one the build made.
// UTF-8; the text lives as long as the program.
const char* plugin_path(const char* variable, const char* built);

}  // namespace zelvo::test
