// The layout editor's figures: the time from opening the page to its rules compiled
// and an artwork shown, the time of one check of a 32-button layout (the build's
// rules on the page's layout.ini), and of judging the pictures (medium_check in the
// page: the first time, with its start, and again after an edit), for the demo's
// artwork and a 4000 x 4000 one.
// Medians of several rounds, in headless Chromium.
// Usage: node bench/editor.mjs PAGE [rounds]
import { chromium } from '../editor/node_modules/playwright-core/index.mjs';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const [pageArg, roundsText] = process.argv.slice(2);
const pageFile = resolve(pageArg);
const rounds = Number(roundsText ?? 7);
const top = new URL('..', import.meta.url).pathname;
const dir = mkdtempSync(join(tmpdir(), 'editor-bench-'));
const big = join(dir, 'big.png');
execFileSync('convert', ['-size', '4000x4000', 'gradient:#203c66-#4080c0', '-depth', '8', 'PNG32:' + big]);
// 32 buttons in four rows of eight, below a band of 40.
let layout = '[window]\nsize = 466 x 293\nband = 40\n';
for (let i = 0; i < 32; ++i)
  layout += `[button b${i}]\nplace = ${(i % 8) * 58}, ${50 + Math.floor(i / 8) * 60}, 50 x 50\nname = Button ${i}\naction = exit\n`;
writeFileSync(join(dir, 'layout.ini'), layout);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});
for (const [label, artwork] of [['demo artwork, 467 x 295', join(top, 'res/background.jpg')],
  ['4000 x 4000 artwork', big]]) {
  const ready = [], checks = [], firstJudged = [], judged = [];
  for (let r = 0; r < rounds; ++r) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 1000 } });
    await page.goto('file://' + pageFile, { waitUntil: 'commit' });
    await page.waitForSelector('body[data-ready=true]');
    await page.setInputFiles('#artwork', artwork);
    await page.waitForFunction(() => performance.getEntriesByName('artwork shown').length > 0);
    // From the page's start to the artwork shown, the file picker's own time left out.
    ready.push(await page.evaluate(() => {
      const at = (name) => performance.getEntriesByName(name)[0].startTime;
      return at('page ready') + (at('artwork shown') - at('artwork read'));
    }));
    await page.setInputFiles('#layout', join(dir, 'layout.ini'));
    await page.waitForFunction(() => document.getElementById('messages').textContent.includes('32 buttons'));
    // Ten edits, each checked.
    await page.evaluate(() => {
      const left = document.getElementById('left');
      for (let i = 0; i < 10; ++i) {
        left.value = String(i % 2);
        left.dispatchEvent(new Event('input'));
      }
    });
    const measured = await page.evaluate(() =>
      performance.getEntriesByName('layout check').slice(-10).map((e) => e.duration));
    checks.push(median(measured));
    await page.waitForSelector('body[data-pictures=judged]');
    const judging = await page.evaluate(() =>
      performance.getEntriesByName('pictures check').map((e) => e.duration));
    firstJudged.push(judging[0]);
    judged.push(judging[judging.length - 1]);
    await page.close();
  }
  console.log(`editor (${label}): ready ${median(ready).toFixed(0)} ms, one check of 32 buttons ${median(checks).toFixed(2)} ms, pictures judged ${median(judged).toFixed(1)} ms (the first time ${median(firstJudged).toFixed(0)} ms) (medians of ${rounds})`);
}

// The launcher run in the page on the example: from "Run the launcher" to its first
// frame on the page's screen (the payload made by the build's programs in the page,
// the launcher's module started), the first run and a later one; and the launcher's
// module, compressed, as the page carries it.
{
  const kit = join(top, 'examples/publisher');
  const first = [], again = [];
  for (let r = 0; r < rounds; ++r) {
    const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
    await page.goto('file://' + pageFile);
    await page.waitForSelector('body[data-ready=true]');
    await page.setInputFiles('#content', join(kit, 'content'));
    await page.setInputFiles('#layout', join(kit, 'layout.ini'));
    await page.setInputFiles('#artwork', join(kit, 'artwork.png'));
    await page.waitForSelector('body[data-pictures=judged]');
    // As a publisher comes to it: once the page has readied it, after the pictures.
    await page.waitForSelector('body[data-launcher-ready=true][data-launcher-payload=ready]');
    for (const into of [first, again]) {
      await page.click('#run');
      await page.waitForFunction(() => performance.getEntriesByName('launcher first frame').length > 0);
      into.push(await page.evaluate(() => performance.getEntriesByName('launcher first frame').at(-1).duration));
      await page.evaluate(() => performance.clearMeasures('launcher first frame'));
      await page.getByRole('button', { name: 'Exit' }).click();
      await page.waitForFunction(() => /ended/.test(document.getElementById('launcher-said').textContent));
    }
    await page.close();
  }
  const module = execFileSync('gzip', ['-9c', join(pageFile, '../launcher.js')]).length;
  console.log(`editor: the launcher's first frame ${median(first).toFixed(0)} ms after "Run the launcher" (again ${median(again).toFixed(0)} ms); its module ${(module / 1024).toFixed(0)} KB compressed (medians of ${rounds})`);
}
await browser.close();
rmSync(dir, { recursive: true, force: true });
