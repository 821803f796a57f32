// What the browser tests share: the page served by Python's static server on 127.0.0.1,
// and Debian's Chromium, headless, driven by puppeteer-core (never a downloaded browser).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { before, after } from 'node:test';
import puppeteer from 'puppeteer-core';

export const here = dirname(fileURLToPath(import.meta.url));
export const repo = join(here, '..', '..');
export const dist = process.env.VELKOR_WEB_DIST ?? join(here, '..', 'dist');
export const chromium = process.env.VELKOR_CHROMIUM ?? '/usr/bin/chromium';
// The native velkor-sim that the page's outputs are held to.
export const velkorSim = process.env.VELKOR_SIM ?? join(repo, 'build', 'default', 'velkor-sim');

// Serves a folder on a free port of 127.0.0.1; stop() ends the server.
export async function serve(folder = dist) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                   '--directory', folder], { stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error(`no server: ${seen}`)), 10000);
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /port (\d+)/.exec(seen);
      if (match) {
        clearTimeout(timer);
        resolve(Number(match[1]));
      }
    });
    server.on('exit', (code) => reject(new Error(`the server ended (${code}): ${seen}`)));
  });
  server.stderr.resume();
  return {
    url: `http://127.0.0.1:${port}/`,
    stop: () => new Promise((resolve) => {
      if (server.exitCode !== null) {
        resolve();
        return;
      }
      server.once('exit', resolve);
      server.kill();
    }),
  };
}

// Headless Chromium with a profile of its own, so no service worker or storage carries
// over from another run.
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'velkor-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--disable-dev-shm-usage', '--window-size=1400,900'],
    defaultViewport: { width: 1400, height: 900 },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Waits until the page has finished this many runs.
export async function runsDone(page, count, timeout = 30000) {
  await page.waitForFunction((n) => Number(document.body.dataset.runs ?? 0) >= n,
                             { timeout }, count);
}

// Lets the browser save downloads into a temporary folder of its own: the folder.
export async function allowDownloads(browser) {
  const folder = mkdtempSync(join(tmpdir(), 'velkor-downloads-'));
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  return folder;
}

// Chromium drops a page's eleventh download within a second ("Download is throttled due to
// too many download requests in a short time"). No user clicks that fast, but the tests do:
// each download is followed by this pause, so that no more than ten fall within a second.
const DOWNLOAD_SPACING_MS = 120;

// Clicks a download button and gives the text of the file once the browser has saved it.
export async function downloaded(page, folder, button, file) {
  const path = join(folder, file);
  rmSync(path, { force: true });
  await page.click(button);
  for (let waited = 0; !existsSync(path); waited += 50) {
    if (waited > 60000) throw new Error(`${file} was not downloaded within a minute`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  // Chromium writes the file under another name and renames it when complete.
  const text = readFileSync(path, 'utf8');
  await new Promise((resolve) => setTimeout(resolve, DOWNLOAD_SPACING_MS));
  return text;
}

// A long route for the tests and the benchmark: a train at up to 100 km/h for two hours
// (from 08:00 to until), past a signal every spacing metres, each with a beacon 20 m
// beyond it; frameStep ms frames.
export function longRoute({ signals = 88, spacing = 2500, until = '10:00:00', frameStep = 16 } = {}) {
  const lines = [
    'title = "A long line: two hours past many signals"', '',
    '[train]', 'power_acceleration = [0.8, 1.5, 2.1, 2.6, 3.0]', 'full_acceleration_up_to = 40',
    'brake_deceleration = [0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0]',
    'emergency_deceleration = 4.5', 'rolling_resistance = 0.03', 'air_resistance_at_100 = 0.15',
    'start_position = 0', 'start_speed = 0', 'start_time = 08:00:00', '',
    '[run]', `frame_step = ${frameStep}`, `until_time = ${until}`, '',
  ];
  for (const code of [2025, 3045, 4075, 5110]) {
    lines.push('[[route.beacon]]', 'position = 5', `optional = ${code}`, '');
  }
  for (let i = 0; i < signals; i += 1) {
    lines.push('[[route.signal]]', `name = "S${i + 1}"`, `position = ${i * spacing}`, 'aspect = 5', '',
               '[[route.beacon]]', `position = ${i * spacing + 20}`, 'optional = 5110', '');
  }
  lines.push('[driver]', 'braking = 1.2', 'reaction_time = 1.0', '',
             '[[driver.speed]]', 'from = 0', 'speed = 100', '');
  return lines.join('\n');
}

// Where a point of the chart (x in the axis's units, a speed in km/h) is on the screen, by
// the scale the chart was drawn with.
export function chartPoint(page, x, speed) {
  return page.evaluate((at, v) => {
    const { scale: s } = window.velkorPage.chart.drawn;
    const overlay = document.querySelector('#chart .chart-overlay');
    const point = overlay.createSVGPoint();
    point.x = s.plotLeft + (at - s.xMin) / (s.xMax - s.xMin) * (s.plotRight - s.plotLeft);
    point.y = s.plotBottom - v / s.yMax * (s.plotBottom - s.plotTop);
    const { x, y } = point.matrixTransform(overlay.getScreenCTM());
    return { x, y };
  }, x, speed);
}

// For a file of tests: the page served, Chromium started and its downloads let through into
// a folder of its own, before the tests (the fields server, browser and downloads are set
// then), and all of it ended after them.
export function browserSession() {
  const session = {};
  before(async () => {
    session.server = await serve();
    session.browser = await launch();
    session.downloads = await allowDownloads(session.browser);
  });
  after(async () => {
    await session.browser?.close();
    await session.server?.stop();
    if (session.downloads) rmSync(session.downloads, { recursive: true, force: true });
  });
  return session;
}
