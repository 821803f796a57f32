// The page as route authors use it, at the width where each thing shows (a phone's 390×844,
// a laptop's 1366×768): one column on a phone with the chart readable; zoom that never
// selects text and a read-out that follows it; findings and names that follow the text;
// long runs shown and ended at once; broken links told; keyboard and assistive technology
// (axe-core at zero violations); a readable chart on a long line; the check in view.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { runsDone, repo, chartPoint, longRoute, downloaded, browserSession } from './support.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
                               'utf8');
const PHONE = { width: 390, height: 844 };
const LAPTOP = { width: 1366, height: 768 };
const demo = readFileSync(join(repo, 'examples', 'demo.toml'), 'utf8');
const careless = readFileSync(join(repo, 'examples', 'careless-approach.toml'), 'utf8');

const session = browserSession();

async function openPage(viewport = LAPTOP, address = session.server.url, context = null) {
  const own = context ?? await session.browser.createBrowserContext();
  const page = await own.newPage();
  await page.setViewport(viewport);
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.goto(address);
  await runsDone(page, 1);
  return page;
}

const runs = (page) => page.evaluate(() => Number(document.body.dataset.runs));
const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const checksDone = (page, count) => page.waitForFunction(
  (n) => Number(document.body.dataset.checks ?? 0) >= n, { timeout: 180000 }, count);

// Replaces the text as a paste over all of it does.
async function paste(page, replacement) {
  const done = await runs(page);
  await page.evaluate((t) => window.velkorPage.replaceText(t), replacement);
  await runsDone(page, done + 1);
}

// The smallest text of the chart as shown, in CSS pixels.
const smallestChartText = (page) => page.evaluate(() => {
  const picture = document.querySelector('#chart .chart-picture');
  const scale = picture.getScreenCTM().a;
  return Math.min(...[...picture.querySelectorAll('text')]
    .filter((t) => t.getBBox().y >= Number(picture.getAttribute('viewBox').split(' ')[1]))
    .map((t) => parseFloat(getComputedStyle(t).fontSize) * scale));
});

async function axeViolations(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' | ')}`);
  });
}

test('1. on a phone: one column, the chart as wide as the screen, its text readable', async () => {
  const page = await openPage(PHONE);
  const layout = await page.evaluate(() => ({
    page: document.documentElement.scrollWidth,
    header: document.querySelector('header').offsetHeight,
    chart: document.querySelector('#chart .chart-picture').getBoundingClientRect().width,
    hint: document.getElementById('hint-position').getBoundingClientRect().width,
    ...Object.fromEntries(['editor', 'right'].map((id) => {
      const { top, bottom, width } = document.getElementById(id).getBoundingClientRect();
      return [id, { top, bottom, width }];
    })),
  }));
  assert.ok(layout.page <= PHONE.width, `no sideways scrolling: ${layout.page} px`);
  assert.ok(layout.chart >= PHONE.width * 0.9, `chart ${layout.chart} px wide`);
  assert.ok(layout.hint >= PHONE.width * 0.9, `hint ${layout.hint} px wide`);
  assert.ok(layout.header <= 140, `header ${layout.header} px tall`);
  assert.ok(layout.right.top >= layout.editor.bottom,
            `the chart comes under the editor: ${JSON.stringify(layout)}`);
  assert.ok(layout.editor.width >= PHONE.width * 0.9, 'the editor as wide as the screen');
  assert.ok(await smallestChartText(page) >= 11, 'chart text of 11 px or more');
  await page.click('.skip');
  assert.ok(await page.evaluate(() => document.getElementById('right').getBoundingClientRect().top < 50),
            'the link in the header goes to the chart');
  assert.deepEqual(await axeViolations(page), []);
  assert.deepEqual(page.errors, []);
});

test('2. dragging to zoom selects no text, after "Whole run" too; the read-out follows the zoom',
     async () => {
  const page = await openPage();
  const drag = async (from, to) => {
    const a = await chartPoint(page, from, 60);
    const b = await chartPoint(page, to, 60);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, { steps: 6 });
    await page.mouse.up();
  };
  const zoomed = (from) => page.waitForFunction(
    (f) => Math.abs((window.velkorPage.page.window?.[0] ?? -1e9) - f) < 60 &&
           Math.abs(window.velkorPage.chart.drawn.scale.xMin - f) < 60, {}, from);
  await drag(1000, 3000);
  await zoomed(1000);
  await page.click('#whole');
  await page.waitForFunction(() => window.velkorPage.chart.drawn.scale.xMax > 6900);
  const end = await chartPoint(page, 3500, 60);
  await page.mouse.click(end.x, end.y, { clickCount: 2 });
  await drag(2000, 3500);
  await zoomed(2000);
  assert.equal(await page.evaluate(() => window.getSelection().toString()), '');
  // The pointer has not moved since the drag ended at 3500 m: the read-out is of the frame
  // under it on the zoomed chart, 3500 m again.
  await page.waitForFunction(() => /Position ([\d.]+) m/.test(document.querySelector('#chart .tooltip').innerText));
  const tip = await page.$eval('#chart .tooltip', (e) => e.innerText);
  const position = Number(/Position ([\d.]+) m/.exec(tip)[1]);
  const { x } = await chartPoint(page, position, 0);
  assert.ok(Math.abs(x - end.x) < 3, `read-out at ${position} m, ${x - end.x} px from the pointer`);
});

test('3, 9, 10. findings move with their lines, go when the text is replaced, names follow',
     async () => {
  // In the browser's own context, where the downloads are let through.
  const page = await openPage(LAPTOP, session.server.url, session.browser.defaultBrowserContext());
  await page.click('#check');
  await checksDone(page, 1);
  const listed = () => page.$$eval('#problems button', (b) => b.map((e) => e.textContent));
  const before = await listed();
  const s2 = before.find((item) => /signal S2/.test(item));
  assert.ok(s2, JSON.stringify(before));
  // A finding is a control of its own: Enter on it goes to its line.
  await page.focus('#problems button');
  await page.keyboard.press('Enter');
  const first = Number(/^line (\d+):/.exec(before[0])[1]);
  assert.equal(await page.evaluate(() => {
    const { state } = window.velkorPage.editor;
    return state.doc.lineAt(state.selection.main.head).number;
  }), first);
  // Three lines at the top: the finding moves three lines down, in the list and the marks.
  const line = Number(/^line (\d+):/.exec(s2)[1]);
  const done = await runs(page);
  await page.evaluate(() => window.velkorPage.editor.dispatch({ changes: { from: 0, insert: '#\n#\n#\n' } }));
  await runsDone(page, done + 1);
  assert.ok((await listed()).includes(s2.replace(`line ${line}:`, `line ${line + 3}:`)));
  assert.ok((await page.evaluate(() => window.velkorPage.markedProblems()))
    .some((m) => m.line === line + 3 && /signal S2/.test(m.message)));
  // The vigilance trip has no place in the text: listed without a line, marked nowhere.
  assert.ok((await listed()).some((item) => /^check: vigilance-trip: /.test(item)));
  assert.ok(!(await page.evaluate(() => window.velkorPage.markedProblems()))
    .some((m) => /vigilance-trip/.test(m.message)));
  // Another scenario pasted over it: the demo's findings go, its names too.
  await paste(page, careless);
  assert.ok(!(await listed()).some((item) => /S2|check:/.test(item)), JSON.stringify(await listed()));
  assert.ok(await page.$eval('#download-report', (e) => e.disabled));
  const name = await page.evaluate(() => window.velkorPage.name());
  assert.notEqual(name, 'demo.toml');
  assert.match(name, /^[a-z0-9-]+\.toml$/);
  assert.equal(await downloaded(page, session.downloads, '#download-scenario', name), careless);
  await page.click('#check');
  await checksDone(page, 2);
  assert.match(await text(page, '#report'), new RegExp(`^velkor-sim check: ${name.replace('.', '\\.')} `));
  // A scenario without a title is called "scenario".
  await paste(page, careless.replace(/^title = .*$/m, ''));
  assert.equal(await page.evaluate(() => window.velkorPage.name()), 'scenario.toml');
});

test('4. a long run shows its time and a Stop; an example or an edit ends it at once', async () => {
  const page = await openPage();
  const long = demo.replace('until_position = 7000', 'until_time = 20:00:00')
    .replace('frame_step = 16', 'frame_step = 1');
  let done = await runs(page);
  await page.evaluate((t) => window.velkorPage.replaceText(t), long);
  await page.waitForFunction(() => !document.getElementById('run-state').hidden, { timeout: 5000 });
  await page.waitForFunction(() => /Running the scenario: [1-9]\.\d s/.test(
    document.getElementById('run-elapsed').textContent), { timeout: 5000 });
  assert.ok(await page.$('#chart.stale'), 'the old chart is shown as the last run');
  // An example, chosen meanwhile, runs at once.
  const chosen = performance.now();
  await page.select('#examples', 'careless-approach.toml');
  await runsDone(page, done + 1, 5000);
  assert.ok(performance.now() - chosen < 5000);
  assert.match(await text(page, '#account'), /run starts: Careless/i);
  assert.ok(await page.$eval('#run-state', (e) => e.hidden));
  // Stop, said in words with what to change.
  done = await runs(page);
  await page.evaluate((t) => window.velkorPage.replaceText(t), long);
  await page.waitForFunction(() => !document.getElementById('run-state').hidden, { timeout: 5000 });
  await page.click('#stop-run');
  await runsDone(page, done + 1, 5000);
  assert.match(await text(page, '#status'), /^The run was stopped after [\d.]+ s\. .*until_time.*frame_step/);
  assert.match(await text(page, '#problems'), /The run was stopped/);
  // A fix typed into the text runs at once too.
  done = await runs(page);
  await page.evaluate((t) => window.velkorPage.replaceText(t), long);
  await page.waitForFunction(() => !document.getElementById('run-state').hidden, { timeout: 5000 });
  await page.evaluate((t) => window.velkorPage.replaceText(t), demo);
  await runsDone(page, done + 1, 5000);
  assert.match(await text(page, '#status'), /^Ran 37914 frames/);
});

// The run keeps no frame, so 12 hours at 1 ms frames run and are charted; their trace, 4 GB
// of text, is more than the page can hold.
test('4. a 12-hour run at 1 ms frames runs; its trace exhausts the page\'s memory and says so, with what to change', async () => {
  const page = await openPage();
  const done = await runs(page);
  await page.evaluate((t) => window.velkorPage.replaceText(t), demo
    .replace('until_position = 7000', 'until_time = 20:00:00').replace('frame_step = 16', 'frame_step = 1'));
  await runsDone(page, done + 1, 240000);
  assert.match(await text(page, '#status'), /^Ran 43200001 frames/);
  await page.click('#download-trace');
  await page.waitForFunction(
    () => document.getElementById('status').textContent.startsWith('Nothing was downloaded'),
    { timeout: 240000 });
  const status = await text(page, '#status');
  assert.match(status, /^Nothing was downloaded: The run needed more memory than the page can give it\. .*until_time.*frame_step/);
  assert.doesNotMatch(status, /object|Ran \d+ frames/);
});

test('5. a broken or cut-short link gives a lasting error and the demo, never the stored scenario',
     async () => {
  const context = await session.browser.createBrowserContext();
  const page = await openPage(LAPTOP, session.server.url, context);
  await paste(page, careless);  // the browser keeps it
  await page.waitForFunction(() => location.hash.includes('s='));
  const link = await page.evaluate(() => location.href);
  for (const broken of [link.slice(0, link.length - 12), `${session.server.url}#n=x.toml&s=@@@`]) {
    const other = await context.newPage();
    await other.goto(broken);
    await runsDone(other, 1);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.ok(await other.$eval('#notice', (e) => !e.hidden), broken);
    assert.match(await text(other, '#notice-text'), /could not be read.*demo/);
    assert.equal(await other.evaluate(() => window.velkorPage.editor.state.doc.toString()), demo);
    assert.equal(await other.evaluate(() => location.href), broken, 'the address stays');
    await other.close();
  }
  // What the browser kept is kept still, for the page's plain address.
  const plain = await context.newPage();
  await plain.goto(session.server.url);
  await runsDone(plain, 1);
  assert.equal(await plain.evaluate(() => window.velkorPage.editor.state.doc.toString()), careless);
  await context.close();
});

test('6. keyboard: Tab reaches controls, editor, findings and handles; arrows move a handle; zoom',
     async () => {
  const page = await openPage();
  // Escape, then Tab, leaves the editor, as the page says next to it.
  await page.focus('.cm-content');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => !!document.activeElement.closest('.cm-editor')), false);
  assert.match(await text(page, '#editor-help'), /Esc, then Tab/);
  assert.equal(await page.$eval('.cm-content', (e) => e.getAttribute('aria-describedby')), 'editor-help');
  // Tab from the top of the page reaches every kind of control in order.
  await page.evaluate(() => document.activeElement.blur());
  const order = [];
  for (let i = 0; i < 40; i += 1) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => {
      const e = document.activeElement;
      if (e.closest('.cm-editor')) return 'editor';
      if (e.classList.contains('handle')) return 'handle';
      return e.id || e.tagName;
    }));
    if (order.at(-1) === 'editor') await page.keyboard.press('Escape');
  }
  const from = order.indexOf('examples');  // the first of the header's controls
  const first = (what) => order.indexOf(what, from);
  assert.ok(first('examples') >= 0 && first('examples') < first('editor') &&
            first('editor') < first('zoom-in') && first('zoom-in') < first('handle'),
            order.join(' '));
  // A beacon's handle moved with the arrow keys: the text follows, the focus stays on it.
  const handle = '.handle.beacon[data-index="4"]';
  await page.evaluate((h) => document.querySelector(h).focus(), handle);
  const done = await runs(page);
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await runsDone(page, done + 1);
  const beacon = await page.evaluate(() => window.velkorPage.editor.state.doc.toString());
  assert.match(beacon, /^position = 1380\n/m);
  await page.waitForFunction((h) => document.activeElement?.matches(h), {}, handle);
  await page.keyboard.down('Shift');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.up('Shift');
  await page.waitForFunction(() => /^position = 1480$/m.test(window.velkorPage.editor.state.doc.toString()));
  // The chart has a role and a label that tells what it shows.
  const label = await page.$eval('#chart .chart-picture',
                                 (e) => [e.getAttribute('role'), e.getAttribute('aria-label')]);
  assert.equal(label[0], 'img');
  assert.match(label[1], /^Chart of the run against position: Velkor demo.*5 signals and 7 beacons/);
  // Zoom by keyboard.
  await page.focus('#zoom-in');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.velkorPage.page.window !== null);
});

test('6. axe-core finds no violation: loaded, with an error, after a check', async () => {
  const page = await openPage();
  assert.deepEqual(await axeViolations(page), [], 'loaded');
  await paste(page, demo.replace('frame_step = 16', 'frame_step = -16'));
  assert.ok(await page.$('#chart.stale'));
  assert.deepEqual(await axeViolations(page), [], 'with an error');
  await paste(page, demo);
  await page.click('#check');
  await checksDone(page, 1);
  assert.deepEqual(await axeViolations(page), [], 'after a check');
});

test('7. the chart of a long line: lines with contrast, curves told apart, labels apart and inside',
     async () => {
  const page = await openPage();
  await paste(page, longRoute());
  const chart = await page.evaluate(() => {
    const luminance = (colour) => {
      const [r, g, b] = colour.match(/\d+/g).slice(0, 3).map((v) => {
        const c = Number(v) / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const picture = document.querySelector('#chart .chart-picture');
    const lines = {};
    for (const series of ['train', 'permitted', 'stop', 'restriction']) {
      const line = document.querySelector(`.legend .series-${series}`);
      const style = getComputedStyle(line);
      lines[series] = { contrast: 1.05 / (luminance(style.stroke) + 0.05), dash: style.strokeDasharray };
    }
    const width = picture.viewBox.baseVal.width;
    const boxes = (selector) => [...picture.querySelectorAll(selector)].map((t) => {
      const b = t.getBBox();
      return { left: b.x, right: b.x + b.width, top: b.y, bottom: b.y + b.height, text: t.textContent };
    });
    return { lines, width, signals: boxes('text.signaltext'), beacons: boxes('text.beaconlabel') };
  });
  for (const [series, line] of Object.entries(chart.lines)) {
    assert.ok(line.contrast >= 3, `${series}: ${line.contrast.toFixed(2)}:1`);
  }
  assert.notEqual(chart.lines.stop.dash, chart.lines.restriction.dash);
  assert.notEqual(chart.lines.stop.dash, 'none');
  assert.ok(chart.signals.length >= 3, 'some signals labelled');
  for (const labels of [chart.signals, chart.beacons]) {
    for (const [i, a] of labels.entries()) {
      assert.ok(a.left >= 0 && a.right <= chart.width, `${a.text} leaves the chart`);
      for (const b of labels.slice(i + 1)) {
        const apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
        assert.ok(apart, `${a.text} and ${b.text} overlap`);
      }
    }
  }
  assert.ok(await smallestChartText(page) >= 11, 'chart text of 11 px or more');
  // A signal whose label is left out is told under the pointer.
  assert.ok(!chart.signals.some((label) => label.text.startsWith('S40 ')));
  const s40 = await chartPoint(page, 39 * 2500, 50);
  await page.mouse.move(s40.x, s40.y);
  assert.match(await page.$eval('#chart .tooltip', (e) => e.innerText), /Signal S40 at 97500 m/);
  // Against time the handles go, and the hint says so.
  await page.select('#axis', 'time');
  await page.waitForFunction(() => window.velkorPage.chart.drawn.scale.axis === 'time');
  assert.equal(await page.$('.handle'), null);
  assert.ok(await page.$eval('#hint-position', (e) => e.hidden));
  assert.match(await text(page, '#hint-time'), /moved on the chart against position/);
});

test('8. at 1366×768: a first line saying what the page is, the check in view, no header shift',
     async () => {
  const page = await openPage(LAPTOP);
  assert.match(await text(page, '.tagline'), /scenario.*protection.*offline/);
  const help = await page.$eval('.tagline a', (a) => a.href);
  const boxes = () => page.$$eval('header button, header select', (all) =>
    all.map((e) => { const b = e.getBoundingClientRect(); return `${e.id} ${b.x} ${b.y} ${b.width}`; }));
  const still = await boxes();
  await page.click('#check');
  await page.waitForFunction(() => document.getElementById('check').textContent === 'Stop check');
  assert.deepEqual(await boxes(), still);
  const inView = (selector) => page.$eval(selector, (e) => {
    const b = e.getBoundingClientRect();
    return b.height > 0 && b.top >= 0 && b.bottom <= window.innerHeight;
  });
  assert.ok(await inView('#check-progress'), 'the progress is in view');
  await checksDone(page, 1);
  assert.ok(await inView('#check-status'), 'the result is in view');
  assert.ok(await page.$eval('#report', (e) => e.getBoundingClientRect().top < window.innerHeight),
            'the report starts in view');
  const helpPage = await page.browserContext().newPage();
  await helpPage.goto(help);
  assert.match(await helpPage.$eval('body', (e) => e.textContent), /Beacon codes for route authors/);
});
