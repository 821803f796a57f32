// The page in Debian's Chromium, headless: it loads with the demo, redraws as the text
// changes, marks a bad value and a warning at their lines, moves a beacon when its handle
// is dragged, zooms, shows the frame under the pointer, reproduces a scenario from a link
// and keeps it for the next visit, opens without a network after the first visit, asks for
// nothing but its own files, and never runs what a scenario's texts hold.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { serve, launch, runsDone, repo, chartPoint } from './support.mjs';

let server;
let browser;

before(async () => {
  server = await serve();
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// A fresh page (its own storage) that has finished its first run.
async function openPage(address = server.url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(address);
  await runsDone(page, 1);
  page.errors = errors;
  return page;
}

const runs = (page) => page.evaluate(() => Number(document.body.dataset.runs));
const editorText = (page) => page.evaluate(() => window.velkorPage.editor.state.doc.toString());
const subtitle = (page) => page.evaluate(
  () => document.querySelector('#chart .chart-picture text[y="62"]')?.textContent);

// Types into the editor as a person does: click the line, select the value, type.
async function retype(page, lineNumber, from, to, typed) {
  const done = await runs(page);
  await page.evaluate((line, a, b) => {
    const view = window.velkorPage.editor;
    const at = view.state.doc.line(line).from;
    view.dispatch({ selection: { anchor: at + a, head: at + b }, scrollIntoView: true });
    view.focus();
  }, lineNumber, from, to);
  await page.keyboard.type(typed);
  await runsDone(page, done + 1);
}

function lineOf(text, pattern) {
  return text.split('\n').findIndex((line) => pattern.test(line)) + 1;
}

test('the page loads with the demo, its chart and its account', async () => {
  const page = await openPage();
  const demo = readFileSync(join(repo, 'examples', 'demo.toml'), 'utf8');
  assert.equal(await editorText(page), demo);
  assert.match(await subtitle(page), /^7000 m in 607 s/);
  const account = await page.$eval('#account', (element) => element.textContent);
  assert.match(account, /run starts: Velkor demo/);
  assert.match(account, /SERVICE BRAKE applied by the protection/);
  assert.deepEqual(await page.evaluate(() => window.velkorPage.markedProblems()), []);
  const lineNumbers = await page.$$eval('.cm-lineNumbers .cm-gutterElement', (e) => e.length);
  assert.ok(lineNumbers > 20, 'the editor shows line numbers');
  assert.ok(await page.$('.cm-line span[class]'), 'the TOML is coloured');
  assert.deepEqual(page.errors, []);
});

test('typing a change redraws the chart', async () => {
  const page = await openPage();
  const line = lineOf(await editorText(page), /^until_position = 7000/);
  await retype(page, line, 'until_position = '.length, 'until_position = 7000'.length, '5000');
  assert.match(await subtitle(page), /^5000 m in /);
  assert.match(await page.$eval('#account', (e) => e.textContent), /ran 5000 m in/);
});

test('a bad value shows its error at its line, and the last chart stays, dimmed', async () => {
  const page = await openPage();
  const line = lineOf(await editorText(page), /^frame_step = 16/);
  await retype(page, line, 'frame_step = '.length, 'frame_step = 16'.length, '-16');
  const marked = await page.evaluate(() => window.velkorPage.markedProblems());
  assert.equal(marked.length, 1);
  assert.equal(marked[0].line, line);
  assert.equal(marked[0].severity, 'error');
  // The place is the mark's and the list's; the message does not repeat it.
  assert.match(marked[0].message, /^run\.frame_step: -16 is no frame step/);
  assert.match(await page.$eval('#problems', (e) => e.textContent),
               new RegExp(`^line ${line}: run\\.frame_step: -16 is no frame step`));
  assert.match(await page.$eval('#problems', (e) => e.textContent), /frame_step/);
  assert.ok(await page.$('#chart.stale'), 'the chart is shown as stale');
  assert.match(await page.$eval('#chart .note', (e) => e.textContent), new RegExp(`line ${line}`));
  await retype(page, line, 'frame_step = '.length, 'frame_step = -16'.length, '16');
  assert.deepEqual(await page.evaluate(() => window.velkorPage.markedProblems()), []);
  assert.equal(await page.$('#chart.stale'), null);
});

test('a run\'s warning is marked at the line of the key it is about; the chart is new', async () => {
  const page = await openPage();
  const line = lineOf(await editorText(page), /^\[settings\]/);
  const done = await runs(page);
  await page.evaluate((at) => {
    const view = window.velkorPage.editor;
    view.dispatch({ changes: { from: view.state.doc.line(at).to, insert: '\nPEnabled = 0' } });
  }, line);
  await runsDone(page, done + 1);
  const marked = await page.evaluate(() => window.velkorPage.markedProblems());
  assert.deepEqual(marked, [{
    line: line + 1, severity: 'warning',
    message: 'the pattern protection never came on: PEnabled is 0 in [settings]' }]);
  assert.equal(await page.$('#chart.stale'), null);
  assert.match(await subtitle(page), /Protection: 0 warnings, 0 service brakes/);
  assert.match(await page.$eval('#problems .warning', (e) => e.textContent),
               new RegExp(`^line ${line + 1}: the pattern protection never came on`));
});

test('dragging a beacon along the track rewrites its position and redraws', async () => {
  const page = await openPage();
  const before = await editorText(page);
  const chartBefore = await page.evaluate(() => window.velkorPage.page.lastChart);
  // The demo's stop-target beacon stands at 1400 m: the second beacon handle from the left.
  const handle = await page.$('.handle.beacon[data-index="4"]');
  assert.ok(handle, 'the beacon at 1400 m has a handle');
  const box = await handle.boundingBox();
  const done = await runs(page);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 - 10, box.y + box.height / 2, { steps: 4 });
  await page.mouse.up();
  // 10 pixels along the plot, at the scale the chart was drawn with.
  const metresPerPixel = 1000 / ((await chartPoint(page, 1000, 0)).x - (await chartPoint(page, 0, 0)).x);
  const expected = 1400 - 10 * metresPerPixel;
  await runsDone(page, done + 1);
  await page.waitForFunction(() => !window.velkorPage.page.running);
  const after = await editorText(page);
  const beforeLines = before.split('\n');
  const afterLines = after.split('\n');
  const changed = afterLines.filter((line, i) => line !== beforeLines[i]);
  assert.equal(changed.length, 1, `one line changed: ${changed}`);
  const position = Number(/^position = (\d+)$/.exec(changed[0])?.[1]);
  assert.ok(Math.abs(position - expected) < 8, `moved from 1400 m to ${position} m`);
  assert.notEqual(await page.evaluate(() => window.velkorPage.page.lastChart), chartBefore);
});

test('hovering shows position, time, speed and permitted speed of the frame there', async () => {
  const page = await openPage();
  // 1000 m along the demo's 0 to 7000 m axis.
  const { x, y } = await chartPoint(page, 1000, 60);
  await page.mouse.move(x, y);
  const tip = await page.$eval('#chart .tooltip', (e) => (e.hidden ? '' : e.innerText));
  const position = Number(/Position ([\d.]+) m/.exec(tip)?.[1]);
  assert.ok(Math.abs(position - 1000) < 15, tip);
  assert.match(tip, /Time 08:0\d:\d\d\.\d/);
  assert.match(tip, /Speed [\d.]+ km\/h/);
  assert.match(tip, /Permitted 110\.0 km\/h/);
});

test('dragging across the chart zooms to that stretch; the button shows the whole run', async () => {
  const page = await openPage();
  const from = await chartPoint(page, 1000, 60);
  const to = await chartPoint(page, 2500, 60);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 6 });
  await page.mouse.up();
  await page.waitForFunction(() => window.velkorPage.page.window !== null);
  await page.waitForFunction(() => !document.getElementById('whole').disabled);
  // The position ticks, under the plot (the speed ticks stand at its left).
  const positionTicks = () => [...document.querySelectorAll('#chart .chart-picture text.tick')]
    .filter((t) => t.getAttribute('text-anchor') === 'middle').map((t) => Number(t.textContent));
  await page.waitForFunction(`(${positionTicks})().every((x) => x >= 1000 && x <= 2500)`);
  const ticks = await page.evaluate(`(${positionTicks})()`);
  // The chart is drawn as wide as it is shown: a plot of some 600 px has a tick per 500 m.
  assert.ok(ticks.length >= 3, `ticks ${ticks}`);
  await page.click('#whole');
  await page.waitForFunction(() => {
    const { scale } = window.velkorPage.chart.drawn;
    const ticks = [...document.querySelectorAll('#chart .chart-picture text.tick')]
      .filter((t) => t.getAttribute('text-anchor') === 'middle').map((t) => Number(t.textContent));
    return scale.xMin === 0 && scale.xMax >= 7000 && Math.max(...ticks) > 5000;
  });
});

test('a link reproduces the scenario in a browser that never saw it', async () => {
  const page = await openPage();
  const line = lineOf(await editorText(page), /^until_position = 7000/);
  await retype(page, line, 'until_position = '.length, 'until_position = 7000'.length, '4321');
  await page.waitForFunction(() => location.hash.includes('s='));
  const link = await page.evaluate(() => location.href);
  const text = await editorText(page);
  const other = await openPage(link);
  assert.equal(await editorText(other), text);
  assert.match(await subtitle(other), /^4321 m in /);
});

test('the browser keeps the scenario for the next visit to the page\'s plain address', async () => {
  const page = await openPage();
  const line = lineOf(await editorText(page), /^until_position = 7000/);
  await retype(page, line, 'until_position = '.length, 'until_position = 7000'.length, '3210');
  const text = await editorText(page);
  await page.goto(server.url);
  await runsDone(page, 1);
  assert.equal(await editorText(page), text);
  assert.match(await subtitle(page), /^3210 m in /);
});

test('texts of the scenario are shown as text, never run as markup or script', async () => {
  const hostile = readFileSync(join(repo, 'examples', 'careless-approach.toml'), 'utf8')
    .replace(/^title = .*$/m,
             'title = "<script>window.pwned=1</script><img src=x onerror=\\"window.pwned=2\\">"')
    .replace(/"B"/g, '"B<svg onload=\\"window.pwned=3\\">"');
  const page = await openPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const done = await runs(page);
  await page.evaluate((text) => window.velkorPage.replaceText(text), hostile);
  await runsDone(page, done + 1);
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  assert.equal(await page.$('#chart script, #chart img, #chart foreignObject, #account *'), null);
  assert.match(await page.$eval('#account', (e) => e.textContent), /<script>window\.pwned=1/);
  assert.match(await subtitle(page) ?? '', /m in/);
  const title = await page.$eval('#chart .chart-picture text[y="38"]', (e) => e.textContent);
  assert.match(title, /^<script>/);
  assert.deepEqual(requests.filter((url) => !url.startsWith(server.url)), []);
});

test('after the first visit the page opens without a network, and asks only for its own files', async () => {
  const own = await serve();
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(own.url);
  await runsDone(page, 1);
  await page.waitForFunction(async () => (await navigator.serviceWorker.ready).active !== null);
  await page.reload();
  await runsDone(page, 1);
  const foreign = requests.filter((url) => !url.startsWith(own.url) && !url.startsWith('data:') &&
                                           !url.startsWith('blob:'));
  assert.deepEqual(foreign, []);
  await own.stop();
  await page.reload();
  await runsDone(page, 1);
  assert.match(await subtitle(page), /^7000 m in 607 s/);
  await context.close();
});
