// Velkor in the browser: the scenario's text beside (on a narrow screen, above) the chart
// and the account of its run, redrawn as the text changes. Runs happen in a Web Worker, in
// velkor-sim's own code compiled to WebAssembly.
import { ChangeSet } from '@codemirror/state';
import { createEditor, replaceText, showProblems, markedProblems, offsetOf } from './editor.js';
import { ChartView } from './chart.js';
import { addressFor, scenarioFromAddress, safeName } from './address.js';
import { Runner } from './runner.js';
import { CheckPool } from './check.js';
import { importSvg } from './svg_import.js';
import { scenarioName, withoutPlace } from './names.js';

const DEBOUNCE_MS = 250;
const STORAGE_KEY = 'velkor-scenario';
// A run shows its running state (elapsed time, Stop) once it has taken this long.
const RUNNING_SHOWN_MS = 300;
// A run may take this long before the page gives it up; Stop ends it sooner.
const PAGE_RUN_LIMIT_MS = 10 * 60 * 1000;
// An edit that removes at least this share of the text replaces the scenario: what was
// found in the old one no longer applies.
const REPLACED_SHARE = 0.5;

const $ = (id) => document.getElementById(id);

const page = {
  file: 'demo.toml',  // the file the scenario came from, or null: named from its title
  axis: 'position',
  window: null,       // the stretch the chart is zoomed to, in the axis's units
  lastChart: '',      // the SVG text shown now
  running: null,      // the run going: {ticket, started, timer}
  ticket: 0,
  loading: false,     // the text is being replaced by the page itself (an example, a link)
  keepStored: false,  // the demo shown for a link that could not be read, not yet edited:
                      // the scenario stored and the address stay as they are
  debounce: 0,
  timings: [],        // per run: from the end of the debounce to the new chart laid out
  runs: 0,
  problems: [],       // the last run's, and the check's findings: {severity, at, message}
  findings: [],
};

const runner = new Runner('worker.js');
const checks = new CheckPool('worker.js');
// The last check: its report and the edits made since the text it checked (since); while it
// goes, the text it checks and the edits made since.
const check = { report: null, since: null, count: 0, pending: null, changedSince: false };
const chart = new ChartView($('chart'), { onMove: moveTrackItem, onZoom: zoomTo });
let editor = null;

function setStatus(text) {
  $('status').textContent = text;
}

function currentText() {
  return editor.state.doc.toString();
}

function currentName() {
  return scenarioName(page.file, currentText());
}

// A diagnostic of the module {severity, line, column, message} as the page keeps it: at its
// offset in the text it was made from, and without its place repeated in its message.
function toProblem(diagnostic, doc, source) {
  const { line, column } = diagnostic;
  return { severity: diagnostic.severity, source,
           at: line > 0 ? offsetOf(doc, line, column || 1) : null,
           message: withoutPlace(diagnostic.message, line, column) };
}

function allProblems() {
  return [...page.problems, ...page.findings];
}

function listProblems() {
  const { doc } = editor.state;
  $('problems').replaceChildren(...allProblems().map((problem) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.className = problem.severity;
    const line = problem.at === null ? 0 : doc.lineAt(Math.min(problem.at, doc.length)).number;
    button.textContent = line > 0 ? `line ${line}: ${problem.message}` : problem.message;
    if (line > 0) button.addEventListener('click', () => goTo(problem.at));
    else button.setAttribute('aria-disabled', 'true');
    item.append(button);
    if (problem.moveTo && !problem.moved) {
      const move = document.createElement('button');
      move.className = 'move-beacon';
      move.textContent = `Move the beacon to ${problem.moveTo}`;
      move.title = 'Move the beacon in the text where this finding advises, as velkor-sim ' +
                   'check --fix does';
      move.addEventListener('click', () => moveBeacon(problem));
      item.append(move);
    }
    return item;
  }));
}

function showAllProblems() {
  showProblems(editor, allProblems());
  listProblems();
}

function goTo(at) {
  editor.dispatch({ selection: { anchor: Math.min(at, editor.state.doc.length) },
                    scrollIntoView: true });
  editor.focus();
}

// What an edit does besides running the text again: the problems and findings move with
// their lines, a run in progress ends at once, and an edit that replaces the text forgets
// what was found in the old one, and its name.
function edited(update) {
  let removed = 0;
  update.changes.iterChangedRanges((fromA, toA) => { removed += toA - fromA; });
  const oldLength = update.startState.doc.length;
  for (const problem of allProblems()) {
    if (problem.at !== null) problem.at = update.changes.mapPos(problem.at, 1);
  }
  if (check.pending) check.pending.changes = check.pending.changes.compose(update.changes);
  if (check.since) check.since = check.since.compose(update.changes);
  check.changedSince = true;
  if (!page.loading) page.keepStored = false;
  if (!page.loading && oldLength > 0 && removed >= oldLength * REPLACED_SHARE) {
    page.file = null;
    if (check.report || check.pending) {
      clearCheck('The text was replaced: the last check\'s findings and report are cleared.');
    }
  }
  listProblems();
  endRun();
  scheduleRun();
}

// The run in progress, if any, ends now: its worker is ended and a new one started.
function endRun(failure = 'superseded') {
  if (!page.running) return;
  clearInterval(page.running.timer);
  page.running = null;
  showRunning(null);
  runner.restart(failure);
}

function showRunning(started) {
  $('run-state').hidden = started === null;
  if (started !== null) {
    $('run-elapsed').textContent =
      `Running the scenario: ${((performance.now() - started) / 1000).toFixed(1)} s`;
  }
}

function runFailure(answer, seconds) {
  const advice = 'For a shorter run, set an earlier until_time or until_position in [run], ' +
                 'or longer frames with a larger frame_step (in ms)';
  if (answer.outOfMemory) {
    return `The run needed more memory than the page can give it. ${advice}; velkor-sim on ` +
           'the command line runs it as it is.';
  }
  if (answer.failure === 'stopped') return `The run was stopped after ${seconds} s. ${advice}.`;
  if (answer.tookTooLong) {
    return `The run took more than ${PAGE_RUN_LIMIT_MS / 60000} minutes and was stopped. ` +
           `${advice}; velkor-sim on the command line runs it as it is.`;
  }
  return `The simulator failed on this scenario (${answer.failure}). ${advice}.`;
}

async function runNow() {
  clearTimeout(page.debounce);
  endRun();
  const ticket = ++page.ticket;
  const started = performance.now();  // the end of the debounce
  const running = { ticket, started, timer: 0 };
  page.running = running;
  running.timer = setInterval(() => {
    if (performance.now() - started < RUNNING_SHOWN_MS) return;
    if ($('run-state').hidden) chart.dim('Running: the chart and account show the last run.');
    showRunning(started);
  }, 100);
  const text = currentText();
  const doc = editor.state.doc;
  const answer = await runner.ask({ kind: 'run', text, name: currentName(), chart: true,
                                    axis: page.axis, window: page.window,
                                    width: chart.width() }, [], PAGE_RUN_LIMIT_MS);
  if (page.running !== running) return;  // ended by an edit, an example or Stop
  clearInterval(running.timer);
  page.running = null;
  showRunning(null);
  const received = performance.now();
  const seconds = ((received - started) / 1000).toFixed(1);
  if (answer.status === 0) {
    page.problems = (answer.result.diagnostics ?? []).map((d) => toProblem(d, doc, 'run'));
    page.lastChart = answer.chart;
    chart.show({ svg: answer.chart, scale: answer.scale, places: answer.places,
                 samples: answer.samples });
    $('account').textContent = answer.account;
    $('account').classList.remove('stale');
    setStatus(`Ran ${answer.result.frames} frames in ${answer.ms.toFixed(1)} ms.`);
    rememberScenario(text);
  } else if (answer.status === 2) {
    page.problems = answer.result.diagnostics.map((d) => toProblem(d, doc, 'run'));
    const first = answer.result.diagnostics[0];
    chart.dim(`The chart and the account show the last scenario that ran: ${
      first?.line > 0 ? `line ${first.line} has an error` : 'the scenario has an error'}.`);
    $('account').classList.add('stale');
    setStatus('The scenario was refused.');
    rememberScenario(text);
  } else {
    const message = runFailure(answer, seconds);
    page.problems = [{ severity: 'error', at: null, message, source: 'run' }];
    chart.dim('The chart and the account show the last scenario that ran: this one did not.');
    $('account').classList.add('stale');
    setStatus(message);
  }
  showAllProblems();
  $('check-stale').hidden = check.report === null || !check.changedSince;
  const shown = performance.now();
  $('chart').getBoundingClientRect();  // style and layout of the new chart, done now
  const laidOut = performance.now();
  const timing = { ms: laidOut - started, workerMs: answer.ms, simulatedMs: answer.simulatedMs,
                   answerMs: received - started, showMs: shown - received,
                   layoutMs: laidOut - shown, status: answer.status };
  page.timings.push(timing);
  // The frame that paints the new chart starts once this callback is done.
  requestAnimationFrame(() => { timing.paintedMs = performance.now() - started; });
  page.runs += 1;
  document.body.dataset.runs = String(page.runs);
}

function stopRun() {
  if (!page.running) return;
  const seconds = ((performance.now() - page.running.started) / 1000).toFixed(1);
  endRun('stopped');
  const message = runFailure({ failure: 'stopped' }, seconds);
  page.problems = [{ severity: 'error', at: null, message, source: 'run' }];
  showAllProblems();
  chart.dim('The chart and the account show the last scenario that ran: this one was stopped.');
  setStatus(message);
  page.runs += 1;
  document.body.dataset.runs = String(page.runs);
}

function scheduleRun() {
  clearTimeout(page.debounce);
  page.debounce = setTimeout(runNow, DEBOUNCE_MS);
}

// The scenario in local storage and in the address, so that a reload or a link brings it
// back.
async function rememberScenario(text) {
  if (page.keepStored) return;
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify({ file: page.file, text }));
  } catch {
    // Storage full or switched off: the address still holds it.
  }
  const address = await addressFor(page.file, text);
  if (text === currentText()) history.replaceState(null, '', address);
}

async function redrawChart() {
  const answer = await runner.ask({ kind: 'redraw', axis: page.axis, window: page.window,
                                    width: chart.width() });
  if (answer.chart) {
    page.lastChart = answer.chart;
    chart.show({ svg: answer.chart, scale: answer.scale, places: answer.places,
                 samples: chart.drawn?.samples });
  }
}

function zoomTo(window) {
  page.window = window;
  $('whole').disabled = window === null;
  $('zoom-out').disabled = window === null;
  redrawChart();
}

// A zoom by keyboard or button: the stretch shown made narrower (factor below 1) or wider
// about its middle, within the run.
function zoomBy(factor) {
  const whole = chart.extent(page.axis);
  if (!whole) return;
  const [from, to] = page.window ?? whole;
  const middle = (from + to) / 2;
  const half = Math.max((to - from) * factor, 10 * (page.axis === 'time' ? 1000 : 1)) / 2;
  const wanted = [Math.max(middle - half, whole[0]), Math.min(middle + half, whole[1])];
  zoomTo(wanted[0] <= whole[0] && wanted[1] >= whole[1] ? null : wanted);
}

function setAxis(axis) {
  page.axis = axis;
  page.window = null;
  $('whole').disabled = true;
  $('zoom-out').disabled = true;
  $('hint-position').hidden = axis !== 'position';
  $('hint-time').hidden = axis !== 'time';
  redrawChart();
}

// A signal or beacon dragged (or moved with the arrow keys) along the track: its position
// value in the text becomes the new position, which runs the scenario again like any edit.
function moveTrackItem(place, position) {
  const { doc } = editor.state;
  if (!place.range) {
    let from = offsetOf(doc, place.line, place.column);
    let to = offsetOf(doc, place.endLine, place.endColumn);
    if (Number(doc.sliceString(from, to)) !== place.position) {
      // The text moved under the place: find the key on its line.
      const line = doc.line(Math.min(place.line, doc.lines));
      const match = /(position\s*=\s*)([-+0-9._eE]+)/.exec(line.text);
      if (!match) return;
      from = line.from + match.index + match[1].length;
      to = from + match[2].length;
    }
    place.range = { from, to };
  }
  const insert = String(position);
  editor.dispatch({ changes: { from: place.range.from, to: place.range.to, insert } });
  place.range.to = place.range.from + insert.length;
}

function download(name, text, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function baseName() {
  return currentName().replace(/\.toml$/, '');
}

async function downloadRun(kind) {
  const answer = await runner.ask({ kind: 'run', text: currentText(), name: currentName(),
                                    trace: kind === 'trace', recording: kind === 'recording' },
                                  [], PAGE_RUN_LIMIT_MS);
  if (answer.status !== 0) {
    setStatus(answer.status === 2 ? 'The scenario was refused: nothing to download.'
      : `Nothing was downloaded: ${answer.failure === 'superseded'
        ? 'an edit ended the run.' : runFailure(answer, '')}`);
    return;
  }
  if (kind === 'trace') download(`${baseName()}.csv`, answer.trace, 'text/csv');
  else download(`${baseName()}.calls`, answer.recording, 'text/plain');
}

// The chart as velkor-sim draws it (the page draws its own as wide as it shows it).
async function downloadChart() {
  const answer = await runner.ask({ kind: 'redraw', axis: page.axis, window: page.window });
  if (answer.chart) download(`${baseName()}.svg`, answer.chart, 'image/svg+xml');
  else setStatus('There is no chart to download: the scenario has not run.');
}

function setCheckStatus(text) {
  $('check-status').textContent = text;
}

// Forgets the last check's findings and report: for another scenario than the one checked.
// note: what the check panel says instead, or nothing (the panel is hidden).
function clearCheck(note = '') {
  checks.stop();
  check.pending = null;
  check.report = null;
  check.since = null;
  page.findings = [];
  $('check-panel').hidden = note === '';
  $('check-results').hidden = true;
  $('check-stale').hidden = true;
  $('check-progress').hidden = true;
  setCheckStatus(note);
  $('download-report').disabled = true;
  if (editor) showAllProblems();
}

async function runCheck() {
  if (checks.current) {
    checks.stop();
    return;
  }
  const text = currentText();
  const name = currentName();
  const started = performance.now();
  check.report = null;
  check.since = null;
  check.changedSince = false;
  check.pending = { doc: editor.state.doc, changes: ChangeSet.empty(text.length) };
  const pending = check.pending;
  page.findings = [];
  showAllProblems();
  $('download-report').disabled = true;
  $('check-panel').hidden = false;
  $('check-results').hidden = true;
  $('check-stale').hidden = true;
  $('report').textContent = '';
  $('envelope').replaceChildren();
  $('check-progress').hidden = false;
  $('check-progress').removeAttribute('value');
  $('check').textContent = 'Stop check';
  $('check-panel').scrollIntoView({ block: 'nearest' });
  setCheckStatus(`Planning the check on ${checks.size} workers…`);
  const answer = await checks.check(text, name, (done, total) => {
    $('check-progress').max = total;
    $('check-progress').value = done;
    setCheckStatus(`Checking: ${done} of ${total} runs on ${checks.size} workers…`);
  });
  $('check').textContent = 'Check';
  if (check.pending !== pending) {
    // The text was replaced meanwhile: what was found is of another scenario.
  } else if (answer.status === 0) {
    const { result } = answer;
    check.pending = null;
    check.report = answer;
    check.since = pending.changes;
    page.findings = result.diagnostics.map((finding, index) => {
      const problem = toProblem(finding, pending.doc, 'check');
      if (problem.at !== null) problem.at = pending.changes.mapPos(problem.at, 1);
      if (finding.moveTo) Object.assign(problem, { finding: index, moveTo: finding.moveTo });
      return problem;
    });
    showAllProblems();
    $('report').textContent = answer.reportText;
    const envelope = importSvg(answer.envelope);
    if (envelope) {
      envelope.classList.add('chart-picture');
      envelope.setAttribute('role', 'img');
      envelope.setAttribute('aria-label', `The check's envelope chart of ${answer.grid}`);
      $('envelope').replaceChildren(envelope);
    }
    showWorstRuns(result.worstRuns);
    $('download-report').disabled = false;
    $('check-results').hidden = false;
    $('check-stale').hidden = !check.changedSince;
    const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;
    setCheckStatus(`Checked ${answer.grid} in ${((performance.now() - started) / 1000).toFixed(1)}` +
                   ` s: ${plural(result.errors, 'error')}, ${plural(result.warnings, 'warning')},` +
                   ` ${plural(result.notes, 'note')}.`);
    $('check-panel').scrollIntoView({ block: 'start' });
  } else {
    check.pending = null;
    if (answer.status === 2) {
      $('check-progress').value = 0;
      setCheckStatus('The scenario was refused: the check needs a scenario that runs.');
    } else if (answer.failure === 'stopped') {
      setCheckStatus('The check was stopped.');
    } else {
      setCheckStatus(answer.failure.startsWith('the check could not be made')
        ? `${answer.failure[0].toUpperCase()}${answer.failure.slice(1)}.`
        : `The check could not be made: ${answer.failure}.`);
    }
  }
  check.count += 1;
  document.body.dataset.checks = String(check.count);
}

// A finding's "Move the beacon to N m": the move velkor-sim check --fix makes for it, made
// in the checked text and carried over the edits since, so that the check can be run again.
async function moveBeacon(problem) {
  const report = check.report;
  const answer = await checks.fix(problem.finding);
  if (check.report !== report || problem.moved) return;
  if (answer.status !== 0) {
    setCheckStatus(answer.status === 3
      ? `The beacon was not moved: ${answer.result.refusal}.`
      : 'The beacon was not moved: check again first.');
    return;
  }
  const { edits, moved } = answer.result;
  const since = check.since;
  if (edits.some(({ from, to }) => since.touchesRange(from, to))) {
    setCheckStatus('The beacon was not moved: its lines were edited since the check. Check again.');
    return;
  }
  problem.moved = true;
  editor.dispatch({ changes: edits.map(({ from, to, insert }) => (
    { from: since.mapPos(from, 1), to: since.mapPos(to, -1), insert })) });
  setCheckStatus(`Moved: ${moved.join('; ')}. Check again to see the route as it is now.`);
}

// A button per worst run of the check: one click shows its chart and account.
function showWorstRuns(worstRuns) {
  $('worst-chart').replaceChildren();
  $('worst-account').hidden = true;
  const buttons = worstRuns.map(({ run, description }) => {
    const button = document.createElement('button');
    button.textContent = `Run ${run}`;
    button.title = description;
    button.addEventListener('click', async () => {
      const shown = await checks.showRun(run);
      if (shown.status !== 0) return;
      const chart = importSvg(shown.chart);
      if (chart) {
        chart.classList.add('chart-picture');
        chart.setAttribute('role', 'img');
        chart.setAttribute('aria-label', `The chart of ${description}`);
        $('worst-chart').replaceChildren(chart);
      }
      $('worst-account').textContent = shown.account;
      $('worst-account').hidden = false;
    });
    return button;
  });
  $('worst-runs').replaceChildren('Open a worst run: ', ...buttons);
}

// Another scenario in the editor, from an example, a file or a link: what was found in the
// last one goes, and it runs at once.
function loadScenario(text, file) {
  clearCheck();
  page.window = null;
  $('whole').disabled = true;
  $('zoom-out').disabled = true;
  page.loading = true;
  replaceText(editor, text);
  page.loading = false;
  page.file = file;
  runNow();
}

async function loadExamples() {
  const select = $('examples');
  try {
    const examples = await (await fetch('examples/index.json')).json();
    for (const example of examples) {
      const option = document.createElement('option');
      option.value = example.file;
      option.textContent = example.title ? `${example.file}: ${example.title}` : example.file;
      select.append(option);
    }
  } catch {
    select.disabled = true;
  }
  select.addEventListener('change', async () => {
    const file = select.value;
    select.value = '';
    if (!file) return;
    endRun();
    const text = await (await fetch(`examples/${encodeURIComponent(file)}`)).text();
    loadScenario(text, safeName(file));
  });
}

// A notice that stays until it is closed: a link that could not be read.
function showNotice(text) {
  $('notice-text').textContent = text;
  $('notice').hidden = false;
}

async function demoScenario() {
  return { file: 'demo.toml', text: await (await fetch('examples/demo.toml')).text() };
}

async function initialScenario() {
  if (location.hash.length > 1) {
    let reason = 'it holds no scenario';
    try {
      const linked = await scenarioFromAddress(location.hash);
      if (linked) return linked;
    } catch (error) {
      reason = error.message;
    }
    showNotice(`This link's scenario could not be read (${reason}): it may have been cut ` +
               'short when it was copied. The page shows the demo instead, not the link\'s ' +
               'scenario; ask for the whole link again.');
    page.keepStored = true;
    return demoScenario();
  }
  try {
    const stored = JSON.parse(localStorage.getItem(STORAGE_KEY) ?? 'null');
    if (stored && typeof stored.text === 'string') {
      return { file: stored.file ? safeName(stored.file) : null, text: stored.text };
    }
  } catch {
    // Nothing usable stored.
  }
  return demoScenario();
}

function openFile() {
  const input = $('open-file');
  const file = input.files?.[0];
  input.value = '';
  if (!file) return;
  endRun();
  file.text().then((text) => loadScenario(text, safeName(file.name)));
}

function bindControls() {
  $('axis').addEventListener('change', () => setAxis($('axis').value));
  $('whole').addEventListener('click', () => zoomTo(null));
  $('zoom-in').addEventListener('click', () => zoomBy(0.5));
  $('zoom-out').addEventListener('click', () => zoomBy(2));
  $('stop-run').addEventListener('click', stopRun);
  $('open').addEventListener('click', () => $('open-file').click());
  $('open-file').addEventListener('change', openFile);
  $('notice-close').addEventListener('click', () => { $('notice').hidden = true; });
  $('download-scenario').addEventListener('click',
    () => download(currentName(), currentText(), 'application/toml'));
  $('download-chart').addEventListener('click', downloadChart);
  $('download-trace').addEventListener('click', () => downloadRun('trace'));
  $('download-recording').addEventListener('click', () => downloadRun('recording'));
  $('check').addEventListener('click', runCheck);
  $('download-report').addEventListener('click',
    () => download(`${baseName()}-check.md`, check.report.reportMarkdown, 'text/markdown'));
  $('download-report-json').addEventListener('click',
    () => download(`${baseName()}-check.json`, check.report.reportJson, 'application/json'));
  $('download-envelope').addEventListener('click',
    () => download(`${baseName()}-envelope.svg`, check.report.envelope, 'image/svg+xml'));
  $('copy-link').addEventListener('click', async () => {
    await rememberScenario(currentText());
    try {
      await navigator.clipboard.writeText(location.href);
      setStatus('The link to this scenario is copied.');
    } catch {
      setStatus('The address bar holds the link to this scenario.');
    }
  });
  window.addEventListener('hashchange', async () => {
    const linked = await scenarioFromAddress(location.hash).catch(() => null);
    if (linked && linked.text !== currentText()) loadScenario(linked.text, linked.file);
  });
  // The chart drawn anew, as wide as it is shown, when its width changes.
  let resized = 0;
  new ResizeObserver(() => {
    clearTimeout(resized);
    resized = setTimeout(() => {
      if (chart.drawn && Math.abs(chart.width() - chart.drawn.scale.width) >= 10) redrawChart();
    }, 150);
  }).observe($('chart'));
}

async function start() {
  const initial = await initialScenario();
  page.file = initial.file;
  editor = createEditor($('editor'), initial.text, edited);
  loadExamples();
  bindControls();
  // For the tests: the editor, the marks and the timings.
  window.velkorPage = { page, check, editor, markedProblems: () => markedProblems(editor),
                        replaceText: (text) => replaceText(editor, text),
                        load: loadScenario, name: currentName, chart };
  await runNow();
}

start();

if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch(() => {
    // Without a service worker the page works the same, only not offline.
  });
}
