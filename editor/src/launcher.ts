// The shipped launcher, run in the page: its framework and windows compiled to
// WebAssembly with a window system of the page's own (backends/web), drawing on a canvas
// that stands for a screen of the size and density chosen. The launcher's windows are
// drawn where it places them, see-through where its shape has holes (a click there
// reaches the desktop), with the cursor it asks for; what it would ask the shell is
// said, and nothing is started. Its parts are mirrored as buttons and links for the
// keyboard and screen readers, with the names the launcher gives them.
import { scriptOf } from './compiled';

export interface ScreenChoice {
  width: number;
  height: number;
  pixelsPerInch: number;
}

// What the launcher asked the shell for.
export interface ShellAsk {
  verb: string | null;
  file: string | null;
  parameters: string | null;
  directory: string | null;
}

export interface Part {
  name: string;
  role: 'button' | 'link';
  value: string;
  bounds: [number, number, number, number];
}

interface LauncherWindow {
  shown: boolean;
  left: number;
  top: number;
  width: number;
  height: number;
  frame: HTMLCanvasElement | null;
  shape: number[] | null; // client rectangles, four numbers each; null: the whole window
  cursor: string;
  parts: Part[];
}

interface Event {
  kind: number;
  window: number;
  x: number;
  y: number;
  button: number;
}

const kDown = 1, kUp = 2, kMove = 3, kInvoke = 4;

interface LauncherModule {
  host?: unknown;
  _malloc(size: number): number;
  _free(at: number): void;
  HEAPU8: Uint8Array;
  ccall(name: string, ret: 'number', types: string[], args: unknown[], options: { async: true }): Promise<number>;
}

export interface Watcher {
  shell(ask: ShellAsk): void;
  error(text: string): void;
  parts(parts: { window: number; part: Part; index: number }[]): void;
  ended(code: number): void;
  painted(shown: [number, number, number, number][]): void; // each window shown: left, top, width, height
}

// A launcher module started ahead, for the next run: a run takes it (a launcher's
// program runs once per module) and the next is started while nothing happens.
let spare: Promise<LauncherModule> | null = null;

export function prepareLauncher(): void {
  spare ??= scriptOf('launcher-source', 'createLauncher')({
    print: () => undefined,
    printErr: () => undefined,
  }) as unknown as Promise<LauncherModule>;
}

export class LauncherScreen {
  private windows = new Map<number, LauncherWindow>();
  private queue: Event[] = [];
  private waiting: ((e: Event) => void) | null = null;
  private pressedWindow = 0;
  private running = false;
  readonly context: CanvasRenderingContext2D;

  constructor(readonly canvas: HTMLCanvasElement, private readonly screen: ScreenChoice,
    private readonly watcher: Watcher) {
    canvas.width = screen.width;
    canvas.height = screen.height;
    this.context = canvas.getContext('2d', { willReadFrequently: true })!;
    this.paint();
    const at = (e: PointerEvent) => {
      const r = canvas.getBoundingClientRect();
      return [Math.floor((e.clientX - r.left) * canvas.width / r.width),
        Math.floor((e.clientY - r.top) * canvas.height / r.height)];
    };
    canvas.addEventListener('pointerdown', (e) => {
      const [x, y] = at(e);
      this.pressedWindow = this.windowAt(x, y);
      canvas.setPointerCapture(e.pointerId);
      this.post({ kind: kDown, window: this.pressedWindow, x, y, button: e.button === 2 ? 1 : e.button === 1 ? 2 : 0 });
    });
    canvas.addEventListener('pointerup', (e) => {
      const [x, y] = at(e);
      this.post({ kind: kUp, window: this.pressedWindow || this.windowAt(x, y), x, y, button: e.button === 2 ? 1 : e.button === 1 ? 2 : 0 });
      this.pressedWindow = 0;
    });
    canvas.addEventListener('pointermove', (e) => {
      const [x, y] = at(e);
      const over = this.pressedWindow || this.windowAt(x, y);
      canvas.style.cursor = this.windows.get(over)?.cursor ?? 'default';
      this.post({ kind: kMove, window: over, x, y, button: 0 });
    });
  }

  // Runs the launcher on `payload` (its window's form and pictures, as a launcher
  // carries them) until it ends.
  async run(payload: Uint8Array): Promise<number> {
    this.running = true;
    prepareLauncher();
    const module = await spare!;
    spare = null;
    // The module calls the page through its host, read at each call.
    module.host = this.host();
    performance.mark('launcher module made');
    const at = module._malloc(payload.length);
    module.HEAPU8.set(payload, at);
    const code = await module.ccall('run_launcher', 'number', ['number', 'number'], [at, payload.length], { async: true });
    this.running = false;
    this.windows.clear();
    this.paint();
    this.watcher.ended(code);
    setTimeout(prepareLauncher, 200);
    return code;
  }

  // Presses part `index` of window `window`, as a screen reader's action does.
  invoke(window: number, index: number): void {
    this.post({ kind: kInvoke, window, x: 0, y: 0, button: index });
  }

  get isRunning(): boolean {
    return this.running;
  }

  private post(e: Event): void {
    if (!this.running) return;
    if (this.waiting) {
      const take = this.waiting;
      this.waiting = null;
      take(e);
    } else if (e.kind === kMove && this.queue[this.queue.length - 1]?.kind === kMove) {
      this.queue[this.queue.length - 1] = e;  // only the last of a run of moves matters
    } else {
      this.queue.push(e);
    }
  }

  // The window drawn at screen point (x, y), where its shape takes the pointer; 0 for
  // the desktop.
  private windowAt(x: number, y: number): number {
    let found = 0;
    for (const [id, w] of this.windows) {
      if (!w.shown || x < w.left || y < w.top || x >= w.left + w.width || y >= w.top + w.height) continue;
      const cx = x - w.left, cy = y - w.top;
      if (w.shape) {
        let inside = false;
        for (let i = 0; i < w.shape.length; i += 4)
          inside ||= cx >= w.shape[i] && cy >= w.shape[i + 1] && cx < w.shape[i] + w.shape[i + 2] &&
            cy < w.shape[i + 1] + w.shape[i + 3];
        if (!inside) continue;
      }
      found = id;
    }
    return found;
  }

  // The screen: a black desktop (as a bare X server's), and each window shown, in the
  // order made, clipped to its shape.
  private paint(): void {
    const g = this.context;
    g.fillStyle = '#000000';
    g.fillRect(0, 0, this.canvas.width, this.canvas.height);
    for (const w of this.windows.values()) {
      if (!w.shown || !w.frame) continue;
      g.save();
      g.beginPath();
      if (w.shape) {
        for (let i = 0; i < w.shape.length; i += 4)
          g.rect(w.left + w.shape[i], w.top + w.shape[i + 1], w.shape[i + 2], w.shape[i + 3]);
      } else {
        g.rect(w.left, w.top, w.width, w.height);
      }
      g.clip();
      const width = Math.min(w.width, w.frame.width), height = Math.min(w.height, w.frame.height);
      g.drawImage(w.frame, 0, 0, width, height, w.left, w.top, width, height);
      g.restore();
    }
    this.watcher.painted(Array.from(this.windows.values()).filter((w) => w.shown)
      .map((w) => [w.left, w.top, w.width, w.height]));
  }

  private mirror(): void {
    const list = [];
    for (const [id, w] of this.windows) {
      if (!w.shown) continue;
      for (const [index, part] of w.parts.entries())
        list.push({ window: id, part, index });
    }
    this.watcher.parts(list);
  }

  private host() {
    const windowOf = (id: number) => {
      let w = this.windows.get(id);
      if (!w) {
        w = { shown: false, left: 0, top: 0, width: 0, height: 0, frame: null, shape: null, cursor: 'default', parts: [] };
        this.windows.set(id, w);
      }
      return w;
    };
    return {
      screen: () => this.screen,
      place: (id: number, shown: boolean, left: number, top: number, width: number, height: number) => {
        const w = windowOf(id);
        const was = w.shown;
        Object.assign(w, { shown, left, top, width, height });
        this.paint();
        // The mirror follows what is shown, not where: a grow-in step or a move leaves it.
        if (was !== shown) this.mirror();
      },
      present: (id: number, rgba: Uint8Array, width: number, height: number) => {
        const frame = document.createElement('canvas');
        frame.width = width;
        frame.height = height;
        frame.getContext('2d')!.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height), 0, 0);
        windowOf(id).frame = frame;
        this.paint();
      },
      shape: (id: number, rects: number[] | null) => {
        windowOf(id).shape = rects;
        this.paint();
      },
      cursor: (id: number, cursor: string) => {
        windowOf(id).cursor = cursor;
        this.canvas.style.cursor = cursor;
      },
      parts: (id: number, parts: Part[]) => {
        windowOf(id).parts = parts;
        this.mirror();
      },
      shell: (ask: ShellAsk) => {
        this.watcher.shell(ask);
        return 42;  // as a shell that started it
      },
      error: (text: string) => this.watcher.error(text),
      next: () => new Promise<Event>((take) => {
        const e = this.queue.shift();
        if (e) take(e);
        else this.waiting = take;
      }),
      frame: () => new Promise<void>((done) => requestAnimationFrame(() => done())),
    };
  }
}
