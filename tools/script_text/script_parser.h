// Script text to its parsed form; mistakes are thrown as TextError.
#pragma once
#include <string_view>

#include "parsed_script.h"

namespace vyx::tool::text {

ScriptText ParseScriptText(std::string_view text);

}  // namespace vyx::tool::text
