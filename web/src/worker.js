// Runs scenarios in velkor-sim's WebAssembly module, away from the page's thread. Each
// worker has its own module instance, and so its own plug-in state: it takes one message
// at a time, one run after another.
/* global createVelkor, importScripts, VELKOR_FLAGS, VELKOR_PARTS */
importScripts('velkor.js');

// The run flags and the parts, as velkor.js gives them from the module's interface list.
const FLAG = VELKOR_FLAGS;
const PART = VELKOR_PARTS;
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const ready = createVelkor();

// A part of the last run, copied out of the module's memory (whose buffer a later growth
// may replace, so the view is taken afresh each time).
function bytesOf(module, part) {
  const pointer = module._velkor_part(part);
  const size = module._velkor_part_size(part);
  return module.HEAPU8.slice(pointer, pointer + size);
}

function textOf(module, part) {
  return decoder.decode(bytesOf(module, part));
}

// Calls one of the module's functions with the scenario's text and name in buffers of its
// own: call(text, size, name) gives the status.
function withText(module, text, name, call) {
  const bytes = encoder.encode(text);
  const nameBytes = encoder.encode(`${name}\0`);
  const textPointer = module._velkor_alloc(bytes.length);
  const namePointer = module._velkor_alloc(nameBytes.length);
  module.HEAPU8.set(bytes, textPointer);
  module.HEAPU8.set(nameBytes, namePointer);
  const status = call(textPointer, bytes.length, namePointer);
  module._velkor_free(textPointer);
  module._velkor_free(namePointer);
  return status;
}

// A run for the page: the result, the account and the samples, and the chart over the
// stretch asked for (the whole run without one).
function run(module, request) {
  const started = performance.now();
  const flags = (request.handles ? FLAG.handles : 0) | (request.trace ? FLAG.trace : 0) |
                (request.recording ? FLAG.recording : 0);
  const status = withText(module, request.text, request.name,
                          (text, size, name) => module._velkor_run(text, size, name, flags));
  let simulatedMs = performance.now() - started;
  const answer = { status, result: JSON.parse(textOf(module, PART.result)) };
  if (status === 0) {
    answer.account = textOf(module, PART.account);
    answer.samples = new Float64Array(bytesOf(module, PART.samples).buffer);
    if (request.trace) answer.trace = textOf(module, PART.trace);
    if (request.recording) answer.recording = textOf(module, PART.recording);
    if (request.chart) {
      const drawing = performance.now();
      module._velkor_redraw(...chartRequest(request));
      simulatedMs += performance.now() - drawing;
      Object.assign(answer, drawnParts(module));
    }
  }
  answer.ms = performance.now() - started;
  answer.simulatedMs = simulatedMs;  // in the module's code alone: the run and the chart
  return answer;
}

// The chart asked for, as velkor_redraw takes it: the axis, the stretch to draw ([0, 0] for
// the whole run) and the width (0: velkor-sim's own).
function chartRequest(request) {
  const [from, to] = request.window ?? [0, 0];
  return [request.axis === 'time' ? 1 : 0, from, to, request.width ?? 0];
}

function drawnParts(module) {
  const drawn = JSON.parse(textOf(module, PART.result));
  return { chart: textOf(module, PART.chart), scale: drawn.scale, places: drawn.places };
}

function redraw(module, request) {
  module._velkor_redraw(...chartRequest(request));
  return drawnParts(module);
}

// The check's three steps (see web_api.h): the plan, a chunk of its runs, and the report
// from every run's result.
function checkPlan(module, request) {
  const status = withText(module, request.text, request.name, module._velkor_check_plan);
  return { status, result: JSON.parse(textOf(module, PART.result)) };
}

function checkRuns(module, request) {
  const status = module._velkor_check_runs(request.first, request.count);
  return { status, results: status === 0 ? bytesOf(module, PART.checkResults) : null };
}

function checkReport(module, request) {
  const results = new Uint8Array(request.results);
  const pointer = module._velkor_alloc(results.length);
  module.HEAPU8.set(results, pointer);
  const status = module._velkor_check_report(pointer, results.length);
  module._velkor_free(pointer);
  const answer = { status, result: JSON.parse(textOf(module, PART.result)) };
  if (status === 0) {
    answer.reportText = textOf(module, PART.reportText);
    answer.reportMarkdown = textOf(module, PART.reportMarkdown);
    answer.reportJson = textOf(module, PART.reportJson);
    answer.envelope = textOf(module, PART.envelope);
  }
  return answer;
}

// One run of the planned grid on its own: its account and chart, as check --show-run.
function checkShow(module, request) {
  const status = module._velkor_check_show(request.run - 1);
  return status === 0 ? { status, account: textOf(module, PART.account),
                          chart: textOf(module, PART.chart) } : { status };
}

// The move that finding n (from 0) of the last report advises, as velkor-sim check --fix
// makes it: the edits of the checked text, or why it cannot be made.
function checkFix(module, request) {
  const status = module._velkor_check_fix(request.finding);
  return { status, result: JSON.parse(textOf(module, PART.result)) };
}

const HANDLERS = { run, redraw, 'check-plan': checkPlan, 'check-runs': checkRuns,
                   'check-report': checkReport, 'check-show': checkShow, 'check-fix': checkFix };

onmessage = async (event) => {
  const request = event.data;
  let answer;
  try {
    const module = await ready;
    answer = HANDLERS[request.kind](module, request);
  } catch (error) {
    // The module could not start, or stopped: the page starts anew. An exception of the
    // module's C++ code that reaches here is its memory running out (the scenario reader
    // and the check catch their own), as is a memory that cannot grow.
    const outOfMemory = error instanceof WebAssembly.Exception || error instanceof RangeError ||
                        /memory/i.test(String(error?.message));
    answer = { status: -1, outOfMemory,
               failure: outOfMemory ? 'out of memory' : String(error?.message ?? error) };
  }
  const transfer = [answer.samples?.buffer, answer.results?.buffer].filter(Boolean);
  postMessage({ id: request.id, ...answer }, transfer);
};
