// varnel-cli fox --dir FOLDER "COMMAND" [--json|--csv]: one FoxPro command text through the
// provider layer, with FOLDER as its data source.
#pragma once

#include <string>
#include <vector>

int RunFox(const std::vector<std::string>& args);
