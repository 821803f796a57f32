// The web page's way into velkor-sim's code, compiled to WebAssembly (and natively, for the
// tests and the timing). The page writes a scenario's text into a buffer of the module,
// runs it, and reads back the parts it asked for; each part stays valid until the next
// run or redraw. One module instance runs one scenario at a time, as the plug-in's state
// is the instance's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "web/web_interface_list.h"

extern "C" {

#define VELKOR_WEB_ENUMERATOR(name, pageName, value) name = value,

// What a run makes besides its result and account.
enum VelkorRunFlags : int32_t { VELKOR_FOR_EACH_RUN_FLAG(VELKOR_WEB_ENUMERATOR) };

// The parts a call gives back, and how many there are.
enum VelkorPart : int32_t { VELKOR_FOR_EACH_PART(VELKOR_WEB_ENUMERATOR) };
#define VELKOR_WEB_ONE_MORE(name, pageName, value) +1
inline constexpr int32_t kVelkorPartCount = 0 VELKOR_FOR_EACH_PART(VELKOR_WEB_ONE_MORE);
#undef VELKOR_WEB_ONE_MORE

#undef VELKOR_WEB_ENUMERATOR

// The functions, each declared as the list has it:
//
// velkor_alloc, velkor_free: a buffer for the scenario's text, and its release.
//
// velkor_run: reads and runs a scenario text (size bytes of UTF-8) named sourceName (a
// terminated string, shown in messages). 0 when it ran, 2 when the scenario was refused; the
// result part says why, with line and column.
//
// velkor_redraw: draws the last run's chart again, against position (axis 0) or time (axis
// 1), over the stretch from to to (in m or ms of the day) or all of it when from is not below
// to, width wide in the picture's units (the page draws it as wide as it shows it, so that
// its text keeps its size), or as wide as velkor-sim draws it when width is 0. 0 when drawn,
// 2 when there is no run to draw.
//
// The check, in three steps, so that a page can spread its runs over several module
// instances (each one a worker) and gather them in one; however they are spread, the report
// is velkor-sim check's:
// - velkor_check_plan reads the scenario and plans the check's grid: 0, with the number of
//   runs and the grid in words in the result part ({"status":0,"runs":N,"grid":"…"}), or 2
//   when refused (the result part as velkor_run's).
// - velkor_check_runs runs count runs of the planned grid from first on, and gives their
//   results in the check results part. 0, or 2 without a plan or for runs outside the grid.
// - velkor_check_report takes the results of every run of the plan, as velkor_check_runs
//   gave them, joined in run order, and gives the findings in the result part (diagnostics
//   with severity, line and column, and the numbers of errors, warnings and notes), the
//   report as text, Markdown and JSON, and the envelope chart. 0; 2 when the results are not
//   those of the plan; 3 when the check could not be made (the result part's failure says
//   why).
// - velkor_check_show makes run `run` (from 0) of the planned grid alone and gives its
//   account and its chart in the account and chart parts, as velkor-sim check --show-run
//   prints and writes them. 0, or 2 without a plan or for a run outside the grid.
// - velkor_check_fix makes the move that finding `finding` (from 0, in the order of the last
//   report's diagnostics; one with a "moveTo") advises, as velkor-sim check --fix makes it,
//   in the text the check was planned from: 0, with what was moved ("moved") and the edits
//   that make the fixed text of it ("edits": {"from", "to", "insert"}, first in the text
//   first, in UTF-16 code units as the page counts) in the result part; 2 without a report
//   or for a finding that advises no move; 3 when the move cannot be made safely (the
//   result part's "refusal" says why, as --fix does).
//
// velkor_part, velkor_part_size: a part of the last call, and its size in bytes.
#define VELKOR_WEB_DECLARATION(result, name, parameters) result name parameters;
VELKOR_FOR_EACH_WEB_FUNCTION(VELKOR_WEB_DECLARATION)
#undef VELKOR_WEB_DECLARATION
}
