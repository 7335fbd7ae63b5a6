// The layout editor in headless Chromium, driven as a publisher drives it: with the
// mouse, with the keyboard alone, with good and bad files. What it refuses is compared
// with what medium_check prints for the same layout.ini, and what it saves is built.
// Needs: the page (EDITOR_PAGE), medium_check (MEDIUM_CHECK), Debian's chromium.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

import { builtExample, checkLayout, formOf, mediumCheck as medium_check, pageFile as page_file, top, zipAndFolder } from './build.mjs';

const artwork = join(top, 'examples/publisher/artwork.png');
let browser, dir, content;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'editor-'));
  content = join(dir, 'content');
  for (const f of ['Setup/setup.exe', 'Setup/install.sh', 'Docs/Read me.pdf']) {
    mkdirSync(join(content, f, '..'), { recursive: true });
    writeFileSync(join(content, f), 'x');
  }
  // The program the drawn Install button runs: on Linux it notes each start.
  writeFileSync(join(content, 'Setup/setup.exe'), `#!/bin/sh\necho ran >> '${dir}/installs'\n`);
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
});

after(async () => {
  await browser?.close();
  rmSync(dir, { recursive: true, force: true });
});

// A new page, ready, with every request it makes recorded.
async function open(viewport = { width: 1280, height: 1000 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const page = await context.newPage();
  const requests = [];
  const errors = [];
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto('file://' + page_file);
  await page.waitForSelector('body[data-ready=true]');
  return { page, requests, errors };
}

async function problems(page) {
  return page.getByRole('region', { name: 'Problems' }).getByRole('listitem').allTextContents();
}

async function save(page, name) {
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'Save layout' }).click(),
  ]);
  const file = join(dir, name);
  await download.saveAs(file);
  return file;
}

// What medium_check says of a layout file with the test's artwork and content.
const check = (file, out) => checkLayout(dir, file, { artwork, content, out });

// The first 33 bytes of an 8-bit RGBA PNG of `width` x `height`: its header alone.
function pngHeader(width, height) {
  const b = Buffer.alloc(33);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]).copy(b);
  b.write('IHDR', 12, 'latin1');
  b.writeUInt32BE(width, 16);
  b.writeUInt32BE(height, 20);
  b[24] = 8;
  b[25] = 6;
  return b;
}

// Opens a layout file in the page and waits until the page has said something of it.
async function openLayout(page, file, said) {
  await page.getByLabel('Layout', { exact: true }).setInputFiles(file);
  await page.waitForFunction((s) => document.getElementById('messages').textContent.includes(s), said);
}

async function field(page, label, value) {
  await page.getByLabel(label, { exact: true }).fill(String(value));
}

// The three buttons both tests draw: [left, top, width, height, name, action, target].
const drawn = [
  [40, 290, 170, 50, 'Install', 'run', 'Setup\\setup.exe /quiet'],
  [235, 290, 170, 50, 'Read me', 'open', 'Docs\\Read me.pdf'],
  [540, 356, 80, 30, 'Exit', 'exit', ''],
];

async function openInputs(page) {
  await page.getByLabel('Artwork', { exact: true }).setInputFiles(artwork);
  await page.getByLabel('Content folder').setInputFiles(content);
  await page.waitForFunction(() => ['files', "Artwork 'artwork.png'"].every(
    (w) => document.getElementById('messages').textContent.includes(w)));
}

test('drawn with the mouse, refused as the build refuses, mended, saved and built', async () => {
  const { page, requests, errors } = await open();
  await openInputs(page);
  const box = await page.getByRole('application', { name: 'Window' }).boundingBox();
  for (const [left, top, width, height, name, action, target] of drawn) {
    await page.mouse.move(box.x + left, box.y + top);
    await page.mouse.down();
    await page.mouse.move(box.x + left + width / 2, box.y + top + height / 2, { steps: 3 });
    await page.mouse.move(box.x + left + width, box.y + top + height, { steps: 3 });
    await page.mouse.up();
    await field(page, 'Name', name);
    await page.getByLabel('Action', { exact: true }).selectOption(action);
    if (target) await field(page, 'Target', target);
  }
  assert.deepEqual(
    await page.getByRole('listbox', { name: 'Buttons' }).getByRole('option').allTextContents(),
    ['Install', 'Read me', 'Exit']);
  assert.deepEqual(await field_values(page), ['540', '356', '80', '30']);
  // Dragged onto Read me: refused in the build's own words, for the same file.
  await page.mouse.move(box.x + 580, box.y + 370);
  await page.mouse.down();
  await page.mouse.move(box.x + 400, box.y + 330, { steps: 4 });
  await page.mouse.up();
  const shown = await problems(page);
  const overlapped = check(await save(page, 'overlapped.ini'));
  assert.equal(overlapped.code, 1);
  const refused = overlapped.said.filter((l) => l.startsWith('medium: refused: '));
  assert.equal(refused.length, 1, overlapped.said.join('\n'));
  assert.match(refused[0], /overlaps \[button button2\]/);
  // Said in the page's words, by the buttons' names, with the build's own beside them.
  const build = 'make medium says: ' + refused[0].slice('medium: refused: '.length);
  const line = /layout\.ini:(\d+):/.exec(refused[0])[1];
  const words = new RegExp(`^refused: Button 'Exit' \\(line ${line}\\): Place \\d+, \\d+, 80 x 30 overlaps 'Read me'`);
  assert.ok(shown.some((p) => words.test(p) && p.endsWith(build)), `${shown}\n${refused}`);
  // The refusal stands beside the button's own fields too.
  const own = await page.getByRole('list', { name: "This button's problems" }).getByRole('listitem').allTextContents();
  assert.equal(own.length, 1);
  assert.ok(words.test(own[0]) && own[0].endsWith(build), own[0]);
  // Mended with the keys: back to where it was drawn.
  await field(page, 'Left', 540);
  await field(page, 'Top', 356);
  assert.deepEqual((await problems(page)).filter((p) => p.startsWith('refused')), []);
  // Tried: a click says what the launcher would do, and changes nothing.
  await page.getByRole('button', { name: 'Try it' }).click();
  await page.mouse.click(box.x + 100, box.y + 310);
  assert.equal(await page.locator('#tried').textContent(), 'Install: runs Setup\\setup.exe /quiet');
  await page.mouse.click(box.x + 560, box.y + 370);
  assert.equal(await page.locator('#tried').textContent(), 'Exit: exits');
  await page.getByRole('button', { name: 'Try it' }).click();
  const saved = await save(page, 'drawn.ini');
  const out = mkdtempSync(join(dir, 'made-'));
  const good = check(saved, out);
  assert.equal(good.code, 0, good.said.join('\n'));
  // The launcher's hot spots are where they were drawn, as the launchers carry them.
  const form = readFileSync(join(out, 'form'), 'utf8');
  for (const [left, top, width, height] of drawn)
    assert.ok(form.includes(`\nplace ${left} ${top} ${width} ${height}\n`), form);
  assert.deepEqual(errors, []);
  assert.deepEqual(requests.filter((u) => !u.startsWith('file:') && !u.startsWith('blob:')), []);
  writeFileSync(join(dir, 'drawn-text.ini'), readFileSync(saved));
  await page.close();
  await builtAndClicked(saved);
});

// make medium takes the saved file as it stands; on X11 the Install button takes a
// click on its first and last pixel and none beside them, and Exit ends the launcher.
async function builtAndClicked(layout) {
  const out = join(dir, 'medium');
  const built = spawnSync(join(top, 'scripts/medium.sh'), [], {
    cwd: top, encoding: 'utf8',
    env: { ...process.env, OUT: out, PLATFORMS: 'linux', LAYOUT: layout, ARTWORK: artwork,
      CONTENT: content, COMPANY: 'Example', PRODUCT: 'Drawn', VERSION: '1.0' },
  });
  assert.equal(built.status, 0, built.stdout + built.stderr);
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  try {
    const display = ':' + (await new Promise((done) => server.stdio[3].once('data', (d) => done(String(d).trim()))));
    const env = { ...process.env, DISPLAY: display };
    const launcher = spawn(join(out, 'root/SETUP.x86_64'), [], { cwd: join(out, 'root'), env, stdio: 'ignore' });
    const exited = new Promise((done) => launcher.on('exit', (code) => done(code)));
    const x0 = (1024 - 640) / 2, y0 = (768 - 400) / 2;
    await until(() => execFileSync('xwininfo', ['-root', '-tree'], { env, encoding: 'utf8' })
      .includes(`640x400+${x0}+${y0}`), 60000);
    const click = (x, y) => execFileSync('xdotool', ['mousemove', String(x0 + x), String(y0 + y), 'click', '1'], { env });
    const installs = () => { try { return readFileSync(join(dir, 'installs'), 'utf8').split('\n').length - 1; } catch { return 0; } };
    const [left, top, width, height] = drawn[0];
    click(left - 1, top);
    click(left, top);
    await until(() => installs() === 1, 20000);
    click(left + width, top + height - 1);
    click(left + width - 1, top + height - 1);
    await until(() => installs() === 2, 20000);
    assert.equal(installs(), 2, 'a click beside the button ran it');
    click(drawn[2][0] + 5, drawn[2][1] + 5);
    assert.equal(await exited, 0);
  } finally {
    server.kill();
  }
}

async function until(condition, ms = 10000) {
  for (const start = Date.now(); Date.now() - start < ms; await new Promise((r) => setTimeout(r, 50)))
    if (condition()) return;
  assert.fail('waited ' + ms + ' ms in vain');
}

async function field_values(page) {
  return Promise.all(['Left', 'Top', 'Width', 'Height'].map(
    (l) => page.getByLabel(l, { exact: true }).inputValue()));
}

test('the same layout drawn with the keyboard alone is the same file', async () => {
  const { page } = await open();
  await openInputs(page);
  for (const [left, top, width, height, name, action, target] of drawn) {
    await page.getByRole('button', { name: 'Add button' }).focus();
    await page.keyboard.press('Enter');
    await page.getByLabel('Name', { exact: true }).focus();
    await page.keyboard.press('Control+A');
    await page.keyboard.type(name);
    await page.getByLabel('Action', { exact: true }).focus();
    await page.getByLabel('Action', { exact: true }).selectOption(action);
    if (target) {
      await page.getByLabel('Target').focus();
      await page.keyboard.type(target);
    }
    for (const [label, value] of [['Width', width], ['Height', height], ['Left', left - 11], ['Top', top - 10]]) {
      await page.getByLabel(label, { exact: true }).focus();
      await page.keyboard.press('Control+A');
      await page.keyboard.type(String(value));
    }
    // The last steps with the arrow keys on the window: ten right and down with Shift,
    // one more right.
    await page.getByRole('application', { name: 'Window' }).focus();
    await page.keyboard.press('Shift+ArrowRight');
    await page.keyboard.press('Shift+ArrowDown');
    await page.keyboard.press('ArrowRight');
  }
  const saved = await save(page, 'typed.ini');
  assert.equal(readFileSync(saved, 'utf8'), readFileSync(join(dir, 'drawn-text.ini'), 'utf8'));
  await page.close();
});

test('a layout opened with a refusal shows it; one without is saved back meaning the same', async () => {
  const { page } = await open();
  await openInputs(page);
  const kit = join(top, 'examples/publisher/layout.ini');
  const overlapping = readFileSync(kit, 'utf8').replace('place = 235, 290', 'place = 200, 290');
  writeFileSync(join(dir, 'overlapping.ini'), overlapping);
  await openLayout(page, join(dir, 'overlapping.ini'), 'refuses');
  assert.ok((await problems(page)).some((p) => /make medium says: layout\.ini:\d+: place 200, 290, 170 x 50 overlaps \[button install\]/.test(p)));
  // The kit's own layout, with its content folder: saved back, it makes the same window.
  await page.getByLabel('Content folder').setInputFiles(join(top, 'examples/publisher/content'));
  await openLayout(page, kit, '5 buttons');
  const saved = await save(page, 'kit-saved.ini');
  const describe = (file) => formOf(dir, file, { artwork, content: join(top, 'examples/publisher/content') });
  assert.equal(describe(saved), describe(kit));
  await page.close();
});

test('a file that is not a picture, a picture too large and a layout not in UTF-8 are said, and the page goes on', async () => {
  const { page, errors } = await open();
  writeFileSync(join(dir, 'notes.png'), 'not a picture at all');
  // A PNG header claiming 5000 x 4000 pixels.
  writeFileSync(join(dir, 'huge.png'), pngHeader(5000, 4000));
  writeFileSync(join(dir, 'latin1.ini'), Buffer.from('[window]\nsize = 640 x 400\n[button a]\nname = Caf\xe9\n', 'latin1'));
  const messages = page.locator('#messages > :first-child'); // the newest
  await page.getByLabel('Artwork', { exact: true }).setInputFiles(join(dir, 'notes.png'));
  await page.waitForFunction(() => document.getElementById('messages').textContent !== '');
  assert.equal(await messages.textContent(), "'notes.png' is not a PNG or JPEG picture");
  await page.getByLabel('Artwork', { exact: true }).setInputFiles(join(dir, 'huge.png'));
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('huge'));
  assert.equal(await messages.textContent(),
    'huge.png: the artwork is 5000 x 4000; the launcher reads pictures of at most 16 M pixels (4096 x 4096): make it smaller');
  // The answer before it stays, below it, to be read.
  assert.match(await page.locator('#messages').textContent(), /smaller'notes\.png' is not a PNG or JPEG picture$/);
  await openLayout(page, join(dir, 'latin1.ini'), 'latin1');
  assert.match(await messages.textContent(), /latin1\.ini:4: the line is not UTF-8 text; save the layout as UTF-8/);
  // Still working: a button added is checked.
  await page.getByRole('button', { name: 'Add button' }).click();
  assert.deepEqual(
    await page.getByRole('listbox', { name: 'Buttons' }).getByRole('option').allTextContents(),
    ['(a, no name)', 'Button 2']);
  assert.ok((await problems(page)).some((p) => p.startsWith('refused: ') && p.includes('make medium says: layout.ini:')));
  assert.deepEqual(errors, []);
  await page.close();
});

test('the page is accessible as axe-core checks it, and looks as drawn', async () => {
  const { page } = await open();
  await openInputs(page);
  await openLayout(page, join(dir, 'drawn-text.ini'), '3 buttons');
  await page.addScriptTag({ content: readFileSync(join(top, 'editor/node_modules/axe-core/axe.min.js'), 'utf8') });
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  assert.deepEqual(result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), []);
  const area = page.getByRole('application', { name: 'Window' });
  const shot = join(dir, 'window.png');
  await area.screenshot({ path: shot });
  await page.screenshot({ path: process.env.EDITOR_SCREENSHOT ?? join(dir, 'page.png') });
  // The outline of each button, yellow one pixel inside its edge (Exit, selected last,
  // is not the first: each is outlined alike), and the band shaded over the artwork.
  const pixels = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const g = c.getContext('2d');
    const at = (x, y) => Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3));
    return { install: at(41, 300), readme: at(236, 300), exit: at(541, 366), band: at(300, 10), inside: at(100, 330) };
  });
  for (const name of ['install', 'readme', 'exit'])
    assert.deepEqual(pixels[name], [255, 224, 0], name);
  assert.ok(pixels.band[2] > pixels.band[0], `band ${pixels.band}`);
  assert.notDeepEqual(pixels.inside, [255, 224, 0]);
  await page.close();
});

test('a 33rd button is refused beside its own fields, not beside the 32nd', async () => {
  const { page } = await open();
  let text = '[window]\nsize = 640 x 400\nband = 40\n';
  for (let i = 1; i <= 33; ++i)
    text += `[button b${i}]\nplace = ${(i - 1) * 19}, ${100 + i}, 10 x 1\nname = B${i}\naction = exit\n`;
  writeFileSync(join(dir, 'many.ini'), text);
  await openLayout(page, join(dir, 'many.ini'), 'many');
  const own = async (name) => {
    await page.getByRole('listbox', { name: 'Buttons' }).selectOption({ label: name });
    return page.locator('#button-problems').textContent();
  };
  assert.match(await own('B33'), /more than 32 buttons/);
  assert.doesNotMatch(await own('B32'), /more than 32 buttons/);
  await page.close();
});

test('the page can reach no server: its policy blocks every connection it could make', async () => {
  const { createServer } = await import('node:http');
  let reached = 0;
  const server = createServer((_, res) => { reached += 1; res.setHeader('Access-Control-Allow-Origin', '*'); res.end('x'); });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const url = `http://127.0.0.1:${server.address().port}/`;
  try {
    const { page } = await open();
    const outcomes = await page.evaluate(async (u) => {
      const tried = async (f) => { try { await f(); return 'reached'; } catch { return 'blocked'; } };
      const image = () => new Promise((ok, fail) => { const i = new Image(); i.onload = ok; i.onerror = fail; i.src = u + 'i.png'; });
      const socket = () => new Promise((ok, fail) => {
        const s = new WebSocket(u.replace('http', 'ws')); s.onopen = ok; s.onerror = fail;
      });
      return [await tried(() => fetch(u)), await tried(image), await tried(socket)];
    }, url);
    assert.deepEqual(outcomes, ['blocked', 'blocked', 'blocked']);
    assert.equal(reached, 0, 'a request reached the server');
    await page.close();
  } finally {
    server.close();
  }
});

test('a button drawn lands where the pointer drew it, on the screens publishers use', async () => {
  for (const viewport of [{ width: 1280, height: 720 }, { width: 1366, height: 768 }]) {
    const { page } = await open(viewport);
    await openInputs(page);
    // The canvas as it stands before the press: a point on it near the foot of the
    // screen, where taking the focus could scroll the page.
    const box = await page.locator('#canvas').boundingBox();
    const scale = box.width / 640;
    const y = Math.min(box.y + box.height, viewport.height) - 40;
    const x = box.x + 100;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 60, y + 20);
    await page.mouse.up();
    const want = [Math.floor((x - box.x) / scale), Math.floor((y - box.y) / scale)];
    const [left, top] = await field_values(page);
    assert.deepEqual([Number(left), Number(top)], want, `at ${viewport.width} x ${viewport.height}`);
    await page.close();
  }
});

test('a new button has no action until one is chosen, and fields refuse what the layout cannot hold', async () => {
  const { page } = await open();
  await openInputs(page);
  await page.getByRole('button', { name: 'Add button' }).click();
  assert.equal(await page.getByLabel('Action', { exact: true }).inputValue(), '');
  assert.ok((await problems(page)).some((p) => /\[button button1\] has no action/.test(p)), await problems(page));
  // Saved as it stands, the build refuses it the same way: no button quits by default.
  const none = check(await save(page, 'no-action.ini'));
  assert.equal(none.code, 1);
  assert.ok(none.said.some((l) => /\[button button1\] has no action/.test(l)), none.said.join('\n'));
  await page.getByLabel('Action', { exact: true }).selectOption('exit');
  assert.deepEqual((await problems(page)).filter((p) => p.startsWith('refused')), []);
  // Out of range, negative or not whole: refused at the field in words; the layout keeps
  // its value, shown again once the field is left.
  for (const [label, typed] of [['Left', '-10'], ['Width', '0'], ['Top', '12.5'], ['Window width', '99']]) {
    const before = await page.getByLabel(label, { exact: true }).inputValue();
    await field(page, label, typed);
    const input = page.getByLabel(label, { exact: true });
    assert.equal(await input.getAttribute('aria-invalid'), 'true', label);
    const why = await page.locator(`#${await input.getAttribute('id')}-problem`).textContent();
    assert.match(why, new RegExp(`^${label} '${typed.replace('.', '\\.')}' is not taken: `), why);
    await page.getByLabel('Name', { exact: true }).focus();
    assert.equal(await input.inputValue(), before, label);
    assert.equal(await input.getAttribute('aria-invalid'), 'false', label);
  }
  await page.close();
});

test('a layout the page cannot take apart is saved back meaning what it meant', async () => {
  const { page } = await open();
  await openInputs(page);
  // An unknown action, an exit with words after it, and a name that starts and ends
  // with no-break spaces: each kept as written; so are the window's keys the page does
  // not edit, and a band of screen rows. Its comments are written back where they stood.
  const text = '; made by hand\n[window]\nsize = 640 x 400\nband = 40 fixed\npicture = 660 x 410\nplace = 10, 20\n' +
    '[button a]\nplace = 40, 290, 170 x 50\nname = \u00a0A\u00a0\naction = launch Setup\\setup.exe\n' +
    '# the odd one\n[button b]\nplace = 235, 290, 170 x 50\nname = B\naction = exit now\nthen = exit\n' +
    '; the end\n';
  writeFileSync(join(dir, 'odd.ini'), text);
  await openLayout(page, join(dir, 'odd.ini'), 'odd');
  const before = check(join(dir, 'odd.ini'));
  const saved = await save(page, 'odd-saved.ini');
  const after = check(saved);
  const refusals = (r) => r.said.filter((l) => l.startsWith('medium: refused')).map((l) => l.replace(/layout\.ini:\d+: /, ''));
  assert.deepEqual(refusals(after), refusals(before));
  const back = readFileSync(saved, 'utf8');
  assert.match(back, /name = \u00a0A\u00a0\n/);
  assert.match(back, /\nband = 40 fixed\npicture = 660 x 410\nplace = 10, 20\n/);
  assert.match(back, /; made by hand\n\[window\][^]*\n# the odd one\n\[button b\][^]*\n; the end\n$/);
  // Saved again, it is the same file: no heading or comment twice.
  await openLayout(page, saved, 'odd-saved');
  assert.equal(readFileSync(await save(page, 'odd-again.ini'), 'utf8'), back);
  await page.close();
});

test('undo and redo go over the drawing and the fields; a text field keeps its own undo', async () => {
  const { page } = await open();
  for (const name of ['Undo', 'Redo'])
    assert.ok(await page.getByRole('button', { name }).isDisabled(), `${name} on a fresh page`);
  await openInputs(page);
  const box = await page.getByRole('application', { name: 'Window' }).boundingBox();
  // A person pauses between changes; changes made in one quick run are one step.
  const pause = () => new Promise((done) => setTimeout(done, 600));
  await page.mouse.move(box.x + 40, box.y + 290);
  await page.mouse.down();
  await page.mouse.move(box.x + 210, box.y + 340, { steps: 4 });
  await page.mouse.up();
  await pause();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await pause();
  await field(page, 'Top', 300);  // the focus stays in a number field
  const options = () => page.getByRole('listbox', { name: 'Buttons' }).getByRole('option').allTextContents();
  assert.deepEqual(await field_values(page), ['42', '300', '170', '50']);
  await page.keyboard.press('Control+Z');
  assert.deepEqual(await field_values(page), ['42', '290', '170', '50']);
  await page.getByRole('button', { name: 'Undo' }).click();
  assert.deepEqual(await field_values(page), ['40', '290', '170', '50']);
  await page.keyboard.press('Control+Z');
  assert.deepEqual(await options(), []);
  await page.keyboard.press('Control+Shift+Z');
  await page.keyboard.press('Control+Y');
  assert.deepEqual(await options(), ['Button 1']);
  assert.deepEqual(await field_values(page), ['42', '290', '170', '50']);
  // In the Name field Ctrl+Z undoes the typing, as the field does, and the layout follows.
  const name = page.getByLabel('Name', { exact: true });
  await name.fill('Install');
  await name.press('Control+Z');
  assert.equal(await name.inputValue(), 'Button 1');
  assert.deepEqual(await options(), ['Button 1']);
  await page.close();
});

test('a reload asks before losing work, and the next page offers the work again', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 1000 } });
  const first = await context.newPage();
  await first.goto('file://' + page_file);
  await first.waitForSelector('body[data-ready=true]');
  await openInputs(first);
  await first.getByRole('button', { name: 'Add button' }).click();
  await field(first, 'Name', 'Install');
  await first.getByLabel('Action', { exact: true }).selectOption('run');
  await field(first, 'Target', 'Setup\\setup.exe /quiet');
  await first.waitForSelector('body[data-kept=yes]');
  // A last change, and the page left at once, before the pause after which work is kept.
  await field(first, 'Name', 'Install now');
  const asked = new Promise((done) => first.once('dialog', (d) => { done(d.type()); d.accept(); }));
  await first.close({ runBeforeUnload: true });
  assert.equal(await asked, 'beforeunload');
  const second = await context.newPage();
  await second.goto('file://' + page_file);
  await second.waitForSelector('body[data-ready=true]');
  const offer = second.getByRole('region', { name: /Your work of .* is kept in this browser: 1 button, the artwork 'artwork\.png', the names of 3 content files\./ });
  await offer.getByRole('button', { name: 'Restore that work' }).click();
  await second.waitForFunction(() => document.getElementById('messages').textContent.includes('is back'));
  assert.deepEqual(await second.getByRole('listbox', { name: 'Buttons' }).getByRole('option').allTextContents(), ['Install now']);
  assert.equal(await second.getByLabel('Target', { exact: true }).inputValue(), 'Setup\\setup.exe /quiet');
  // The artwork is drawn again, and the content's names check the target.
  assert.match(await second.locator('#messages > :first-child').textContent(), /is back; open the content folder again/);
  assert.ok(!(await problems(second)).some((p) => /is not in CONTENT/.test(p)), await problems(second));
  const drawn = await second.evaluate(() => {
    const g = document.getElementById('canvas').getContext('2d');
    return Array.from(g.getImageData(10, 200, 1, 1).data.slice(0, 3));
  });
  assert.notDeepEqual(drawn, [0, 0, 0]);
  await context.close();
});

test('hostile or damaged files are answered briefly and in words', async () => {
  const { page, errors } = await open();
  const messages = page.locator('#messages > :first-child'); // the newest
  const opened = async (name, bytes) => {
    writeFileSync(join(dir, name), bytes);
    await page.getByLabel('Layout', { exact: true }).setInputFiles(join(dir, name));
    await page.waitForFunction((n) => document.getElementById('messages').textContent.includes(n), name);
    return messages.textContent();
  };
  // UTF-16, as Windows' Notepad once saved.
  assert.match(await opened('wide.ini', Buffer.from('\ufeff[window]\r\nsize = 640 x 400\r\n', 'utf16le')),
    /the layout is UTF-16 text \(or holds NUL bytes\); save it as UTF-8/);
  // Thousands of bad lines: the first hundred said, and that there are more.
  const said = await opened('many.ini', 'just words\n'.repeat(20000));
  assert.ok(said.length < 30000, `${said.length} characters`);
  assert.match(said, /and more refusals: only the first 100 are said/);
  assert.ok((await problems(page)).length <= 101);
  // Far more buttons than a launcher has, or a name of a megabyte: not opened, in words,
  // and the drawing stays as it was.
  let many = '[window]\nsize = 640 x 400\n';
  for (let i = 0; i < 10000; ++i) many += `[button b${i}]\nname = B${i}\n`;
  assert.match(await opened('crowded.ini', many),
    /Layout 'crowded\.ini' is not opened: it has 10000 buttons; a launcher takes at most 32/);
  assert.match(await opened('long-name.ini', `[window]\nsize = 640 x 400\n[button a]\nname = ${'n'.repeat(1000000)}\n`),
    /Layout 'long-name\.ini' is not opened: it has a value of 1000000 characters/);
  // A size the build refuses is not drawn a million pixels tall.
  await opened('tall.ini', '[window]\nsize = 466 x 999999\n');
  const canvas = await page.locator('#canvas').boundingBox();
  assert.ok(canvas.height <= 4000, `${canvas.height}`);
  // A PNG header of 2147483649 pixels a side is said as it is, not as a negative size.
  writeFileSync(join(dir, 'wide.png'), pngHeader(2147483649, 2147483649));
  await page.getByLabel('Artwork', { exact: true }).setInputFiles(join(dir, 'wide.png'));
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('wide.png'));
  assert.match(await messages.textContent(), /the artwork is 2147483649 x 2147483649; the launcher reads/);
  // A restart marker whose following bytes a careless reader takes for a length, skipping
  // to a frame header of 640 x 400 hidden in an APP1 segment: the decoder, and so the page
  // and the build, see the real frame of 4200 x 4200, more than the launcher reads.
  execFileSync('convert', ['-size', '4200x4200', 'xc:#203c66', join(dir, 'big.jpg')]);
  const big = readFileSync(join(dir, 'big.jpg'));
  const hidden = Buffer.from([0xff, 0xd0, 0, 8, 0xff, 0xe1, 0, 23, 0, 0,
    0xff, 0xc0, 0, 17, 8, 0x01, 0x90, 0x02, 0x80, ...Array(10).fill(0)]);
  writeFileSync(join(dir, 'hidden.jpg'), Buffer.concat([big.subarray(0, 2), hidden, big.subarray(2)]));
  await page.getByLabel('Artwork', { exact: true }).setInputFiles(join(dir, 'hidden.jpg'));
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('hidden.jpg'));
  assert.match(await messages.textContent(), /the artwork is 4200 x 4200; the launcher reads/);
  const built = spawnSync(medium_check, [join(dir, 'hidden.jpg'), join(top, 'res/notice.gif'),
    join(top, 'res/MAINICON.ico'), 'http://www.example.com/'], { encoding: 'utf8' });
  assert.match(built.stderr, /the artwork is 4200 x 4200; the launcher reads/);
  assert.deepEqual(errors, []);
  await page.close();
});

test('by keyboard: a button resized and tried, each move said, and its refused fields marked', async () => {
  const { page } = await open();
  await openInputs(page);
  await openLayout(page, join(top, 'examples/publisher/layout.ini'), 'layout.ini');
  const area = page.getByRole('application', { name: 'Window' });
  assert.match(await page.getByRole('img', { name: /^The window, 640 x 400, band 56 rows, with 5 buttons; Install Example Product at 40, 290, 170 x 50/ }).getAttribute('aria-label'), /Exit at 540, 356/);
  await area.focus();
  await page.keyboard.press('Alt+ArrowRight');
  await page.keyboard.press('Alt+Shift+ArrowDown');
  assert.deepEqual(await field_values(page), ['40', '290', '171', '60']);
  assert.equal(await page.locator('#announce').textContent(), 'Install Example Product: now 40, 290, 171 x 60');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.locator('#announce').textContent(), 'Install Example Product: at 40, 289, 171 x 60');
  // Moved into the band: its place fields are invalid and described by the refusal.
  for (let i = 0; i < 24; ++i) await page.keyboard.press('Shift+ArrowUp');
  const left = page.getByLabel('Left', { exact: true });
  assert.equal(await left.getAttribute('aria-invalid'), 'true');
  assert.match(await left.getAttribute('aria-describedby'), /button-problems/);
  assert.equal(await page.getByLabel('Name', { exact: true }).getAttribute('aria-invalid'), 'false');
  assert.match(await page.locator('#problem-count').textContent(), /^[1-9]\d* refused/);
  // Try it by keyboard: Enter on the window tries the selected button.
  await page.keyboard.press('Control+Z');
  await page.getByRole('button', { name: 'Try it' }).press('Enter');
  await area.focus();
  await page.keyboard.press('Enter');
  assert.match(await page.locator('#tried').textContent(), /^Install Example Product: /);
  await page.close();
});

test('at 1280 x 800 the problems and what Try it says are within sight', async () => {
  const { page } = await open({ width: 1280, height: 800 });
  await openInputs(page);
  const kit = readFileSync(join(top, 'examples/publisher/layout.ini'), 'utf8').replace('place = 235, 290', 'place = 200, 290');
  writeFileSync(join(dir, 'kit-overlapping.ini'), kit);
  await openLayout(page, join(dir, 'kit-overlapping.ini'), 'kit-overlapping');
  const inSight = async (locator) => {
    const b = await locator.boundingBox();
    return b && b.y > -1 && b.y + b.height <= 800;  // scrolled to the top, to within a pixel's fraction
  };
  const count = page.getByRole('button', { name: /refused, \d+ warnings: show them/ });
  assert.ok(await inSight(count));
  await count.click();
  assert.ok(await inSight(page.getByRole('heading', { name: 'Problems' })));
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.getByRole('button', { name: 'Try it' }).click();
  // Scrolled just enough to reach the painted Install button, as a person would.
  const area = page.getByRole('application', { name: 'Window' });
  const before = await area.boundingBox();
  await page.mouse.wheel(0, Math.max(0, before.y + 330 - 780));
  await page.waitForFunction((y) => window.scrollY >= y, Math.max(0, before.y + 330 - 780) - 1);
  const box = await area.boundingBox();
  await page.mouse.click(box.x + 100, box.y + 310);
  assert.ok(await inSight(page.locator('#tried')));
  assert.match(await page.locator('#tried').textContent(), /^Install Example Product: /);
  await page.close();
});

test('problems are said by the names the publisher gave and the labels the page shows', async () => {
  const { page } = await open();
  await page.getByLabel('Artwork', { exact: true }).setInputFiles(artwork);
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('artwork'));
  await page.getByRole('button', { name: 'Add button' }).click();
  await field(page, 'Name', 'Install');
  await page.getByLabel('Action', { exact: true }).selectOption('run');
  const words = async () => (await problems(page)).map((p) => p.slice(0, p.indexOf(' make medium says: ')));
  assert.deepEqual(await words(), ["refused: Button 'Install' (line 10): Target is empty: give the program to run"]);
  await field(page, 'Target', 'Setup\\setup.exe');
  assert.deepEqual(await words(), ["refused: Button 'Install' (line 10): 'Setup\\setup.exe' names a file of the medium, but no content folder is open: open it under Files"]);
  await page.getByLabel('Content folder').setInputFiles(content);
  await field(page, 'Target', 'Setup\\Setup.exe');
  assert.deepEqual(await words(), ["refused: Button 'Install' (line 10): 'Setup\\Setup.exe' is not in the content folder; it holds 'setup.exe': names are matched exactly, case included, as Linux tells them apart"]);
  for (const w of await words()) assert.doesNotMatch(w, /\[button |CONTENT|layout\.ini/);
  await page.close();
});

test('a name holding a direction mark or right-to-left letters cannot turn the text around it', async () => {
  const { page } = await open();
  await page.getByRole('button', { name: 'Add button' }).click();
  await field(page, 'Name', 'Read \u202efdp.exe');
  await page.getByRole('button', { name: 'Add button' }).click();
  await field(page, 'Name', '\u05e7\u05e8\u05d0 \u05d0\u05d5\u05ea\u05d9');
  const options = await page.getByRole('listbox', { name: 'Buttons' }).getByRole('option').allTextContents();
  assert.deepEqual(options, ['\u2068Read \u202efdp.exe\u2069', '\u2068\u05e7\u05e8\u05d0 \u05d0\u05d5\u05ea\u05d9\u2069']);
  const said = (await problems(page)).join('\n');
  assert.match(said, /Button '\u2068Read \u202efdp\.exe\u2069' \(line \d+\)/);
  await page.close();
});

test("a content folder holding a name the medium's own files take is refused in the page, as the build refuses it", async () => {
  const { page } = await open();
  const clashing = join(dir, 'clashing');
  for (const f of ['setup.exe', 'Setup/install.exe']) {
    mkdirSync(join(clashing, f, '..'), { recursive: true });
    writeFileSync(join(clashing, f), 'x');
  }
  await page.getByLabel('Content folder').setInputFiles(clashing);
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('files'));
  const said = await problems(page);
  assert.ok(said.some((p) => p.startsWith("refused: the content folder: holds 'setup.exe', a name the medium's own SETUP.EXE takes") &&
    p.endsWith("make medium says: CONTENT: holds 'setup.exe', a name the medium's own SETUP.EXE takes (on Windows names are one in either case)")), said.join('\n'));
  await page.close();
});

// The pictures judged in the page by medium_check itself, side by side with what
// make medium's medium_check says of the same files: the page refuses exactly what the
// build refuses, in the same words.
test('every picture the build refuses the page refuses, in the build\'s words', async () => {
  const kit = join(top, 'examples/publisher');
  const made = (name, args, format = '') => {
    execFileSync('convert', [...args, format + join(dir, name)]);
    return join(dir, name);
  };
  const deep = made('deep.png', ['-size', '640x400', 'gradient:#203c66-#668844', '-depth', '16'], 'PNG64:');
  const narrow = made('narrow.png', ['-size', '600x400', 'xc:#203c66'], 'PNG32:');
  const cmyk = made('cmyk.jpg', ['-size', '640x400', 'xc:white', '-colorspace', 'CMYK']);
  const rows = [
    // artwork, 2x artwork, what the page and the build both refuse (a part of it)
    [join(kit, 'artwork.png'), join(kit, 'artwork2x.png'), null],
    [deep, null, /16 bits/],
    [narrow, null, /smaller than the window/],
    [cmyk, null, /CMYK/],
    [join(kit, 'artwork.png'), join(kit, 'artwork.png'), /twice/],
  ];
  const { page, errors } = await open();
  await page.getByLabel('Content folder').setInputFiles(join(kit, 'content'));
  await openLayout(page, join(kit, 'layout.ini'), '5 buttons');
  const said = (what) => page.waitForFunction((w) => document.getElementById('messages').textContent.startsWith(w), what);
  for (const [art, art2x, refused] of rows) {
    await page.getByLabel('Artwork', { exact: true }).setInputFiles(art);
    await said(`Artwork '${art.split('/').pop()}'`);
    if (art2x) {
      await page.getByLabel('Artwork at 2x').setInputFiles(art2x);
      await said(`Artwork at 2x '${art2x.split('/').pop()}'`);
    }
    await page.waitForSelector('body[data-pictures=judged]');
    const names = [art, art2x].filter(Boolean).map((f) => f.split('/').pop());
    const inPage = (await problems(page)).map((p) => p.replace(/^.* make medium says: /, ''))
      .filter((t) => names.some((n) => t.startsWith(n + ': ')));
    const args = ['--layout', join(kit, 'layout.ini'), '--content', join(kit, 'content')];
    if (art2x) args.push('--artwork2x', art2x);
    const built = spawnSync(medium_check, [...args, art, join(top, 'res/notice.gif'),
      join(top, 'res/MAINICON.ico'), 'http://www.example.com/'], { encoding: 'utf8' });
    const byBuild = built.stderr.split('\n').filter((l) => /^medium: (refused|warning): /.test(l))
      .map((l) => l.replace(/^medium: (refused|warning): /, ''))
      .filter((t) => [art, art2x].some((f) => f && t.startsWith(f + ': ')))
      .map((t) => t.replace(/^\/[^:]*\/([^/:]+): /, '$1: '));
    assert.deepEqual(inPage.sort(), byBuild.sort(), `${art} ${art2x}`);
    assert.equal(built.status !== 0, refused !== null, built.stderr);
    if (refused) assert.ok(inPage.some((t) => refused.test(t)), inPage.join('\n'));
    // Each row starts again without a 2x artwork.
    if (art2x) {
      await page.getByLabel('Artwork at 2x').setInputFiles([]);
      await said('No artwork at 2x');
    }
  }
  // With the last row's artwork, a completion notice and an icon of the publisher's own,
  // each not what it must be: refused by the build's checks in the page, as make medium
  // refuses them.
  const notice = made('notice.png', ['-size', '300x100', 'xc:white'], 'PNG24:');
  const icon = join(dir, 'icon.ico');
  writeFileSync(icon, readFileSync(notice));
  await page.getByLabel('Completion notice').setInputFiles(notice);
  await page.getByLabel('Icon', { exact: true }).setInputFiles(icon);
  await said("Icon 'icon.ico'");
  await page.waitForSelector('body[data-pictures=judged]');
  const shown = (await problems(page)).filter((p) => /^refused: (Completion notice|Icon) '/.test(p));
  const built = spawnSync(medium_check, ['--layout', join(kit, 'layout.ini'), '--content', join(kit, 'content'),
    join(kit, 'artwork.png'), notice, icon, 'http://www.example.com/'], { encoding: 'utf8' });
  const byBuild = built.stderr.split('\n').filter((l) => l.startsWith('medium: refused: '))
    .map((l) => 'make medium says: ' + l.slice(17).replaceAll(dir + '/', ''));
  assert.equal(shown.length, 2, shown.join('\n'));
  assert.deepEqual(shown.map((p) => p.replace(/^.* make medium says: /, 'make medium says: ')).sort(), byBuild.sort());
  assert.match(shown.join('\n'), /Completion notice 'notice\.png': the notice picture cannot be read as a GIF/);
  assert.deepEqual(errors, []);
  await page.close();
});

// The medium exported from the page, file by file and mode by mode, is the folder
// make medium (and so the kit's setup-builder) makes from the same inputs.
test('the medium exported from the page is the folder the builder makes, byte for byte', async () => {
  const kit = join(top, 'examples/publisher');
  const built = builtExample(dir, { company: 'Caf\u00e9 Soft', product: 'Example Product', version: '1.2.3' });

  const { page, errors } = await open();
  await page.getByLabel('Content folder').setInputFiles(join(kit, 'content'));
  await openLayout(page, join(kit, 'layout.ini'), '5 buttons');
  await page.getByLabel('Artwork', { exact: true }).setInputFiles(join(kit, 'artwork.png'));
  await page.getByLabel('Artwork at 2x').setInputFiles(join(kit, 'artwork2x.png'));
  // Asked too early, it says what it lacks.
  await page.getByRole('button', { name: 'Export medium' }).click();
  assert.match(await page.locator('#exported').textContent(), /give the kit's launchers folder/);
  await page.getByLabel('Launchers folder').setInputFiles(join(top, 'build-launchers'));
  await page.getByLabel('Company', { exact: true }).fill('Caf\u00e9 Soft');
  await page.getByLabel('Product', { exact: true }).fill('Example Product');
  await page.getByLabel('Version', { exact: true }).fill('1.2.3');
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'Export medium' }).click(),
  ]);
  const zipFile = join(dir, 'medium.zip');
  await download.saveAs(zipFile);
  assert.match(await page.locator('#exported').textContent(), /^Exported medium\.zip: the medium's folder, \d+ files/);
  // Each entry's bytes and mode against the built folder's.
  const { zip: inZip, folder: inFolder } = zipAndFolder(zipFile, built);
  assert.deepEqual(inZip, inFolder);
  assert.ok(inZip.some((l) => l.startsWith('SETUP.EXE 0o755 ')) && inZip.length >= 8, inZip.join('\n'));
  // A refused identity is said, and nothing is exported.
  await page.getByLabel('Version', { exact: true }).fill('1.2.3.4.5');
  await page.getByRole('button', { name: 'Export medium' }).click();
  await page.waitForFunction(() => document.getElementById('exported').textContent.startsWith('Not exported'));
  assert.match(await page.locator('#exported').textContent(), /VERSION '1\.2\.3\.4\.5'/);
  assert.deepEqual(errors, []);
  await page.close();
});

// The launcher run in the page is the launcher as it ships: at full size its screen is,
// pixel for pixel, the X11 launcher's screen for the same medium (a bare X server's black
// desktop both), for the demo and the example, at 100 % and at 200 % with their 2x
// artwork; the example's parts are mirrored as buttons and a link by the names a screen
// reader hears; a click on its Read me asks the shell to open it, a drag by its band moves
// it, its Exit ends it, and it runs again.
test('the launcher in the page grows in, shows the X11 launcher\'s pixels, and answers as it does', async () => {
  const kit = join(top, 'examples/publisher');
  const built = builtExample(dir, { company: 'Caf\u00e9 Soft', product: 'Example Product', version: '1.2.3' });
  const demoContent = join(dir, 'demo-content');
  mkdirSync(join(demoContent, 'Setup'), { recursive: true });
  writeFileSync(join(demoContent, 'Setup/setup qrb.exe'), 'x');
  const example = { launcher: join(built, 'SETUP.x86_64'), cwd: built, layout: join(kit, 'layout.ini'),
    artwork: join(kit, 'artwork.png'), artwork2x: join(kit, 'artwork2x.png'), content: join(kit, 'content'),
    size: [640, 400] };
  const demo = { launcher: join(top, process.env.BUILD ?? 'build', 'SETUP'), cwd: demoContent,
    layout: join(top, 'res/layout.ini'), artwork: join(top, 'res/background.jpg'),
    artwork2x: join(top, 'res/background2x.jpg'), content: demoContent, size: [466, 293] };
  for (const [medium, screen, ppi] of [[example, '1366 768', 96], [example, '3840 2160', 192],
    [demo, '1366 768', 96], [demo, '3840 2160', 192]]) {
    const [width, height] = screen.split(' ').map(Number);
    const full = medium.size.map((n) => n * ppi / 96);
    const place = [Math.floor((width - full[0]) / 2), Math.floor((height - full[1]) / 2)];
    // On X11.
    const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-br', '-noreset', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let onX11;
    try {
      const display = ':' + (await new Promise((done) => server.stdio[3].once('data', (d) => done(String(d).trim()))));
      const env = { ...process.env, DISPLAY: display };
      execFileSync('xrdb', ['-merge'], { env, input: `Xft.dpi: ${ppi}\n` });
      const launcher = spawn(medium.launcher, [], { cwd: medium.cwd, env, stdio: 'ignore' });
      try {
        await until(() => execFileSync('xwininfo', ['-root', '-tree'], { env, encoding: 'utf8' })
          .includes(`${full[0]}x${full[1]}+${place[0]}+${place[1]}`), 60000);
        onX11 = execFileSync('import', ['-window', 'root', '-depth', '8', 'rgb:-'], { env, maxBuffer: 64 << 20 });
      } finally {
        launcher.kill();
      }
    } finally {
      server.kill();
    }
    // In the page.
    const { page, errors } = await open({ width: 1600, height: 1000 });
    await page.getByLabel('Content folder').setInputFiles(medium.content);
    await openLayout(page, medium.layout, 'buttons');
    await page.getByLabel('Artwork', { exact: true }).setInputFiles(medium.artwork);
    if (ppi === 192) await page.getByLabel('Artwork at 2x').setInputFiles(medium.artwork2x);
    await page.waitForSelector('body[data-pictures=judged]');
    await page.getByLabel('Screen', { exact: true }).selectOption(`${screen} ${ppi}`);
    await page.getByRole('region', { name: 'Launcher' }).getByRole('button', { name: 'Run the launcher' }).click();
    const whole = `${place[0]} ${place[1]} ${full[0]} ${full[1]}`;
    await page.waitForFunction((b) => document.body.dataset.launcher === b, whole, { timeout: 30000 });
    const inPage = Buffer.from(await page.evaluate(() => {
      const c = document.getElementById('screen-canvas');
      const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const rgb = new Uint8Array(c.width * c.height * 3);
      for (let i = 0, j = 0; i < px.length; i += 4, j += 3) rgb.set([px[i], px[i + 1], px[i + 2]], j);
      let text = '';
      for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode(...rgb.subarray(i, i + 0x8000));
      return btoa(text);
    }), 'base64');
    assert.equal(inPage.length, onX11.length);
    let differ = 0;
    for (let i = 0; i < inPage.length; ++i) differ += inPage[i] !== onX11[i] ? 1 : 0;
    assert.equal(differ, 0, `${differ} of ${inPage.length} bytes differ at ${screen}, ${ppi} ppi`);
    if (medium === example && ppi === 96) {
      const region = page.getByRole('region', { name: 'Launcher' });
      assert.deepEqual(await region.getByRole('button').allTextContents(),
        ['Run the launcher', 'Install Example Product', 'Read me', 'Browse the disc', 'Exit']);
      assert.equal(await region.getByRole('link').textContent(), 'www.example.com');
      // The page with the launcher running is accessible as axe-core checks it.
      await page.addScriptTag({ content: readFileSync(join(top, 'editor/node_modules/axe-core/axe.min.js'), 'utf8') });
      const axe = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
      assert.deepEqual(axe.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), []);
      // A click on Read me, where the artwork paints it: the shell is asked, nothing runs.
      await page.locator('#screen-canvas').scrollIntoViewIfNeeded();
      const canvas = await page.locator('#screen-canvas').boundingBox();
      const scale = canvas.width / width;
      const at = (x, y) => [canvas.x + (place[0] + x) * scale, canvas.y + (place[1] + y) * scale];
      await page.mouse.click(...at(300, 310));
      await page.waitForFunction(() => /open Docs\\Read me\.txt/.test(document.getElementById('launcher-said').textContent));
      // The hand over a hot spot, the arrow over the picture beside it.
      const cursor = () => page.evaluate(() => document.getElementById('screen-canvas').style.cursor);
      assert.equal(await cursor(), 'pointer');
      await page.mouse.move(...at(300, 200));
      await page.waitForFunction(() => document.getElementById('screen-canvas').style.cursor === 'default');
      // Dragged by its band, 40 pixels right and 20 down.
      await page.mouse.move(...at(300, 20));
      await page.mouse.down();
      await page.mouse.move(...at(320, 30), { steps: 2 });
      await page.mouse.move(...at(340, 40), { steps: 2 });
      await page.mouse.up();
      await page.waitForFunction((b) => document.body.dataset.launcher === b,
        `${place[0] + 40} ${place[1] + 20} ${full[0]} ${full[1]}`);
      // Its Exit, pressed by its mirror: the launcher ends as its own exit ends it.
      await region.getByRole('button', { name: 'Exit' }).click();
      await page.waitForFunction(() => /ended \(exit code 0\)/.test(document.getElementById('launcher-said').textContent));
      assert.equal(await region.getByRole('button').count(), 1);
      // And again: it grows in anew.
      await region.getByRole('button', { name: 'Run the launcher' }).click();
      await page.waitForFunction((b) => document.body.dataset.launcher === b, whole);
      assert.equal(await region.getByRole('button').count(), 5);
    }
    assert.deepEqual(errors, []);
    await page.close();
  }
});
