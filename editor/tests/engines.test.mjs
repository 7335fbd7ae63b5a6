// The publisher's whole task in each of the three engines, Chromium, Firefox ESR and
// WebKitGTK, at the screens publishers use: buttons drawn by the mouse and by the keys,
// each where it was drawn; refusals in the build's own words; a layout opened and saved
// back meaning the same; the launcher run in the page; the medium exported, byte for
// byte what the builder makes.
import { describe, test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch } from './engines.mjs';
import { builtExample, checkLayout, formOf, kit, pageFile, top, zipAndFolder } from './build.mjs';

const artwork = join(kit, 'artwork.png');
const identity = { company: 'Caf\u00e9 Soft', product: 'Example Product', version: '1.2.3' };
let dir, content, built;

before(() => {
  dir = mkdtempSync(join(tmpdir(), 'engines-'));
  content = join(dir, 'content');
  for (const f of ['Setup/setup.exe', 'Docs/Read me.pdf']) {
    mkdirSync(join(content, f, '..'), { recursive: true });
    writeFileSync(join(content, f), 'x');
  }
  built = builtExample(dir, identity);
});

after(() => rmSync(dir, { recursive: true, force: true }));

const said = (page, words, css = '#messages') =>
  page.until(([c, w]) => document.querySelector(c).textContent.includes(w), [css, words]);
const problems = (page) => page.eval(() => Array.from(document.querySelectorAll('#problems li'), (li) => li.textContent));
const place = (page) => page.eval(() => ['left', 'top', 'width', 'height'].map((id) => document.getElementById(id).value).join(' '));

async function saved(page, name) {
  await page.click({ role: 'button', name: 'Save layout' });
  const [file] = await page.downloads();
  writeFileSync(join(dir, name), file.bytes);
  return { name: file.name, path: join(dir, name) };
}

// The example's content folder and layout, given as a publisher gives them.
async function openExample(page) {
  await page.giveFolder('Content folder', join(kit, 'content'));
  await said(page, 'Content folder');
  await page.give('Layout', [join(kit, 'layout.ini')]);
  await said(page, '5 buttons');
}

// A task that hangs (a driver that stops answering) fails after this long, rather than
// holding up the rest.
const kEach = 180000;

// [left, top, width, height, name, action, target]
const drawn = [
  [40, 290, 170, 50, 'Install', 'run', 'Setup\\setup.exe /quiet'],
  [235, 290, 170, 50, 'Read me', 'open', 'Docs\\Read me.pdf'],
];

for (const engine of ['chromium', 'firefox', 'webkit']) {
  describe(engine, () => {
    let browser;
    before(async () => {
      browser = await launch(engine, pageFile);
    });
    afterEach(() => browser?.closePages());
    after(() => browser?.close());

    test('buttons drawn by the mouse and by the keys land where they were drawn, and build', { timeout: kEach }, async () => {
      for (const viewport of [{ width: 1366, height: 768 }, { width: 1920, height: 1080 }]) {
        const page = await browser.open(viewport);
        await page.give('Artwork', [artwork]);
        await said(page, "Artwork 'artwork.png'");
        await page.giveFolder('Content folder', content);
        await said(page, 'Content folder');
        for (const [left, top, width, height, name, action, target] of drawn) {
          await page.find({ role: 'application', name: 'Window' });
          const box = await page.eval(() => document.getElementById('canvas').getBoundingClientRect().toJSON());
          const scale = box.width / 640;
          // The first whole screen pixel on the drawing's pixel (x, y): some drivers move
          // the pointer by whole pixels only.
          const at = (x, y) => [Math.ceil(box.x + x * scale), Math.ceil(box.y + y * scale)];
          await page.pointer([['move', ...at(left, top)], ['down'], ['move', ...at(left + width / 2, top + height / 2)],
            ['move', ...at(left + width, top + height)], ['up']]);
          const where = `${engine} at ${viewport.width} x ${viewport.height}`;
          assert.equal(await place(page), `${left} ${top} ${width} ${height}`, where);
          await page.fill('Name', name);
          await page.choose('Action', action);
          await page.fill('Target', target);
        }
        // The third by the keys alone: added, named, placed by its fields and then by the
        // arrow keys on the window, each move said.
        await page.focus({ role: 'button', name: 'Add button' });
        await page.keys('Enter');
        await page.fill('Name', 'Exit');
        await page.choose('Action', 'exit');
        for (const [label, value] of [['Width', 80], ['Height', 30], ['Left', 529], ['Top', 346]])
          await page.fill(label, value);
        await page.focus({ role: 'application', name: 'Window' });
        await page.keys('Shift', 'ArrowRight');
        await page.keys('Shift', 'ArrowDown');
        await page.keys('ArrowRight');
        assert.equal(await place(page), '540 356 80 30');
        assert.equal(await page.text('#announce'), 'Exit: at 540, 356, 80 x 30');
        assert.deepEqual(await page.eval(() => Array.from(document.querySelectorAll('#list option'), (o) => o.textContent)),
          ['Install', 'Read me', 'Exit']);
        const file = await saved(page, `drawn-${engine}.ini`);
        assert.equal(file.name, 'layout.ini');
        const form = formOf(dir, file.path, { artwork, content });
        for (const [left, top, width, height] of [...drawn, [540, 356, 80, 30]])
          assert.ok(form.includes(`\nplace ${left} ${top} ${width} ${height}\n`), form);
        await page.close();
      }
    });

    test("a layout and a picture the build refuses are refused in the build's words", { timeout: kEach }, async () => {
      const page = await browser.open({ width: 1366, height: 768 });
      await page.give('Artwork', [artwork]);
      await page.giveFolder('Content folder', join(kit, 'content'));
      await said(page, 'Content folder');
      const overlapping = readFileSync(join(kit, 'layout.ini'), 'utf8').replace('place = 235, 290', 'place = 200, 290');
      writeFileSync(join(dir, 'overlapping.ini'), overlapping);
      await page.give('Layout', [join(dir, 'overlapping.ini')]);
      await said(page, 'refuses');
      const build = checkLayout(dir, join(dir, 'overlapping.ini'), { artwork, content: join(kit, 'content') });
      assert.equal(build.code, 1);
      const refused = build.said.filter((l) => l.startsWith('medium: refused: ')).map((l) => l.slice(17));
      assert.equal(refused.length, 1, build.said.join('\n'));
      const shown = await problems(page);
      assert.ok(shown.some((p) => p.startsWith("refused: Button 'Read me' (line ") &&
        p.endsWith('make medium says: ' + refused[0])), `${shown}\n${refused}`);
      // With the layout mended, a 16-bit PNG: the compiled build judges it in the page.
      await page.give('Layout', [join(kit, 'layout.ini')]);
      await said(page, '5 buttons');
      const deep = join(dir, 'deep.png');
      execFileSync('convert', ['-size', '640x400', 'gradient:#203c66-#668844', '-depth', '16', 'PNG64:' + deep]);
      await page.give('Artwork', [deep]);
      await said(page, "Artwork 'deep.png'");
      await page.until(() => document.body.dataset.pictures === 'judged');
      const pictures = (await problems(page)).filter((p) => p.includes('make medium says: deep.png: '));
      assert.equal(pictures.length, 1, (await problems(page)).join('\n'));
      assert.match(pictures[0], /16 bits/);
      await page.close();
    });

    test('a layout opened and saved back makes the same window, its comments kept', { timeout: kEach }, async () => {
      const page = await browser.open({ width: 1920, height: 1080 });
      await openExample(page);
      const file = await saved(page, `kit-${engine}.ini`);
      const inputs = { artwork, content: join(kit, 'content') };
      assert.equal(formOf(dir, file.path, inputs), formOf(dir, join(kit, 'layout.ini'), inputs));
      assert.equal(readFileSync(file.path, 'utf8').match(/^[;#].*$/gm).join('\n'),
        readFileSync(join(kit, 'layout.ini'), 'utf8').match(/^[;#].*$/gm).join('\n'));
      await page.close();
    });

    test('the launcher runs in the page, its buttons pressed by their mirrors', { timeout: kEach }, async () => {
      const page = await browser.open({ width: 1920, height: 1080 });
      await openExample(page);
      await page.give('Artwork', [artwork]);
      await page.until(() => document.body.dataset.pictures === 'judged');
      await page.click({ role: 'button', name: 'Run the launcher' });
      await page.until(() => document.body.dataset.launcher === '363 184 640 400', undefined, 30000);
      await page.click({ role: 'button', name: 'Read me' });
      await said(page, 'open Docs\\Read me.txt', '#launcher-said');
      await page.click({ role: 'button', name: 'Exit' });
      await said(page, 'ended (exit code 0)', '#launcher-said');
      await page.close();
    });

    test('the medium exported is the folder the builder makes, byte for byte', { timeout: kEach }, async () => {
      const page = await browser.open({ width: 1366, height: 768 });
      await openExample(page);
      await page.give('Artwork', [artwork]);
      await said(page, "Artwork 'artwork.png'");
      await page.give('Artwork at 2x', [join(kit, 'artwork2x.png')]);
      await said(page, "Artwork at 2x 'artwork2x.png'");
      await page.giveFolder('Launchers folder', join(top, 'build-launchers'));
      await page.fill('Company', identity.company);
      await page.fill('Product', identity.product);
      await page.fill('Version', identity.version);
      await page.click({ role: 'button', name: 'Export medium' });
      const [zip] = await page.downloads();
      assert.equal(zip.name, 'medium.zip');
      writeFileSync(join(dir, `medium-${engine}.zip`), zip.bytes);
      assert.match(await page.text('#exported'), /^Exported medium\.zip: the medium's folder, \d+ files/);
      const listed = zipAndFolder(join(dir, `medium-${engine}.zip`), built);
      assert.deepEqual(listed.zip, listed.folder);
      await page.close();
    });
  });
}
