// The check in the page: its runs spread over workers with the progress shown, the page
// running edits meanwhile, the findings marked at their lines, and the report and envelope
// chart byte for byte those of the native velkor-sim check.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { runsDone, repo, velkorSim, downloaded, browserSession } from './support.mjs';

const folder = join(repo, 'docs', 'examples');
const scenario = 'route-check.toml';  // the manual's worked example: 162 runs, 4 errors

const session = browserSession();

function nativeCheck() {
  const out = mkdtempSync(join(tmpdir(), 'velkor-native-check-'));
  try {
    const run = spawnSync(velkorSim, ['check', scenario, '--report', join(out, 'report.md'),
                                      '--chart', join(out, 'envelope.svg')],
                          { cwd: folder, encoding: 'utf8' });
    assert.equal(run.status, 1, run.stderr);  // error-level findings
    return { report: readFileSync(join(out, 'report.md'), 'utf8'),
             envelope: readFileSync(join(out, 'envelope.svg'), 'utf8') };
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

async function openWith(text, name) {
  const page = await session.browser.newPage();
  await page.goto(session.server.url);
  await runsDone(page, 1);
  await page.evaluate((t, n) => window.velkorPage.load(t, n), text, name);
  await runsDone(page, 2);
  return page;
}

const checksDone = (page, count) => page.waitForFunction(
  (n) => Number(document.body.dataset.checks ?? 0) >= n, { timeout: 180000 }, count);

test('the check\'s findings appear at their lines, its report and chart are velkor-sim check\'s',
     async () => {
  const expected = nativeCheck();
  const text = readFileSync(join(folder, scenario), 'utf8');
  const page = await openWith(text, scenario);
  // Every value the progress bar takes, as the page sets it.
  await page.evaluate(() => {
    window.progressSeen = [];
    const bar = document.getElementById('check-progress');
    new MutationObserver(() => window.progressSeen.push([bar.value, bar.max]))
      .observe(bar, { attributes: true });
  });
  const runsBefore = Number(await page.evaluate(() => document.body.dataset.runs));
  await page.click('#check');
  // An edit while the check goes: the page runs it as ever; the check goes on with the
  // text as it was when it started.
  await page.evaluate(() => {
    const view = window.velkorPage.editor;
    view.dispatch({ changes: { from: view.state.doc.length, insert: '\n# an edit\n' } });
  });
  await checksDone(page, 1);
  await runsDone(page, runsBefore + 1);
  assert.match(await page.$eval('#check-status', (e) => e.textContent),
               /^Checked 162 runs: .* 4 errors, 1 warning, 4 notes\.$/);
  const seen = await page.evaluate(() => window.progressSeen);
  const steps = seen.filter(([value, max]) => max === 162 && value > 0 && value < 162);
  assert.ok(steps.length >= 2, `progress shown along the way: ${JSON.stringify(seen)}`);
  assert.ok(await page.$eval('#check-stale', (e) => !e.hidden), 'the text changed since');

  const marked = await page.evaluate(() => window.velkorPage.markedProblems());
  const at = (line, severity, pattern) => marked.some(
    (m) => m.line === line && m.severity === severity && pattern.test(m.message));
  assert.ok(at(53, 'error', /^check: train-against-pattern: stop-target beacon at 1700 m/),
            JSON.stringify(marked));
  assert.ok(at(59, 'error', /^check: restriction-too-close: .*Fix: move the beacon/));
  assert.ok(at(53, 'warning', /^check: stop-target-warning-late:/));
  assert.ok(at(38, 'info', /^check: service-brake: .*signal A/));
  assert.equal(marked.length, 9);
  assert.match(await page.$eval('#problems', (e) => e.textContent), /line 59: check: /);

  assert.equal(await downloaded(page, session.downloads, '#download-report', 'route-check-check.md'),
               expected.report);
  assert.equal(await downloaded(page, session.downloads, '#download-envelope',
                                'route-check-envelope.svg'), expected.envelope);
  assert.ok(await page.$('#envelope svg.chart-picture text'), 'the envelope chart is shown');
  assert.match(await page.$eval('#report', (e) => e.textContent),
               /^velkor-sim check: route-check\.toml \(Branch line/);
  // One click on a worst run opens its chart and its account.
  await page.click('#worst-runs button');
  await page.waitForSelector('#worst-chart svg.chart-picture');
  assert.match(await page.$eval('#worst-account', (e) => e.textContent),
               /^velkor-sim check: run 52: careless driver/);

  // Another example: the findings of this one go.
  const done = Number(await page.evaluate(() => document.body.dataset.runs));
  await page.select('#examples', 'speed-restriction.toml');
  await runsDone(page, done + 1);
  assert.deepEqual(await page.evaluate(() => window.velkorPage.markedProblems()), []);
  assert.ok(await page.$eval('#download-report', (e) => e.disabled));
  await page.close();
});

// velkor-sim check --fix-to on the worked example: the fixed text, and per moved beacon its
// line and where it went ("moved: line 59: restriction beacon (now …) moved from 2900 m to
// 2732 m").
function nativeFix() {
  const out = mkdtempSync(join(tmpdir(), 'velkor-native-fix-'));
  try {
    const run = spawnSync(velkorSim, ['check', scenario, '--fix-to', join(out, 'fixed.toml')],
                          { cwd: folder, encoding: 'utf8' });
    assert.equal(run.status, 1, run.stderr);
    const moves = [...run.stdout.matchAll(/^moved: line (\d+): .* to (\d+ m)$/gm)]
      .map(([, line, to]) => ({ line: Number(line), to }));
    return { text: readFileSync(join(out, 'fixed.toml'), 'utf8'), moves };
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

// The text with the lines of the beacon's table that starts at line `line` (from 1) taken
// from the fixed text, the rest as it was.
function withTableOf(text, fixed, line) {
  const lines = text.split('\n');
  const fixedLines = fixed.split('\n');
  assert.equal(lines.length, fixedLines.length, 'a move changes values, never lines');
  for (let at = line; at < lines.length && !lines[at].startsWith('['); at += 1) {
    lines[at] = fixedLines[at];
  }
  return lines.join('\n');
}

test('a finding that advises a move offers it, and makes velkor-sim check --fix\'s move',
     async () => {
  const native = nativeFix();
  assert.equal(native.moves.length, 2, 'the worked example has two beacons to move');
  const text = readFileSync(join(folder, scenario), 'utf8');
  const page = await openWith(text, scenario);
  await page.click('#check');
  await checksDone(page, 1);
  const offered = () => page.$$eval('#problems li', (items) => items
    .filter((item) => item.querySelector('.move-beacon'))
    .map((item) => ({ finding: item.firstChild.textContent,
                      button: item.querySelector('.move-beacon').textContent })));
  const buttons = await offered();
  // One button per finding whose fix is a move, at that finding's beacon.
  assert.deepEqual(buttons.map(({ finding, button }) => [Number(/^line (\d+):/.exec(finding)[1]),
                                                         button]).sort(),
                   native.moves.map(({ line, to }) => [line, `Move the beacon to ${to}`]).sort());
  const editorText = () => page.evaluate(() => window.velkorPage.editor.state.doc.toString());
  const clickMove = async (line) => {
    const items = await page.$$('#problems li');
    for (const item of items) {
      if (await item.$eval('button', (b, l) => b.textContent.startsWith(`line ${l}: `), line) &&
          await item.$('.move-beacon')) {
        await (await item.$('.move-beacon')).click();
        return;
      }
    }
    assert.fail(`no move offered at line ${line}`);
  };
  const moved = (count) => page.waitForFunction(
    (n) => document.getElementById('problems').querySelectorAll('.move-beacon').length === n,
    { timeout: 10000 }, count);

  // An edit of the beacon's own value since the check: its move is not made over it. Taken
  // back, the text is the checked one again.
  const [first, second] = native.moves;
  const positionEnd = (line) => page.evaluate(
    (l) => window.velkorPage.editor.state.doc.line(l + 1).to, line);
  const at = await positionEnd(first.line);
  const edit = (changes) => page.evaluate((c) => window.velkorPage.editor.dispatch({ changes: c }),
                                          changes);
  await edit({ from: at, insert: '0' });
  await clickMove(first.line);
  await page.waitForFunction(() => /^The beacon was not moved: its lines were edited/
    .test(document.getElementById('check-status').textContent));
  assert.equal((await offered()).length, 2, 'the move is still offered');
  await edit({ from: at, to: at + 1 });
  assert.equal(await editorText(), text);

  // An edit elsewhere since the check: each move lands on its beacon all the same, and the
  // two together are --fix-to's text.
  const note = '# the moves below were made by the page\n';
  await page.evaluate((t) => {
    window.velkorPage.editor.dispatch({ changes: { from: 0, insert: t } });
  }, note);
  await clickMove(first.line + 1);
  await moved(1);
  assert.equal(await editorText(), note + withTableOf(text, native.text, first.line));
  assert.match(await page.$eval('#check-status', (e) => e.textContent),
               new RegExp(`^Moved: line ${first.line}: .* to ${first.to}\\. Check again`));
  await clickMove(second.line + 1);
  await moved(0);
  assert.equal(await editorText(), note + native.text);

  // Checked again, neither finding is there, and nothing more is offered.
  const runs = Number(await page.evaluate(() => document.body.dataset.runs));
  await runsDone(page, runs);
  await page.click('#check');
  await checksDone(page, 2);
  const findings = await page.$eval('#problems', (e) => e.textContent);
  assert.doesNotMatch(findings, /restriction-too-close|stop-target-warning-late/);
  assert.deepEqual(await offered(), []);
  await page.close();
});

test('a refused scenario is not checked, and a check can be stopped', async () => {
  const text = readFileSync(join(repo, 'examples', 'demo.toml'), 'utf8');
  const page = await openWith(text.replace('frame_step = 16', 'frame_step = 0'), 'bad.toml');
  await page.click('#check');
  await checksDone(page, 1);
  assert.match(await page.$eval('#check-status', (e) => e.textContent), /refused/);
  assert.ok(await page.$eval('#download-report', (e) => e.disabled));

  await page.evaluate((t) => window.velkorPage.replaceText(t), text);
  await page.waitForFunction(() => !document.getElementById('chart').classList.contains('stale'));
  await page.click('#check');
  await page.waitForFunction(() => document.getElementById('check').textContent === 'Stop check');
  await page.click('#check');
  await checksDone(page, 2);
  assert.equal(await page.$eval('#check-status', (e) => e.textContent), 'The check was stopped.');
  // A new check after a stopped one goes through.
  await page.click('#check');
  await checksDone(page, 3);
  assert.match(await page.$eval('#check-status', (e) => e.textContent), /^Checked \d+ runs/);
  await page.close();
});
