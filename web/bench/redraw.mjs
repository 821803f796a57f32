// The page's benchmark (not a test: it judges nothing). In headless Chromium, for the
// demo, examples/careless-approach.toml and a two-hour run along a line of 88 signals: the
// time from the end of the debounce after an edit to the frame that paints the redrawn
// chart, and to the chart laid out in the page, over 50 edits; and the run in
// the WebAssembly module (run and chart) against the same run in native code, in rounds
// that take turns so that both see the same load of the machine.
//   node bench/redraw.mjs [EDITS]   (VELKOR_WEB_TIMING: the native timing program)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { launch, serve, runsDone, repo, longRoute } from '../test/support.mjs';

const edits = Number(process.argv[2] ?? 50);
const rounds = 5;
const timing = process.env.VELKOR_WEB_TIMING ?? join(repo, 'build', 'default', 'velkor-web-timing');
// The examples by file name, and a two-hour run along a line of 88 signals.
const longFile = join(mkdtempSync(join(tmpdir(), 'velkor-bench-')), 'long-line.toml');
writeFileSync(longFile, longRoute());
const scenarios = [
  { name: 'demo.toml', file: join(repo, 'examples', 'demo.toml') },
  { name: 'careless-approach.toml', file: join(repo, 'examples', 'careless-approach.toml') },
  { name: 'two hours, 88 signals', file: longFile },
];

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function nativeRuns(file, count) {
  const output = execFileSync(timing, ['--runs', String(count), '--flags', '1', file],
                              { encoding: 'utf8' });
  return JSON.parse(output).ms;
}

const load = [loadavg()[0]];
const server = await serve();
const browser = await launch();
const results = [];
try {
  for (const { name, file } of scenarios) {
    const page = await browser.newPage();
    await page.goto(server.url);
    await runsDone(page, 1);
    const original = readFileSync(file, 'utf8');
    let done = await page.evaluate(() => Number(document.body.dataset.runs));
    await page.evaluate((text) => window.velkorPage.replaceText(text), original);
    await runsDone(page, ++done);
    // A warm-up of a few runs, so the browser has compiled the module's hot code fully.
    for (let i = 0; i < 5; i += 1) {
      await page.evaluate((text) => window.velkorPage.replaceText(text), `${original}\n`.repeat(1 + (i % 2)));
      await runsDone(page, ++done);
    }
    const redraws = [];
    const painted = [];
    const wasm = [];
    const native = [];
    const ratios = [];
    const perRound = Math.ceil(edits / rounds);
    for (let round = 0; round < rounds; round += 1) {
      const nativeMs = nativeRuns(file, perRound);
      const first = await page.evaluate(() => window.velkorPage.page.timings.length);
      for (let i = 0; i < perRound && redraws.length + i < edits; i += 1) {
        // An edit as a person makes it: one value changed, here the rolling resistance.
        const n = round * perRound + i;
        const edited = original.replace(/^rolling_resistance = [0-9.]+/m,
                                        `rolling_resistance = ${(0.03 + (n % 7) * 0.001).toFixed(3)}`);
        await page.evaluate((text) => window.velkorPage.replaceText(text), edited);
        await runsDone(page, ++done);
        // Until the frame that paints the new chart has begun (the page's own callback for
        // it, asked for first, has run by then).
        await page.evaluate(() => new Promise((resolve) => {
          requestAnimationFrame(() => setTimeout(resolve, 0));
        }));
      }
      const timings = await page.evaluate((from) => window.velkorPage.page.timings.slice(from), first);
      redraws.push(...timings.map((t) => t.ms));
      painted.push(...timings.map((t) => t.paintedMs ?? NaN));
      const wasmMs = timings.map((t) => t.simulatedMs);
      wasm.push(...wasmMs);
      native.push(...nativeMs);
      ratios.push(median(wasmMs) / median(nativeMs));
    }
    results.push({
      scenario: name,
      edits: redraws.length,
      paintedMedian: median(painted),
      paintedWorst: Math.max(...painted),
      redrawMedian: median(redraws),
      redrawWorst: Math.max(...redraws),
      wasmMedian: median(wasm),
      nativeMedian: median(native),
      ratio: median(ratios),
    });
    await page.close();
  }
} finally {
  await browser.close();
  await server.stop();
  rmSync(dirname(longFile), { recursive: true, force: true });
}
load.push(loadavg()[0]);

console.log('| scenario | edits | painted median (ms) | painted worst (ms) | redraw median (ms) | redraw worst (ms) | run + chart, WebAssembly (ms) | run + chart, native (ms) | WebAssembly / native |');
console.log('|---|---|---|---|---|---|---|---|---|');
for (const r of results) {
  console.log(`| ${r.scenario} | ${r.edits} | ${r.paintedMedian.toFixed(1)} | ${r.paintedWorst.toFixed(1)} | ` +
              `${r.redrawMedian.toFixed(1)} | ${r.redrawWorst.toFixed(1)} | ` +
              `${r.wasmMedian.toFixed(1)} | ${r.nativeMedian.toFixed(1)} | ${r.ratio.toFixed(2)} |`);
}
console.log(`load average (1 min) at the start and the end: ${load.map((l) => l.toFixed(2)).join(', ')}`);
