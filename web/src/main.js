// Velkor in the browser: the scenario's text on the left, the chart and the account of its
// run on the right, redrawn as the text changes. Runs happen in a Web Worker, in
// velkor-sim's own code compiled to WebAssembly.
import { createEditor, replaceText, showProblems, markedProblems, offsetOf } from './editor.js';
import { ChartView } from './chart.js';
import { addressFor, scenarioFromAddress, safeName } from './address.js';
import { Runner } from './runner.js';
import { CheckPool } from './check.js';
import { importSvg } from './svg_import.js';

const DEBOUNCE_MS = 250;
const STORAGE_KEY = 'velkor-scenario';

const $ = (id) => document.getElementById(id);

const page = {
  name: 'demo.toml',
  axis: 'position',
  window: null,       // the stretch the chart is zoomed to, in the axis's units
  lastChart: '',      // the SVG text shown now
  running: false,
  again: false,       // an edit came while a run was going: run once more after it
  debounce: 0,
  timings: [],        // per run: from the end of the debounce to the new chart laid out
  runs: 0,
  problems: [],
  findings: [],
  shownProblems: '[]',
};

const runner = new Runner('worker.js');
const checks = new CheckPool('worker.js');
// The last check: the text it checked and its report.
const check = { text: null, report: null, count: 0 };
const chart = new ChartView($('chart'), { onMove: moveTrackItem, onZoom: zoomTo });
let editor = null;

function setStatus(text) {
  $('status').textContent = text;
}

function currentText() {
  return editor.state.doc.toString();
}

function showAllProblems() {
  const all = [...page.problems, ...page.findings];
  const key = JSON.stringify(all);
  if (key === page.shownProblems) return;  // the marks as they are: no editor update
  page.shownProblems = key;
  showProblems(editor, all);
  const list = $('problems');
  list.replaceChildren(...all.map((problem) => {
    const item = document.createElement('li');
    item.className = problem.severity;
    item.textContent = problem.line > 0 ? `line ${problem.line}: ${problem.message}`
                                        : problem.message;
    item.addEventListener('click', () => goToLine(problem.line));
    return item;
  }));
}

function goToLine(line) {
  if (!(line > 0)) return;
  const at = offsetOf(editor.state.doc, line, 1);
  editor.dispatch({ selection: { anchor: at }, scrollIntoView: true });
  editor.focus();
}

async function runNow() {
  if (page.running) {
    page.again = true;
    return;
  }
  page.running = true;
  const started = performance.now();  // the end of the debounce
  const text = currentText();
  const answer = await runner.ask({ kind: 'run', text, name: page.name, chart: true,
                                    axis: page.axis, window: page.window });
  const received = performance.now();
  if (answer.status === 0) {
    page.problems = answer.result.diagnostics ?? [];
    page.lastChart = answer.chart;
    chart.show({ svg: answer.chart, scale: answer.scale, places: answer.places,
                 samples: answer.samples });
    $('account').textContent = answer.account;
    $('account').classList.remove('stale');
    setStatus(`Ran ${answer.result.frames} frames in ${answer.ms.toFixed(1)} ms.`);
    rememberScenario(text);
  } else if (answer.status === 2) {
    page.problems = answer.result.diagnostics;
    const first = page.problems[0];
    chart.dim(`The chart and the account show the last scenario that ran: ${
      first?.line > 0 ? `line ${first.line} has an error` : 'the scenario has an error'}.`);
    $('account').classList.add('stale');
    setStatus('The scenario was refused.');
    rememberScenario(text);
  } else {
    page.problems = [{ severity: 'error', line: 0, column: 0,
                       message: `The simulator failed: ${answer.failure}` }];
    chart.dim('The simulator failed on this scenario.');
  }
  showAllProblems();
  $('check-stale').hidden = check.text === null || check.text === text;
  const shown = performance.now();
  $('chart').getBoundingClientRect();  // style and layout of the new chart, done now
  const laidOut = performance.now();
  page.timings.push({ ms: laidOut - started, workerMs: answer.ms, simulatedMs: answer.simulatedMs,
                      answerMs: received - started, showMs: shown - received,
                      layoutMs: laidOut - shown, status: answer.status });
  page.runs += 1;
  document.body.dataset.runs = String(page.runs);
  page.running = false;
  if (page.again) {
    page.again = false;
    runNow();
  }
}

function scheduleRun() {
  clearTimeout(page.debounce);
  page.debounce = setTimeout(runNow, DEBOUNCE_MS);
}

// The scenario in local storage and in the address, so that a reload or a link brings it
// back.
async function rememberScenario(text) {
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify({ name: page.name, text }));
  } catch {
    // Storage full or switched off: the address still holds it.
  }
  const address = await addressFor(page.name, text);
  if (text === currentText()) history.replaceState(null, '', address);
}

async function redrawChart() {
  const answer = await runner.ask({ kind: 'redraw', axis: page.axis, window: page.window });
  if (answer.chart) {
    page.lastChart = answer.chart;
    chart.show({ svg: answer.chart, scale: answer.scale, places: answer.places,
                 samples: chart.drawn?.samples });
  }
}

function zoomTo(window) {
  page.window = window;
  $('whole').disabled = window === null;
  redrawChart();
}

// A signal or beacon dragged along the track: its position value in the text becomes the
// new position, which runs the scenario again like any edit.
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
  return page.name.replace(/\.toml$/, '');
}

async function downloadRun(kind) {
  const answer = await runner.ask({ kind: 'run', text: currentText(), name: page.name,
                                    trace: kind === 'trace', recording: kind === 'recording' });
  if (answer.status !== 0) {
    setStatus('The scenario was refused: nothing to download.');
    return;
  }
  if (kind === 'trace') download(`${baseName()}.csv`, answer.trace, 'text/csv');
  else download(`${baseName()}.calls`, answer.recording, 'text/plain');
}

function setCheckStatus(text) {
  $('check-status').textContent = text;
}

// Forgets the last check's findings and report: for another scenario than the one checked.
function clearCheck() {
  checks.stop();
  check.text = null;
  check.report = null;
  page.findings = [];
  $('check-panel').hidden = true;
  $('download-report').disabled = true;
  if (editor) showAllProblems();
}

async function runCheck() {
  if (checks.current) {
    checks.stop();
    return;
  }
  const text = currentText();
  const started = performance.now();
  check.text = null;
  check.report = null;
  page.findings = [];
  showAllProblems();
  $('download-report').disabled = true;
  $('check-panel').hidden = false;
  $('check-stale').hidden = true;
  $('report').textContent = '';
  $('envelope').replaceChildren();
  $('check-progress').removeAttribute('value');
  $('check').textContent = 'Stop check';
  setCheckStatus(`Planning the check on ${checks.size} workers…`);
  const answer = await checks.check(text, page.name, (done, total) => {
    $('check-progress').max = total;
    $('check-progress').value = done;
    setCheckStatus(`Checking: ${done} of ${total} runs on ${checks.size} workers…`);
  });
  $('check').textContent = 'Check';
  if (answer.status === 0) {
    const { result } = answer;
    check.text = text;
    check.report = answer;
    page.findings = result.diagnostics.map((finding) => ({ ...finding, source: 'check' }));
    showAllProblems();
    $('report').textContent = answer.reportText;
    const envelope = importSvg(answer.envelope);
    if (envelope) {
      envelope.classList.add('chart-picture');
      $('envelope').replaceChildren(envelope);
    }
    $('download-report').disabled = false;
    $('check-stale').hidden = text === currentText();
    const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;
    setCheckStatus(`Checked ${answer.grid} in ${((performance.now() - started) / 1000).toFixed(1)}` +
                   ` s: ${plural(result.errors, 'error')}, ${plural(result.warnings, 'warning')},` +
                   ` ${plural(result.notes, 'note')}.`);
  } else if (answer.status === 2) {
    $('check-progress').value = 0;
    setCheckStatus('The scenario was refused: the check needs a scenario that runs.');
  } else if (answer.failure === 'stopped') {
    setCheckStatus('The check was stopped.');
  } else {
    setCheckStatus(answer.failure.startsWith('the check could not be made')
      ? `${answer.failure[0].toUpperCase()}${answer.failure.slice(1)}.`
      : `The check could not be made: ${answer.failure}.`);
  }
  check.count += 1;
  document.body.dataset.checks = String(check.count);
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
    const text = await (await fetch(`examples/${encodeURIComponent(file)}`)).text();
    clearCheck();
    page.name = safeName(file);
    page.window = null;
    $('whole').disabled = true;
    replaceText(editor, text);
    clearTimeout(page.debounce);
    runNow();
  });
}

async function initialScenario() {
  try {
    const linked = await scenarioFromAddress(location.hash);
    if (linked) return linked;
  } catch (error) {
    setStatus(`The link's scenario could not be read (${error.message}); showing the last one.`);
  }
  try {
    const stored = JSON.parse(localStorage.getItem(STORAGE_KEY) ?? 'null');
    if (stored && typeof stored.text === 'string') {
      return { name: safeName(stored.name), text: stored.text };
    }
  } catch {
    // Nothing usable stored.
  }
  return { name: 'demo.toml', text: await (await fetch('examples/demo.toml')).text() };
}

async function start() {
  const initial = await initialScenario();
  page.name = initial.name;
  editor = createEditor($('editor'), initial.text, () => scheduleRun());
  loadExamples();
  $('axis').addEventListener('change', () => {
    page.axis = $('axis').value;
    page.window = null;
    $('whole').disabled = true;
    redrawChart();
  });
  $('whole').addEventListener('click', () => zoomTo(null));
  $('download-scenario').addEventListener('click',
    () => download(page.name, currentText(), 'application/toml'));
  $('download-chart').addEventListener('click',
    () => download(`${baseName()}.svg`, page.lastChart, 'image/svg+xml'));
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
    if (linked && linked.text !== currentText()) {
      clearCheck();
      page.name = linked.name;
      replaceText(editor, linked.text);
    }
  });
  // For the tests: the editor, the marks and the timings.
  window.velkorPage = { page, check, editor, markedProblems: () => markedProblems(editor),
                        replaceText: (text) => replaceText(editor, text) };
  await runNow();
}

start();

if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch(() => {
    // Without a service worker the page works the same, only not offline.
  });
}
