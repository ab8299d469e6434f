// The parameters set so far, by --set and by the Make command, as NAME=TEXT words in the
// order of the list, each with the text it was last set from (told by the editor): a
// page links to them.
#pragma once

#include <string>

void reportParameterSettings(const std::string& settings);
const std::string& parameterSettings();
