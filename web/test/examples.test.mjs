// Every scenario in examples/, run in the page, gives byte for byte what the native
// velkor-sim gives: the account, and the trace, chart and recording the page downloads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve, launch, runsDone, repo, velkorSim, allowDownloads, downloaded as saved }
  from './support.mjs';

const examplesDir = join(repo, 'examples');
const examples = readdirSync(examplesDir).filter((file) => file.endsWith('.toml')).sort();

let server;
let browser;
let page;
let downloads;

before(async () => {
  server = await serve();
  browser = await launch();
  downloads = await allowDownloads(browser);
  page = await browser.newPage();
  await page.goto(server.url);
  await runsDone(page, 1);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  rmSync(downloads, { recursive: true, force: true });
});

const downloaded = (button, file) => saved(page, downloads, button, file);

function native(example) {
  const out = mkdtempSync(join(tmpdir(), 'velkor-native-'));
  try {
    const stdout = execFileSync(velkorSim, [example, '--chart', join(out, 'chart.svg'),
                                            '--trace', join(out, 'trace.csv'),
                                            '--record', join(out, 'run.calls')],
                                { cwd: examplesDir, encoding: 'utf8' });
    const read = (file) => readFileSync(join(out, file), 'utf8');
    return { stdout, chart: read('chart.svg'), trace: read('trace.csv'),
             recording: read('run.calls') };
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

for (const example of examples) {
  test(`${example}: the page's account, trace, chart and recording are velkor-sim's`, async () => {
    const expected = native(example);
    const done = Number(await page.evaluate(() => document.body.dataset.runs));
    await page.select('#examples', example);
    await runsDone(page, done + 1);
    assert.equal(await page.evaluate(() => window.velkorPage.name()), example);
    const account = await page.$eval('#account', (element) => element.textContent);
    assert.ok(account.length > 100);
    // velkor-sim prints the account, a blank line and where its outputs went.
    assert.equal(expected.stdout.slice(0, account.length + 1), `${account}\n`);
    const base = example.replace(/\.toml$/, '');
    assert.ok((await downloaded('#download-trace', `${base}.csv`)) === expected.trace,
              'the trace differs');
    assert.ok((await downloaded('#download-chart', `${base}.svg`)) === expected.chart,
              'the chart differs');
    assert.ok((await downloaded('#download-recording', `${base}.calls`)) === expected.recording,
              'the recording differs');
    assert.equal(await downloaded('#download-scenario', example),
                 readFileSync(join(examplesDir, example), 'utf8'));
  });
}
