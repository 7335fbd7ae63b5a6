// The publisher's work, never lost: every change to the layout can be undone and
// redone, and the work (the layout, the artwork's bytes, the content folder's names) is
// kept in this browser as it changes, to be offered again when the page is next opened.
import type { Button, Layout } from './model';

// A change of the layout and which button was selected, as the history keeps it.
interface Step {
  layout: string; // the layout as JSON
  selected: string | null;
}

// Undo and redo over the layout's changes. Changes that come in a quick run (a drag,
// the keys held down, a number typed digit by digit) are one step: a step is taken
// once the layout has rested for a moment, or at once when asked (a drag's end).
export class History {
  private steps: Step[];
  private at = 0;
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly current: () => { layout: Layout; selected: Button | null },
    private readonly restore: (layout: Layout, selected: string | null) => void,
    private readonly onChange: () => void,
  ) {
    this.steps = [this.now()];
  }

  private now(): Step {
    const { layout, selected } = this.current();
    return { layout: JSON.stringify(layout), selected: selected?.id ?? null };
  }

  // The layout may have changed: a step is taken when it has rested.
  touched(): void {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.take(), 400);
  }

  // Takes a step now if the layout differs from the last one kept.
  take(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    const step = this.now();
    if (step.layout === this.steps[this.at].layout) {
      this.steps[this.at].selected = step.selected;
      return;
    }
    this.steps.splice(this.at + 1);
    this.steps.push(step);
    this.at = this.steps.length - 1;
    this.onChange();
  }

  // A fresh start (a layout opened, a session restored): nothing to undo.
  reset(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.steps = [this.now()];
    this.at = 0;
    this.onChange();
  }

  // Whether the layout differs from the step kept last (a step not yet taken).
  private moved(): boolean {
    return this.now().layout !== this.steps[this.at].layout;
  }
  canUndo(): boolean {
    return this.at > 0 || this.moved();
  }
  canRedo(): boolean {
    return this.at < this.steps.length - 1 && !this.moved();
  }

  undo(): void {
    this.take();
    if (this.at === 0) return;
    this.at -= 1;
    this.apply();
  }

  redo(): void {
    this.take();
    if (this.at >= this.steps.length - 1) return;
    this.at += 1;
    this.apply();
  }

  private apply(): void {
    const step = this.steps[this.at];
    this.restore(JSON.parse(step.layout) as Layout, step.selected);
    this.onChange();
  }
}

// What is kept of a session in the browser.
export interface Kept {
  layout: Layout;
  artwork: { name: string; bytes: Blob } | null;
  content: string[];
  when: number; // milliseconds since 1970
}

const kDatabase = 'layout-editor';
const kStore = 'session';

function database(): Promise<IDBDatabase> {
  return new Promise((done, fail) => {
    const request = indexedDB.open(kDatabase, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(kStore);
    request.onsuccess = () => done(request.result);
    request.onerror = () => fail(request.error);
  });
}

async function transact<T>(mode: IDBTransactionMode, work: (s: IDBObjectStore) => IDBRequest<T>): Promise<T> {
  const db = await database();
  try {
    return await new Promise<T>((done, fail) => {
      const request = work(db.transaction(kStore, mode).objectStore(kStore));
      request.onsuccess = () => done(request.result);
      request.onerror = () => fail(request.error);
    });
  } finally {
    db.close();
  }
}

// Each page load keeps its work under a key of its own, so a session that is not
// restored is never written over by the next; the three latest are kept.
const kSessions = 3;

// The latest session's work other than `except`'s, with its key, or null when none is
// kept (or the browser keeps nothing for pages opened from disk).
export async function lastSession(except: string): Promise<{ key: string; work: Kept } | null> {
  try {
    const keys = (await transact('readonly', (s) => s.getAllKeys())) as string[];
    const all = (await transact('readonly', (s) => s.getAll())) as Kept[];
    let best: { key: string; work: Kept } | null = null;
    all.forEach((work, i) => {
      if (keys[i] !== except && (!best || work.when > best.work.when)) best = { key: keys[i], work };
    });
    return best;
  } catch {
    return null;
  }
}

// Keeps the work under `key`, and the latest sessions beside it; says why not when the
// browser refuses (a private window, a full disk).
export async function keep(key: string, work: Kept): Promise<string | null> {
  try {
    await transact('readwrite', (s) => s.put(work, key));
    const keys = (await transact('readonly', (s) => s.getAllKeys())) as string[];
    const all = (await transact('readonly', (s) => s.getAll())) as Kept[];
    const old = keys
      .map((k, i) => ({ k, when: all[i].when }))
      .sort((a, b) => b.when - a.when)
      .slice(kSessions);
    for (const { k } of old) await transact('readwrite', (s) => s.delete(k));
    return null;
  } catch (e) {
    return e instanceof Error ? e.message : String(e);
  }
}

export async function forget(key: string): Promise<void> {
  try {
    await transact('readwrite', (s) => s.delete(key));
  } catch {
    // Nothing kept, nothing to forget.
  }
}
