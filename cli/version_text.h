// The text of `kivo-encoder version`: the program, its edition, and one line for every
// tool a task runs, in tool-table order. Plain functions, so every case is tested
// without starting a tool.
#pragma once

#include <string>

#include "cli/build_facts.h"
#include "engine/tool_versions.h"

namespace n_pov {

// What one asked tool's answer comes down to: its first line (x265 writes it to standard
// error, behind an "[info]:" tag that is dropped), or plainly why there is none.
std::string AnswerLine(const t_ToolAnswer& answer, unsigned deadlineSeconds);

// The whole text; `toolNames` are the tool table's file names.
std::string VersionText(const t_BuildFacts& build, const t_ToolVersionReport& report,
                        const wchar_t* const* toolNames, unsigned deadlineSeconds);

}  // namespace n_pov
