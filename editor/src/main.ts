// The layout editor: one page, opened from disk, that draws a launcher's buttons over
// the publisher's artwork and checks every change with the build's own rules.
import { ArtworkView, readArtwork, type ViewState } from './artwork';
import { attachEditing } from './editing';
import { Fields } from './fields';
import { bytesOf, contentFiles, download, pictureSize } from './files';
import { exportMedium, kLaunchers, launcherPayload, loadPack } from './medium';
import { LauncherScreen, prepareLauncher } from './launcher';
import { fromSections, toIni, type Written } from './ini';
import { buttonOfLine, emptyLayout, freshId, shown, type Button } from './model';
import { Rules, type Action, type Verdict } from './rules';
import { PictureChecks, type Picture, type PictureVerdict } from './pictures';
import { forget, History, keep, lastSession } from './session';
import { inPublisherWords } from './words';

const $ = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;

async function start(): Promise<void> {
  const rules = await Rules.load();
  const canvas = $<HTMLCanvasElement>('canvas');
  const area = $<HTMLDivElement>('area');
  const list = $<HTMLSelectElement>('list');
  const messages = $('messages');
  const tried = $('tried');
  const view = new ArtworkView(canvas, $('scale'));
  const state: ViewState = {
    layout: emptyLayout(), artwork: null, selected: null, refused: new Set(), drawing: null,
  };
  let verdict: Verdict = { refusals: [], warnings: [], layout: null, sections: [] };
  let written: Written = toIni(state.layout);
  let trying = false;
  // What is kept of the work besides the layout: the artwork's file and the content
  // folder's names (the build's checks need only those).
  let artworkFile: { name: string; bytes: Blob } | null = null;
  let contentNames: string[] = [];
  // The content folder's files themselves, and the kit's launchers, for an export
  // (not kept between sessions: the browser keeps no folder).
  let contentList: { path: string; file: File }[] = [];
  const launchers = new Map<string, File>();
  // The pictures as make medium judges them (medium_check, run in the page), and for
  // which layout, pictures and content it last did.
  const pictures = new PictureChecks();
  let artworkPicture: Picture | null = null, artwork2xPicture: Picture | null = null;
  // The completion notice and icon, when the publisher gives their own (else the kit's).
  let noticePicture: Picture | null = null, iconPicture: Picture | null = null;
  const givenPictures = (artwork: Picture) =>
    ({ artwork, artwork2x: artwork2xPicture, notice: noticePicture, icon: iconPicture });
  let pictureVerdict: PictureVerdict = { refusals: [], warnings: [] };
  let judged = '';
  // The layout as last saved or opened: other text is work a reload would lose.
  let clean = written.text;
  // The layout file last opened, as it was written, and as the page would write the
  // same layout.
  let opened: { written: Written; canonical: string } | null = null;
  // The name a saved layout takes: that of the layout opened, else layout.ini.
  let layoutName = 'layout.ini';
  const sessionKey = `${Date.now()}-${Math.random().toString(36).slice(2)}`;

  const fields = new Fields(() => state.layout, () => state.selected, () => changed());

  // The build's words for the page's layout, each shown in the Problems list and, for
  // a button's own, beside its fields and as a red outline.
  const check = () => {
    const started = performance.now();
    // A layout opened and not changed since is the file as the publisher wrote it, line
    // for line: its problems are said at its own lines, and a save gives it back whole.
    const drawn = toIni(state.layout);
    written = opened?.canonical === drawn.text ? opened.written : drawn;
    verdict = rules.check(written.text);
    // What one check costs, for make bench to read.
    performance.measure('layout check', { start: started, end: performance.now() });
    state.refused = new Set();
    const own = new Map<Button, HTMLLIElement[]>();
    // Each problem in the page's words, and the build's own beside it.
    const item = (kind: string, text: string, words?: string) => {
      const li = document.createElement('li');
      li.className = kind;
      const said = document.createElement('span');
      said.className = 'said';
      said.textContent = `${kind}: ${words ?? inPublisherWords(text, state.layout, written.buttonLines)}`;
      const built = document.createElement('span');
      built.className = 'build';
      built.textContent = `make medium says: ${text}`;
      li.append(said, ' ', built);
      return li;
    };
    const refusals = [...verdict.refusals, ...pictureVerdict.refusals.map((p) => p.build)];
    const warnings = [...verdict.warnings, ...pictureVerdict.warnings.map((p) => p.build)];
    const items = [
      ...verdict.refusals.map((t) => ['refused', t]),
      ...verdict.warnings.map((t) => ['warning', t]),
    ].map(([kind, text]) => {
      const line = /^layout\.ini:(\d+):/.exec(text);
      const b = line ? buttonOfLine(state.layout, written.buttonLines, Number(line[1])) : undefined;
      if (b) {
        if (kind === 'refused') state.refused.add(b);
        own.set(b, [...(own.get(b) ?? []), item(kind, text)]);
      }
      return item(kind, text);
    });
    // The pictures' problems, named by the pictures' own names.
    items.push(
      ...pictureVerdict.refusals.map((p) => item('refused', p.build, p.said)),
      ...pictureVerdict.warnings.map((p) => item('warning', p.build, p.said)));
    $('problems').replaceChildren(...items);
    // Within sight whatever the screen: how many problems there are, a press away from
    // their list.
    const count = refusals.length
      ? `${refusals.length} refused, ${warnings.length} warnings: show them`
      : warnings.length ? `${warnings.length} warnings: show them` : 'No problems';
    if ($('problem-count').textContent !== count) $('problem-count').textContent = count;
    $('problem-count').classList.toggle('refused', refusals.length > 0);
    // The keys of the selected button's refused lines, as the written file holds them.
    const lines = written.text.split('\n');
    const refusedKeys = new Set<string>();
    for (const t of verdict.refusals) {
      const at = /^layout\.ini:(\d+):/.exec(t);
      if (!at || buttonOfLine(state.layout, written.buttonLines, Number(at[1])) !== state.selected)
        continue;
      const key = /^([a-z]+) =/.exec(lines[Number(at[1]) - 1] ?? '');
      // A missing action is said on the section's line.
      refusedKeys.add(key ? key[1] : /has no action/.test(t) ? 'action' : '');
    }
    fields.markRefused(refusedKeys);
    $('button-problems').replaceChildren(...(own.get(state.selected as Button) ?? []));
  };

  const render = () => {
    view.fit(state.layout, Math.max(200, area.parentElement!.clientWidth - 30));
    view.draw(state);
    const l = state.layout;
    canvas.setAttribute('aria-label', `The window, ${l.width} x ${l.height}, band ${l.band} ` +
      `rows, with ${l.buttons.length} button${l.buttons.length === 1 ? '' : 's'}` +
      l.buttons.map((b) => `; ${b.name ? shown(b.name) : b.id} at ${b.left}, ${b.top}, ${b.width} x ${b.height}`)
        .join(''));
    fields.show(state.layout, state.selected);
    const options = state.layout.buttons.map((b) => {
      const o = document.createElement('option');
      o.value = b.id;
      o.textContent = b.name ? shown(b.name) : `(${b.id}, no name)`;
      o.selected = b === state.selected;
      return o;
    });
    list.replaceChildren(...options);
  };

  let keeping: ReturnType<typeof setTimeout> | undefined;
  let keptNot: string | null | undefined;
  const keepNow = async () => {
    keeping = undefined;
    const why = await keep(sessionKey, {
      layout: state.layout, artwork: artworkFile, content: contentNames, when: Date.now(),
    });
    // Said once, among the files' answers (nothing moves for it), when the browser
    // first refuses to keep the work or refuses it for another reason.
    if (why && why !== keptNot)
      say(`This browser keeps nothing of this work (${why}): save the layout before closing.`);
    keptNot = why;
    document.body.dataset.kept = why ? 'no' : 'yes';
  };
  const keepSoon = () => {
    clearTimeout(keeping);
    keeping = setTimeout(keepNow, 300);
  };
  // A page about to be left before the pause (a reload, a closed tab): the last changes
  // are kept at once rather than lost with the timer; begun before the browser asks,
  // the write ends while the question stands.
  const keepPending = () => {
    if (keeping === undefined) return;
    clearTimeout(keeping);
    void keepNow();
  };
  window.addEventListener('beforeunload', keepPending);
  window.addEventListener('pagehide', keepPending);
  const undoButton = $<HTMLButtonElement>('undo'), redoButton = $<HTMLButtonElement>('redo');
  const history = new History(
    () => ({ layout: state.layout, selected: state.selected }),
    (layout, selected) => {
      state.layout = layout;
      state.selected = layout.buttons.find((b) => b.id === selected) ?? null;
      check();
      render();
      fields.show(state.layout, state.selected, true);  // the field typed in too
      keepSoon();
    },
    () => {
      undoButton.disabled = !history.canUndo();
      redoButton.disabled = !history.canRedo();
    });

  // The pictures judged again once the layout, a picture or the content changed and the
  // edits pause: the build's checks of a large artwork take tens of milliseconds.
  let judging: ReturnType<typeof setTimeout> | undefined;
  let readied = false;
  // The payload made ahead, for the layout and pictures judged under `key`.
  let ahead: { key: string; payload: Uint8Array } | null = null;
  const judgeSoon = () => {
    clearTimeout(judging);
    document.body.dataset.pictures = 'judging';
    judging = setTimeout(async () => {
      const given = [artworkPicture, artwork2xPicture, noticePicture, iconPicture];
      const key = [written.text, ...given.flatMap((p) => [p?.name, p?.bytes.length]),
        contentNames.join('\n')].join('\0');
      if (key === judged) {
        document.body.dataset.pictures = 'judged';
        return;
      }
      const text = written.text, artwork = artworkPicture;
      const started = performance.now();
      let answer: PictureVerdict = { refusals: [], warnings: [] };
      try {
        if (artwork) answer = await pictures.judge(text, contentNames, givenPictures(artwork));
      } catch (e) {
        // Not a refusal of the build's: the page's own failure, said as such.
        const why = `The page could not check the pictures (${e instanceof Error ? e.message : String(e)}); make medium checks them.`;
        answer = { refusals: [], warnings: [{ build: why, said: why }] };
      }
      // What judging the pictures costs (the first time, medium_check's start too).
      if (artwork) performance.measure('pictures check', { start: started, end: performance.now() });
      const now = [artworkPicture, artwork2xPicture, noticePicture, iconPicture];
      if (written.text !== text || now.some((p, i) => p !== given[i])) return;
      judged = key;
      pictureVerdict = answer;
      check();
      document.body.dataset.pictures = 'judged';
      // With pictures to run it on, the launcher's modules are readied while nothing
      // happens, so that it starts at once when asked.
      if (artwork && !readied) {
        readied = true;
        setTimeout(async () => {
          prepareLauncher();
          await loadPack();
          document.body.dataset.launcherReady = 'true';
        }, 200);
      }
      // The launcher's payload for the layout and pictures as they now stand, made
      // while nothing happens (a run then starts at once).
      if (artwork && !answer.refusals.length && !verdict.refusals.length) {
        const wanted = key;
        setTimeout(async () => {
          if (judged !== wanted || ahead?.key === wanted) return;
          const made = await launcherPayload(pictures, written.text, givenPictures(artwork), contentNames);
          if (judged === wanted && made.payload) {
            ahead = { key: wanted, payload: made.payload };
            document.body.dataset.launcherPayload = 'ready';
          }
        }, 300);
      }
    }, 150);
  };

  const changed = () => {
    check();
    judgeSoon();
    render();
    history.touched();
    undoButton.disabled = !history.canUndo();
    redoButton.disabled = !history.canRedo();
    keepSoon();
  };

  const select = (b: Button | null) => {
    state.selected = b;
    changed();
  };

  const add = (place: { left: number; top: number; width: number; height: number }) => {
    const id = freshId(state.layout);
    const b: Button = {
      id, name: 'Button ' + id.slice(6), kind: '', target: '', linux: '', thenExit: false,
      ...place,
    };
    state.layout.buttons.push(b);
    select(b);
  };

  const remove = (b: Button) => {
    const i = state.layout.buttons.indexOf(b);
    state.layout.buttons.splice(i, 1);
    select(state.layout.buttons[Math.min(i, state.layout.buttons.length - 1)] ?? null);
  };

  // What the page said of the files, newest first: files given one after another are
  // each answered, whichever answer comes first, and the last few stay to be read, in a
  // space of their own so that nothing below them moves. A screen reader hears each as
  // it is added.
  const kSaid = 3;
  const say = (text: string) => {
    const line = document.createElement('span');
    line.textContent = text;
    messages.prepend(line);
    while (messages.childElementCount > kSaid) messages.lastElementChild!.remove();
  };

  // Try it: what the launcher would do, from what the build takes of the layout.
  const does = (a: Action) =>
    a.kind === 'exit' ? 'exits'
      : `${a.kind === 'run' ? 'runs' : 'opens'} ${a.target}${a.parameters ? ' ' + a.parameters : ''}`;
  const tell = (b: Button | undefined) => {
    if (!b) {
      tried.textContent = trying && document.activeElement === area
        ? 'No button is selected: pick one in the Buttons list, then press Enter here.'
        : 'Not a button: there a press drags the window.';
      return;
    }
    const taken = verdict.layout?.buttons.find((c) => c.id === b.id);
    if (!taken) {
      tried.textContent = `${shown(b.name)}: the build refuses this layout; see Problems.`;
      return;
    }
    tried.textContent = `${shown(b.name)}: ${does(taken.action)}${taken.thenExit ? ', then exits' : ''}` +
      (taken.linux ? ` (on Linux ${does(taken.linux)})` : '');
  };

  const announce = (text: string) => {
    $('announce').textContent = text;
  };
  attachEditing(area, canvas, view, {
    state, trying: () => trying, select, add, remove, changed, redraw: () => view.draw(state), tell,
    announce,
  });

  list.addEventListener('change', () => {
    select(state.layout.buttons.find((b) => b.id === list.value) ?? null);
  });
  $('add').addEventListener('click', () => {
    const l = state.layout;
    const width = Math.min(120, l.width), height = Math.min(40, l.height - l.band);
    add({ left: 0, top: l.band, width, height: Math.max(1, height) });
  });
  $('delete').addEventListener('click', () => state.selected && remove(state.selected));
  $('problem-count').addEventListener('click', () => {
    $('problems-title').scrollIntoView({ block: 'start' });
    $('problems-title').focus({ preventScroll: true });
  });
  const reorder = (by: number) => {
    const b = state.selected;
    if (!b) return;
    const i = state.layout.buttons.indexOf(b), j = i + by;
    if (j < 0 || j >= state.layout.buttons.length) return;
    state.layout.buttons.splice(i, 1);
    state.layout.buttons.splice(j, 0, b);
    changed();
  };
  $('raise').addEventListener('click', () => reorder(1));
  $('lower').addEventListener('click', () => reorder(-1));
  $('try').addEventListener('click', () => {
    trying = !trying;
    $('try').setAttribute('aria-pressed', String(trying));
    tried.textContent = trying ? 'Trying: click a button to see what the launcher does.' : '';
  });
  $('save').addEventListener('click', () => {
    download(layoutName, written.text);
    clean = written.text;
    say(`Saved ${layoutName} (${state.layout.buttons.length} buttons)` +
      (verdict.refusals.length ? `; the build refuses it as it stands: see Problems.` : '.'));
  });

  const openArtwork = async (file: File) => {
    performance.mark('artwork read');
    const bytes = await bytesOf(file);
    const size = pictureSize(bytes);
    if (!size) throw new Error(`'${file.name}' is not a PNG or JPEG picture`);
    const problem = rules.pictureProblem('artwork', size[0], size[1]);
    if (problem) throw new Error(`${file.name}: ${problem}`);
    const artwork = await readArtwork(file, bytes.buffer as ArrayBuffer);
    state.artwork = artwork;
    artworkFile = { name: file.name, bytes: new Blob([bytes]) };
    artworkPicture = { name: file.name, bytes };
    if (state.layout.buttons.length === 0) {
      state.layout.width = Math.max(100, Math.min(4000, artwork.width));
      state.layout.height = Math.max(100, Math.min(4000, artwork.height));
    }
    say(`Artwork '${file.name}', ${artwork.width} x ${artwork.height}` +
      (artwork.png
        ? `: ${artwork.holes} pixels see-through (alpha below half).`
        : artwork.holes
          ? `: ${artwork.holes} pixels exactly RGB 255, 0, 255, see-through; JPEG rarely keeps ` +
            'that colour exact, so check the shape make medium previews, or give a PNG.'
          : '.'));
    changed();
    performance.mark('artwork shown');
  };

  // What the page takes into its drawing: far more than a launcher has (32 buttons, names
  // of 100 characters), yet few enough that every key stays quick.
  const kMostSections = 200, kLongestValue = 4096;
  const openLayout = async (file: File) => {
    const bytes = await bytesOf(file);
    const read = rules.check(bytes);
    const buttons = read.sections.filter((s) => s.id !== '').length;
    const longest = Math.max(0, ...read.sections.flatMap((s) => Object.values(s.keys).map((v) => v.length)));
    if (buttons > kMostSections || longest > kLongestValue) {
      // Taking only part of it would change what it means when saved: it is not opened.
      throw new Error(`Layout '${file.name}' is not opened: it has ` + (buttons > kMostSections
        ? `${buttons} buttons; a launcher takes at most 32, and the page opens at most ${kMostSections}`
        : `a value of ${longest} characters; the page opens values of at most ${kLongestValue}`) +
        '. Your drawing is as it was.');
    }
    state.layout = fromSections(read.sections, state.layout);
    state.selected = state.layout.buttons[0] ?? null;
    opened = {
      written: {
        text: new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes),
        buttonLines: read.sections.filter((s) => s.id !== '').map((s) => s.line),
      },
      canonical: toIni(state.layout).text,
    };
    clean = opened.written.text;
    say(read.refusals.length
      ? `Layout '${file.name}': the build refuses it as it stands: ` +
        read.refusals.map((t) => t.replace(/^layout\.ini/, file.name)).join(' ')
      : `Layout '${file.name}': ${state.layout.buttons.length} buttons.`);
    layoutName = file.name;
    changed();
    history.reset();
  };

  const guard = (work: (file: File) => Promise<void>) => async (file: File | undefined) => {
    if (!file) return;
    try {
      await work(file);
    } catch (e) {
      say(e instanceof Error ? e.message : String(e));
    }
  };
  const onFile = (id: string, work: (file: File) => Promise<void>) => {
    const input = $<HTMLInputElement>(id);
    input.addEventListener('change', () => guard(work)(input.files?.[0]));
  };
  onFile('artwork', openArtwork);
  onFile('layout', openLayout);
  onFile('artwork2x', async (file) => {
    const bytes = await bytesOf(file);
    const size = pictureSize(bytes);
    if (!size) throw new Error(`'${file.name}' is not a PNG or JPEG picture`);
    artwork2xPicture = { name: file.name, bytes };
    say(`Artwork at 2x '${file.name}', ${size[0]} x ${size[1]}: checked against the artwork as ` +
      'make medium checks it.');
    changed();
  });
  // The completion notice and the icon: judged by the build's checks like the artwork,
  // and carried by an exported medium; taken away, the kit's own are used.
  for (const [id, label, set] of [
    ['notice', 'Completion notice', (p: Picture | null) => (noticePicture = p)],
    ['icon', 'Icon', (p: Picture | null) => (iconPicture = p)],
  ] as const) {
    const input = $<HTMLInputElement>(id);
    input.addEventListener('change', async () => {
      const file = input.files?.[0];
      set(file ? { name: file.name, bytes: await bytesOf(file) } : null);
      say(file ? `${label} '${file.name}': checked as make medium checks it.`
        : `No ${label.toLowerCase()} of your own: the kit's is used.`);
      changed();
    });
  }
  // The 2x artwork taken away: the window is drawn from the artwork alone.
  const artwork2xInput = $<HTMLInputElement>('artwork2x');
  artwork2xInput.addEventListener('change', () => {
    if (artwork2xInput.files?.length || !artwork2xPicture) return;
    artwork2xPicture = null;
    say('No artwork at 2x: on dense screens the launcher enlarges the artwork.');
    changed();
  });
  const useContent = (paths: string[]) => {
    contentNames = paths;
    rules.setContent(paths);
    const folders = new Set<string>();
    for (const p of paths)
      for (let i = p.indexOf('/'); i > 0; i = p.indexOf('/', i + 1)) folders.add(p.slice(0, i + 1));
    const windows = [...paths, ...folders].sort().map((p) => p.replaceAll('/', '\\'));
    $('content-files').replaceChildren(...windows.map((p) => new Option(p)));
    $('linux-actions').replaceChildren(...paths.sort().map((p) => new Option(`run ${p}`)));
  };
  const content = $<HTMLInputElement>('content');
  content.addEventListener('change', () => {
    if (!content.files) return;
    contentList = contentFiles(content.files);
    const paths = contentList.map((c) => c.path);
    useContent(paths);
    say(`Content folder: ${paths.length} files.`);
    changed();
  });
  // The medium exported: the kit's launchers, and what Windows shows of SETUP.EXE.
  const launchersInput = $<HTMLInputElement>('launchers');
  launchersInput.addEventListener('change', () => {
    launchers.clear();
    // The folder's own files: a launcher of the same name further down is another's.
    for (const file of Array.from(launchersInput.files ?? [])) {
      const path = (file as File & { webkitRelativePath: string }).webkitRelativePath || file.name;
      if (path.split('/').length <= 2 && kLaunchers.includes(file.name)) launchers.set(file.name, file);
    }
    say(`Launchers folder: ${launchers.size} of the ${kLaunchers.length} launchers ` +
      `(${kLaunchers.join(', ')}).`);
  });
  // The launcher itself, run on the layout and pictures as they are now, on the screen
  // chosen; its buttons mirrored for the keyboard and screen readers.
  let launcher: LauncherScreen | null = null;
  const launcherSaid = $('launcher-said');
  $('run').addEventListener('click', async () => {
    if (launcher?.isRunning) {
      launcherSaid.textContent = 'The launcher is running: end it with its own exit first.';
      return;
    }
    if (!artworkPicture) {
      launcherSaid.textContent = 'Not run: open the artwork under Files first.';
      return;
    }
    launcherSaid.textContent = 'Starting the launcher...';
    performance.mark('launcher asked');
    let firstFrame = false;
    const made = ahead && ahead.key === judged && document.body.dataset.pictures === 'judged'
      ? { payload: ahead.payload, said: [] }
      : await launcherPayload(pictures, written.text, givenPictures(artworkPicture), contentNames);
    performance.mark('launcher payload made');
    if (!made.payload) {
      launcherSaid.textContent = 'Not run: the build refuses it as it stands: ' +
        made.said.map((l) => l.replace(/^medium: refused: /, '')).join(' ');
      return;
    }
    const [width, height, pixelsPerInch] = $<HTMLSelectElement>('screen').value.split(' ').map(Number);
    const parts = $('launcher-parts');
    let asked = '';
    launcher = new LauncherScreen($<HTMLCanvasElement>('screen-canvas'), { width, height, pixelsPerInch }, {
      shell: (ask) => {
        asked = `It asks the system to ${ask.verb ?? 'open'} ${ask.file ?? ''}` +
          (ask.parameters ? ` with the parameters ${ask.parameters}` : '') +
          (ask.directory ? ` in the folder ${ask.directory}` : '') + '.';
        launcherSaid.textContent = asked;
      },
      error: (text) => {
        launcherSaid.textContent = text;
      },
      parts: (list) => {
        parts.replaceChildren(...list.map(({ window, part, index }) => {
          const b = document.createElement('button');
          b.type = 'button';
          if (part.role === 'link') b.setAttribute('role', 'link');
          b.textContent = part.name;
          b.addEventListener('click', () => launcher?.invoke(window, index));
          return b;
        }));
      },
      // Where the launcher's windows stand, for whoever watches the page (its tests).
      painted: (shown) => {
        document.body.dataset.launcher = shown.map((b) => b.join(' ')).join(', ');
        // From the press to the launcher's first frame on the screen, for make bench.
        if (shown.length && !firstFrame) {
          firstFrame = true;
          requestAnimationFrame(() => performance.measure('launcher first frame', 'launcher asked'));
        }
      },
      ended: (code) => {
        parts.replaceChildren();
        launcherSaid.textContent = (asked ? asked + ' Then the launcher' : 'The launcher') +
          ` ended (exit code ${code}). Run it again to try it again.`;
      },
    });
    launcherSaid.textContent = 'The launcher is running.';
    await launcher.run(made.payload);
  });

  $('export').addEventListener('click', async () => {
    const exported = $('exported');
    const missing = [
      artworkPicture ? '' : 'the artwork',
      contentList.length ? '' : 'the content folder (again, after a restored session)',
      launchers.size === kLaunchers.length ? '' :
        `the kit's launchers folder, holding ${kLaunchers.join(', ')}`,
    ].filter(Boolean);
    if (missing.length) {
      exported.textContent = `To export the medium, give ${missing.join(', ')}.`;
      return;
    }
    exported.textContent = 'Exporting the medium...';
    const value = (id: string) => $<HTMLInputElement>(id).value;
    const result = await exportMedium(pictures, {
      layout: written.text, pictures: givenPictures(artworkPicture!), content: contentList,
      launchers, company: value('company'), product: value('product'), version: value('version'),
      label: 'SETUP',
    });
    if (!result.zip) {
      exported.textContent = 'Not exported: the build refuses it as it stands: ' +
        result.said.map((l) => l.replace(/^medium: refused: /, '')).join(' ');
      return;
    }
    download('medium.zip', result.zip);
    exported.textContent = `Exported medium.zip: the medium's folder, ${result.files} files. ` +
      'Sign SETUP.EXE and make the ISO image as the publisher\'s guide says.';
  });

  // A picture or a layout dropped anywhere on the page.
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    const file = e.dataTransfer?.files[0];
    if (!file) return;
    guard(/\.ini$/i.test(file.name) ? openLayout : openArtwork)(file);
  });
  window.addEventListener('resize', render);

  // Undo and redo: the buttons, and Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y anywhere but in a
  // text field, whose own undo stays its own.
  undoButton.addEventListener('click', () => history.undo());
  redoButton.addEventListener('click', () => history.redo());
  document.addEventListener('keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey) return;
    const key = e.key.toLowerCase();
    if (key !== 'z' && key !== 'y') return;
    const at = e.target as HTMLElement;
    if (at instanceof HTMLInputElement && at.type === 'text') return;
    e.preventDefault();
    if (key === 'y' || e.shiftKey) history.redo();
    else history.undo();
  });
  // A reload or a closed tab would lose a layout not saved since it changed: the
  // browser asks first.
  window.addEventListener('beforeunload', (e) => {
    if (written.text === clean) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // The last session's work, offered again once the page is ready (reading the
  // browser's store does not hold up the page).
  const offerLastSession = async () => {
    const last = await lastSession(sessionKey);
    if (last && (last.work.layout.buttons.length > 0 || last.work.artwork)) {
      const offer = $('restore');
      const w = last.work;
      $('restore-text').textContent =
        `Your work of ${new Date(w.when).toLocaleString()} is kept in this browser: ` +
        `${w.layout.buttons.length} button${w.layout.buttons.length === 1 ? '' : 's'}` +
        (w.artwork ? `, the artwork '${w.artwork.name}'` : '') +
        (w.content.length ? `, the names of ${w.content.length} content files` : '') + '.';
      offer.hidden = false;
      $('restore-yes').addEventListener('click', async () => {
        offer.hidden = true;
        state.layout = w.layout;
        state.selected = w.layout.buttons[0] ?? null;
        if (w.content.length) useContent(w.content);
        if (w.artwork) {
          artworkFile = w.artwork;
          artworkPicture = { name: w.artwork.name, bytes: new Uint8Array(await w.artwork.bytes.arrayBuffer()) };
          state.artwork = await readArtwork(new File([w.artwork.bytes], w.artwork.name),
            await w.artwork.bytes.arrayBuffer());
        }
        opened = null;
        clean = '';  // restored, not saved: still work a reload would lose
        say(`The work of ${new Date(w.when).toLocaleString()} is back` +
          (w.content.length ? '; open the content folder again to pick from its files.' : '.'));
        changed();
        history.reset();
        $('undo').focus();
      });
      $('restore-no').addEventListener('click', () => {
        offer.hidden = true;
        void forget(last.key);
      });
    }
  };

  changed();
  history.reset();
  performance.mark('page ready');
  document.body.dataset.ready = 'true';
  void offerLastSession();
}

start().catch((e) => {
  document.getElementById('messages')!.textContent = `The page could not start: ${e}`;
});
