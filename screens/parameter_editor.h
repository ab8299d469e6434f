// The Make command: the nine parameters listed on the text console, changed by digit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

void editParameters();
// --set NAME=VALUE: the parameter by its field name, read by the editor's rules (an
// integer keeps its low 16 bits, a real is stored in Real). False with a reason when
// the name or the value is bad.
bool setParameterFromText(std::string_view name, std::string_view value, std::string& error);
// The texts the parameters were set from are told to the backend (parameterSettings());
// this forgets them all, as at the program's start.
void forgetParameterSettings();
// The nine parameters as the editor lists them, in its order: the label without its digit
// and dots, the field name, and the value as the editor shows it.
struct ParameterText {
  std::string label, fieldName, value;
};
std::vector<ParameterText> parameterTexts();
