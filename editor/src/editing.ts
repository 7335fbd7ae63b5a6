// Editing with the pointer and the keys: press and drag outside the buttons to draw
// one, drag a button to move it, drag a corner of the selected one to resize it; with
// a button selected the arrow keys move it by a pixel (by ten with Shift), with Alt they
// make it wider, narrower, taller or shorter, and Delete removes it. Each move by the
// keys is said to screen readers. In "try it" mode a click, or Enter or Space on the
// selected button, says what the launcher would do instead.
import { ArtworkView, corners, kHandle, type ViewState } from './artwork';
import { buttonAt, shown, type Button, type Layout } from './model';

export interface EditingHost {
  state: ViewState;
  trying: () => boolean;
  select: (b: Button | null) => void;
  add: (place: { left: number; top: number; width: number; height: number }) => void;
  remove: (b: Button) => void;
  changed: () => void; // the layout changed: check, redraw, fill the fields
  redraw: () => void;
  tell: (b: Button | undefined) => void; // try it: what a click there does
  announce: (text: string) => void; // said to screen readers, politely
}

type Gesture =
  | { kind: 'draw'; x: number; y: number }
  | { kind: 'move'; button: Button; dx: number; dy: number }
  | { kind: 'resize'; button: Button; fixedX: number; fixedY: number };

const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, v));

export function attachEditing(area: HTMLElement, canvas: HTMLCanvasElement, view: ArtworkView,
  host: EditingHost): void {
  let gesture: Gesture | null = null;
  const layout = (): Layout => host.state.layout;

  const cornerAt = (clientX: number, clientY: number): [number, number] | null => {
    const b = host.state.selected;
    if (!b) return null;
    const r = canvas.getBoundingClientRect();
    const s = view.scale;
    const found = corners(b.left * s, b.top * s, b.width * s, b.height * s).findIndex(
      ([cx, cy]) =>
        Math.abs(clientX - r.left - cx) <= kHandle && Math.abs(clientY - r.top - cy) <= kHandle);
    if (found < 0) return null;
    // The corner across from the one taken stays where it is.
    return [found % 2 ? b.left : b.left + b.width, found < 2 ? b.top + b.height : b.top];
  };

  canvas.addEventListener('pointermove', (e) => {
    const p = view.toWindow(e.clientX, e.clientY);
    if (!gesture) {
      const over = buttonAt(layout(), p.x, p.y);
      canvas.style.cursor = host.trying()
        ? over ? 'pointer' : 'default'
        : cornerAt(e.clientX, e.clientY) ? 'nwse-resize' : over ? 'move' : 'crosshair';
      return;
    }
    const w = layout().width, h = layout().height;
    const x = clamp(p.x, 0, w), y = clamp(p.y, 0, h);
    if (gesture.kind === 'draw') {
      host.state.drawing = {
        left: Math.min(gesture.x, x), top: Math.min(gesture.y, y),
        width: Math.abs(x - gesture.x), height: Math.abs(y - gesture.y),
      };
      host.redraw();
    } else if (gesture.kind === 'move') {
      const b = gesture.button;
      b.left = clamp(p.x - gesture.dx, 0, w - b.width);
      b.top = clamp(p.y - gesture.dy, 0, h - b.height);
      host.changed();
    } else {
      const b = gesture.button;
      b.left = Math.min(gesture.fixedX, x);
      b.top = Math.min(gesture.fixedY, y);
      b.width = Math.max(1, Math.abs(x - gesture.fixedX));
      b.height = Math.max(1, Math.abs(y - gesture.fixedY));
      host.changed();
    }
  });

  canvas.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    // The point is read before anything can scroll the page, and taking the focus does
    // not scroll it: the press lands where the pointer is.
    const p = view.toWindow(e.clientX, e.clientY);
    area.focus({ preventScroll: true });
    const over = buttonAt(layout(), p.x, p.y);
    if (host.trying()) {
      host.tell(over);
      return;
    }
    canvas.setPointerCapture(e.pointerId);
    const corner = cornerAt(e.clientX, e.clientY);
    if (corner && host.state.selected) {
      gesture = { kind: 'resize', button: host.state.selected, fixedX: corner[0], fixedY: corner[1] };
    } else if (over) {
      host.select(over);
      gesture = { kind: 'move', button: over, dx: p.x - over.left, dy: p.y - over.top };
    } else {
      gesture = { kind: 'draw', x: clamp(p.x, 0, layout().width), y: clamp(p.y, 0, layout().height) };
    }
  });

  const finish = () => {
    if (gesture?.kind === 'draw') {
      const d = host.state.drawing;
      host.state.drawing = null;
      if (d && d.width >= 4 && d.height >= 4) host.add(d);
      else host.redraw();
    }
    gesture = null;
  };
  canvas.addEventListener('pointerup', finish);
  canvas.addEventListener('pointercancel', finish);

  area.addEventListener('keydown', (e) => {
    const b = host.state.selected;
    if (host.trying()) {
      if (e.key === 'Enter' || e.key === ' ') {
        host.tell(b ?? undefined);
        e.preventDefault();
      }
      return;
    }
    if (!b) return;
    const step = e.shiftKey ? 10 : 1;
    const moves: Record<string, [number, number]> = {
      ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step],
    };
    if (e.key in moves) {
      const [dx, dy] = moves[e.key];
      if (e.altKey) {
        b.width = clamp(b.width + dx, 1, layout().width - b.left);
        b.height = clamp(b.height + dy, 1, layout().height - b.top);
      } else {
        b.left = clamp(b.left + dx, 0, layout().width - b.width);
        b.top = clamp(b.top + dy, 0, layout().height - b.height);
      }
      host.changed();
      host.announce(`${b.name ? shown(b.name) : b.id}: ${e.altKey ? 'now' : 'at'} ${b.left}, ${b.top}, ` +
        `${b.width} x ${b.height}`);
      e.preventDefault();
    } else if (e.key === 'Delete' || e.key === 'Backspace') {
      host.remove(b);
      e.preventDefault();
    }
  });
}
