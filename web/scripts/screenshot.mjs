// Takes a picture of the page with the demo, checked (its findings listed under the
// editor), and the pointer over the chart showing one frame:
// node screenshot.mjs OUT.png (the page served from dist/ for the time it takes).
import { launch, serve, runsDone } from '../test/support.mjs';

const out = process.argv[2];
if (!out) {
  console.error('usage: node screenshot.mjs OUT.png');
  process.exit(2);
}
const server = await serve();
const browser = await launch();
try {
  const page = await browser.newPage();
  await page.goto(server.url);
  await runsDone(page, 1);
  await page.click('#check');
  await page.waitForFunction(() => Number(document.body.dataset.checks ?? 0) >= 1,
                             { timeout: 180000 });
  // The pointer at 1500 m, where the protection brakes.
  const box = await (await page.$('#chart .chart-overlay')).boundingBox();
  await page.mouse.move(box.x + (150 + (1500 / 7000) * 1090) / 1280 * box.width,
                        box.y + box.height * 0.3);
  await page.screenshot({ path: out });
  console.log(`screenshot: ${out}`);
} finally {
  await browser.close();
  await server.stop();
}
