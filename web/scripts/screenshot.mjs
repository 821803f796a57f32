// Takes a picture of the page with the demo, checked (its findings listed under the
// editor), and the pointer over the chart showing one frame:
// node screenshot.mjs OUT.png (the page served from dist/ for the time it takes).
import { launch, serve, runsDone, chartPoint } from '../test/support.mjs';

const out = process.argv[2];
const size = /^(\d+)x(\d+)$/.exec(process.argv[3] ?? '1400x900');
if (!out || !size) {
  console.error('usage: node screenshot.mjs OUT.png [WIDTHxHEIGHT]');
  process.exit(2);
}
const server = await serve();
const browser = await launch();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: Number(size[1]), height: Number(size[2]) });
  await page.goto(server.url);
  await runsDone(page, 1);
  await page.click('#check');
  await page.waitForFunction(() => Number(document.body.dataset.checks ?? 0) >= 1,
                             { timeout: 180000 });
  // The pointer at 1500 m, where the protection brakes.
  // On a phone the page scrolls as a whole: to the chart, with the editor's end above it.
  await page.evaluate(() => {
    const right = document.getElementById('right');
    if (window.innerWidth > 760) right.scrollTo(0, 0);
    else window.scrollTo(0, right.offsetTop - 120);
  });
  const { x, y } = await chartPoint(page, 1500, 80);
  await page.mouse.move(x, y);
  await page.screenshot({ path: out });
  console.log(`screenshot: ${out}`);
} finally {
  await browser.close();
  await server.stop();
}
