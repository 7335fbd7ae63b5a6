// The three browser engines publishers use, each driven by what speaks to Debian's own
// build of it: Chromium over its DevTools protocol and Firefox ESR over WebDriver BiDi,
// both through puppeteer-core (which drives a browser it did not download), and WebKitGTK
// over WebDriver (WebKitWebDriver, the only protocol it speaks) through
// selenium-webdriver, on a private X server. Each gives the tests one small surface: a
// page opened at a viewport, functions run in it, real pointer and key input at
// viewport places, and files given through the file pickers.
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import puppeteer from 'puppeteer-core';
import { Builder, Key, Origin } from 'selenium-webdriver';

const chromiumFlags = ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// What runs in the page to find a control as a person finds it: by its label's own
// words (a label's text without its control's), or by role and name. It marks the
// element so the driver can take it, and answers its box in viewport pixels.
function locateInPage(q) {
  const words = (s) => (s ?? '').replace(/\s+/g, ' ').trim();
  const own = (label) => {
    const copy = label.cloneNode(true);
    for (const c of copy.querySelectorAll('input, select, textarea')) c.remove();
    return words(copy.textContent);
  };
  const named = (el) => [el.getAttribute('aria-label'), ...Array.from(el.labels ?? [], own),
    el.getAttribute('aria-labelledby') && words(document.getElementById(el.getAttribute('aria-labelledby'))?.textContent)];
  const roleOf = (el) => el.getAttribute('role') ?? ({ BUTTON: 'button', SELECT: 'listbox' })[el.tagName];
  const all = Array.from(document.querySelectorAll('input, select, textarea, button, [role]'));
  const el = q.label !== undefined
    ? all.find((c) => named(c).includes(q.label))
    : all.find((c) => roleOf(c) === q.role && (named(c).includes(q.name) || words(c.textContent) === q.name));
  if (!el) return null;
  document.querySelectorAll('[data-driven]').forEach((e) => e.removeAttribute('data-driven'));
  el.setAttribute('data-driven', '');
  el.scrollIntoView({ block: 'nearest' });
  const r = el.getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height };
}

// What a download hands the browser, kept in the page: the page saves through a link's
// click on an object URL (which its policy does not let even the page itself fetch), and
// each engine's driver gets downloads its own way, if at all.
function keepDownloadsInPage() {
  window.downloaded = [];
  const blobs = new Map();
  const make = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    const url = make(blob);
    blobs.set(url, blob);
    return url;
  };
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    const blob = this.download && blobs.get(this.href);
    if (!blob) return click.call(this);
    const name = this.download;
    // As base64 text: a driver hands a string over far faster than an array of numbers.
    window.downloaded.push(blob.arrayBuffer().then((b) => {
      const bytes = new Uint8Array(b);
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return { name, data: btoa(text) };
    }));
  };
}

// Every file below a folder, with its path below the folder's parent as a folder picker
// gives it, its bytes in base64 and its time.
function folderFiles(folder) {
  const parent = join(folder, '..');
  const files = [];
  const walk = (d) => {
    for (const name of readdirSync(d).sort()) {
      const p = join(d, name);
      if (statSync(p).isDirectory()) walk(p);
      else files.push({ path: relative(parent, p), data: readFileSync(p).toString('base64'),
        time: statSync(p).mtimeMs });
    }
  };
  walk(folder);
  return files;
}

// A folder given to a folder picker as the browser gives it: Files with their paths
// below the chosen folder's parent, set on the input, which then says it changed.
function giveFolderInPage(files) {
  const list = new DataTransfer();
  for (const f of files) {
    const bytes = Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0));
    const file = new File([bytes], f.path.split('/').pop(), { lastModified: f.time });
    Object.defineProperty(file, 'webkitRelativePath', { value: f.path });
    list.items.add(file);
  }
  const input = document.querySelector('[data-driven]');
  input.files = list.files;
  // Some engines copy the files on the way in, without the path given them.
  Array.from(input.files).forEach((file, i) => {
    if (file.webkitRelativePath !== files[i].path)
      Object.defineProperty(file, 'webkitRelativePath', { value: files[i].path });
  });
  input.dispatchEvent(new Event('input', { bubbles: true }));
  input.dispatchEvent(new Event('change', { bubbles: true }));
}

// The same page surface over a puppeteer page.
function puppeteerPage(page, realFolders) {
  return {
    eval: (fn, ...args) => page.evaluate(fn, ...args),
    pointer: async (steps) => {
      for (const [what, x, y] of steps) {
        if (what === 'move') await page.mouse.move(x, y, { steps: 3 });
        else if (what === 'down') await page.mouse.down();
        else await page.mouse.up();
      }
    },
    keys: async (...chord) => {
      for (const k of chord.slice(0, -1)) await page.keyboard.down(k);
      await page.keyboard.press(chord.at(-1));
      for (const k of chord.slice(0, -1).reverse()) await page.keyboard.up(k);
    },
    type: (text) => page.keyboard.type(text),
    files: async (paths) => (await page.$('[data-driven]')).uploadFile(...paths),
    folder: async (folder) => realFolders
      ? (await page.$('[data-driven]')).uploadFile(folder)
      : page.evaluate(giveFolderInPage, folderFiles(folder)),
    close: () => page.browserContext().close(),
  };
}

// And over a WebDriver session; its key names are WebDriver's.
function webDriverPage(driver) {
  const keyOf = (k) => ({ Control: Key.CONTROL, Shift: Key.SHIFT, Alt: Key.ALT, Enter: Key.ENTER,
    Tab: Key.TAB, Space: Key.SPACE, Delete: Key.DELETE, Backspace: Key.BACK_SPACE,
    ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP,
    ArrowDown: Key.ARROW_DOWN })[k] ?? k.toLowerCase();
  const run = (fn, args) => driver.executeScript(`return (${fn}).apply(null, arguments)`, ...args);
  return {
    eval: (fn, ...args) => run(fn, args),
    pointer: async (steps) => {
      let actions = driver.actions({ async: true });
      for (const [what, x, y] of steps) {
        if (what === 'move') actions = actions.move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT, duration: 50 });
        else if (what === 'down') actions = actions.press();
        else actions = actions.release();
      }
      await actions.perform();
    },
    keys: async (...chord) => {
      let actions = driver.actions({ async: true });
      for (const k of chord.slice(0, -1)) actions = actions.keyDown(keyOf(k));
      actions = actions.sendKeys(keyOf(chord.at(-1)));
      for (const k of chord.slice(0, -1).reverse()) actions = actions.keyUp(keyOf(k));
      await actions.perform();
    },
    type: (text) => driver.actions({ async: true }).sendKeys(text).perform(),
    files: async (paths) => {
      const input = await driver.findElement({ css: '[data-driven]' });
      await input.sendKeys(paths.join('\n'));
    },
    folder: (folder) => run(giveFolderInPage, [folderFiles(folder)]),
    close: () => driver.quit(),
  };
}

// The controls a person uses, on any engine's page surface.
function personal(raw) {
  const find = async (q) => {
    const box = await raw.eval(locateInPage, q);
    if (!box) throw new Error(`no control ${JSON.stringify(q)}`);
    return box;
  };
  const clickAt = (box) => raw.pointer([['move', box.x + box.width / 2, box.y + box.height / 2],
    ['down'], ['up']]);
  const page = {
    ...raw,
    find,
    click: async (q) => clickAt(await find(q)),
    // A text or number field: clicked, its text selected and typed over.
    fill: async (label, value) => {
      await page.click({ label });
      await raw.keys(process.platform === 'darwin' ? 'Meta' : 'Control', 'a');
      await raw.keys('Delete');
      await raw.type(String(value));
    },
    // A choice, made as a select's keyboard does it: the value set and announced.
    choose: async (label, value) => {
      await find({ label });
      await raw.eval((v) => {
        const s = document.querySelector('[data-driven]');
        s.focus();
        s.value = v;
        s.dispatchEvent(new Event('input', { bubbles: true }));
        s.dispatchEvent(new Event('change', { bubbles: true }));
      }, value);
    },
    focus: async (q) => {
      await find(q);
      await raw.eval(() => document.querySelector('[data-driven]').focus());
    },
    give: async (label, paths) => {
      await find({ label });
      await raw.files(paths);
    },
    giveFolder: async (label, folder) => {
      await find({ label });
      await raw.folder(folder);
    },
    text: (css) => raw.eval((c) => document.querySelector(c)?.textContent ?? null, css),
    until: async (fn, arg, ms = 20000) => {
      for (const start = Date.now(); Date.now() - start < ms; await new Promise((r) => setTimeout(r, 50)))
        if (await raw.eval(fn, arg)) return;
      throw new Error(`waited ${ms} ms in vain for ${fn}`);
    },
    // What the page downloaded, as the link handed it over, once there is one.
    downloads: async () => {
      await page.until(() => window.downloaded.length > 0, undefined);
      const got = await raw.eval(async () => Promise.all(window.downloaded.splice(0)));
      return got.map((d) => ({ name: d.name, bytes: Buffer.from(d.data, 'base64') }));
    },
  };
  return page;
}

// A promise's answer, or a refusal once `ms` have passed without one.
function within(ms, promise) {
  let timer;
  const late = new Promise((_, refuse) => {
    timer = setTimeout(() => refuse(new Error(`no answer in ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Opens an engine: open(viewport) gives a page of the editor at that viewport, ready,
// in a browser context of its own (so no page sees another's kept work); closePages()
// closes those still open.
export async function launch(engine, pageFile) {
  const url = 'file://' + pageFile;
  // The pages open, so that those a failed test left are closed after it.
  const pages = new Set();
  const opened = (page) => {
    pages.add(page);
    const close = page.close;
    page.close = () => {
      pages.delete(page);
      return close();
    };
    return page;
  };
  const closePages = () => Promise.all(Array.from(pages, (p) => p.close().catch(() => undefined)));
  if (engine === 'chromium' || engine === 'firefox') {
    const browser = await puppeteer.launch(engine === 'chromium'
      ? { browser: 'chrome', executablePath: '/usr/bin/chromium', headless: true, args: chromiumFlags }
      : { browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true });
    return {
      async open(viewport) {
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        await page.setViewport(viewport);
        await page.evaluateOnNewDocument(keepDownloadsInPage);
        await page.goto(url);
        await page.waitForSelector('body[data-ready=true]');
        return opened(personal(puppeteerPage(page, engine === 'chromium')));
      },
      closePages,
      close: () => browser.close(),
    };
  }
  // WebKitGTK's MiniBrowser in its automation mode, on a private X server, one session
  // (one browser) per page.
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '2600x1600x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = ':' + (await new Promise((done) => server.stdio[3].once('data', (d) => done(String(d).trim()))));
  const port = 20000 + (process.pid % 20000);
  const home = mkdtempSync(join(tmpdir(), 'webkit-'));
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`, '--replace-on-new-session'],
    { env: { ...process.env, DISPLAY: display, HOME: home, XDG_CACHE_HOME: join(home, 'cache'),
      XDG_DATA_HOME: join(home, 'data') }, stdio: 'ignore' });
  return {
    async open(viewport) {
      let driver;
      for (const start = Date.now(); !driver; await new Promise((r) => setTimeout(r, 100))) {
        try {
          // A session the driver never answers for is given up after 30 s, as one refused.
          driver = await within(30000, new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
            browserName: 'MiniBrowser',
            // Private: each page starts with an empty store, as in the other engines.
            'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation', '--private'] },
          }).build());
        } catch (e) {
          if (Date.now() - start > 20000) throw e;
        }
      }
      // The window sized so that its page is the viewport asked for.
      await driver.manage().window().setRect({ x: 0, y: 0, ...viewport });
      const inner = await driver.executeScript('return [innerWidth, innerHeight]');
      await driver.manage().window().setRect({ x: 0, y: 0, width: 2 * viewport.width - inner[0],
        height: 2 * viewport.height - inner[1] });
      await driver.get(url);
      await driver.executeScript(`(${keepDownloadsInPage})()`);
      for (const start = Date.now(); (await driver.executeScript('return document.body.dataset.ready')) !== 'true';)
        if (Date.now() - start > 20000) throw new Error('the page was not ready in 20 s');
      return opened(personal(webDriverPage(driver)));
    },
    closePages,
    close: async () => {
      driverProcess.kill();
      server.kill();
      rmSync(home, { recursive: true, force: true });
    },
  };
}
