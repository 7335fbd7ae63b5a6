// The labelled fields: the window's size and band, and the selected button's name,
// action, target, Linux action and place. Each edit goes straight into the layout.
import type { Button, Kind, Layout } from './model';

const $ = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;

export class Fields {
  private readonly width = $<HTMLInputElement>('window-width');
  private readonly height = $<HTMLInputElement>('window-height');
  private readonly band = $<HTMLInputElement>('band');
  private readonly group = $<HTMLFieldSetElement>('button-fields');
  private readonly name = $<HTMLInputElement>('name');
  private readonly action = $<HTMLSelectElement>('action');
  private readonly target = $<HTMLInputElement>('target');
  private readonly linux = $<HTMLInputElement>('linux');
  private readonly thenExit = $<HTMLInputElement>('then-exit');
  private readonly place = ['left', 'top', 'width', 'height'].map((id) => $<HTMLInputElement>(id));
  // Fields refused as typed, and fields whose line of the layout the build refuses.
  private readonly refusedHere = new Set<HTMLElement>();
  private refusedByRules = new Set<HTMLElement>();

  private mark(field: HTMLElement): void {
    field.setAttribute('aria-invalid',
      String(this.refusedHere.has(field) || this.refusedByRules.has(field)));
  }

  // The selected button's fields whose keys (place, name, action, linux, then) the
  // build refuses: marked invalid, and described by the button's problems.
  markRefused(keys: Set<string>): void {
    const fields: Record<string, HTMLElement[]> = {
      place: this.place, name: [this.name], action: [this.action, this.target],
      linux: [this.linux], then: [this.thenExit],
    };
    this.refusedByRules = new Set(Object.entries(fields)
      .filter(([key]) => keys.has(key)).flatMap(([, f]) => f));
    for (const f of Object.values(fields).flat()) {
      if (!f.getAttribute('aria-describedby')) f.setAttribute('aria-describedby', 'button-problems');
      this.mark(f);
    }
  }

  constructor(layout: () => Layout, selected: () => Button | null, changed: () => void) {
    // A number field takes what the layout can hold; anything else is refused beside it
    // in words, and the layout keeps its value (shown again once the field is left).
    const rule = (input: HTMLInputElement): [number, number, string] => {
      const l = layout();
      switch (input) {
        case this.width:
        case this.height:
          return [100, 4000, 'a window side is 100 to 4000 pixels'];
        case this.band:
          return [0, l.height, `the band is 0 to the window's height, ${l.height} rows`];
        case this.place[2]:
        case this.place[3]:
          return [1, 999999, 'a button is at least 1 pixel wide and high'];
        default:
          return [0, 999999, 'a place is a whole number of pixels from 0'];
      }
    };
    const problems = new Map<HTMLInputElement, HTMLElement>();
    for (const input of [this.width, this.height, this.band, ...this.place]) {
      const said = document.createElement('span');
      said.id = `${input.id}-problem`;
      said.className = 'field-problem';
      input.closest('label')!.after(said);
      input.setAttribute('aria-describedby', `${said.id} button-problems`);
      problems.set(input, said);
    }
    const label = (input: HTMLInputElement) => input.closest('label')!.textContent!.trim();
    const number = (input: HTMLInputElement): number | null => {
      const [least, most, why] = rule(input);
      const v = Number(input.value);
      const ok = /^\s*\d+\s*$/.test(input.value) && v >= least && v <= most;
      if (ok) this.refusedHere.delete(input);
      else this.refusedHere.add(input);
      this.mark(input);
      problems.get(input)!.textContent = ok
        ? ''
        : `${label(input)} '${input.value}' is not taken: ${why}, in whole pixels.`;
      return ok ? v : null;
    };
    const leave = (input: HTMLInputElement) => () => {
      if (!this.refusedHere.has(input)) return;
      this.refusedHere.delete(input);
      this.mark(input);
      this.show(layout(), selected());
      problems.get(input)!.textContent += ` It stays ${input.value}.`;
    };
    const onWindow = () => {
      const l = layout();
      l.width = number(this.width) ?? l.width;
      l.height = number(this.height) ?? l.height;
      l.band = number(this.band) ?? l.band;
      changed();
    };
    for (const input of [this.width, this.height, this.band]) {
      input.addEventListener('input', onWindow);
      input.addEventListener('blur', leave(input));
    }
    const onButton = () => {
      const b = selected();
      if (!b) return;
      b.name = this.name.value;
      b.kind = this.action.value as Kind;
      b.target = this.target.value;
      b.linux = this.linux.value;
      b.thenExit = this.thenExit.checked;
      const [left, top, width, height] = this.place.map(number);
      if (left !== null) b.left = left;
      if (top !== null) b.top = top;
      if (width !== null) b.width = width;
      if (height !== null) b.height = height;
      this.target.disabled = b.kind === 'exit';
      changed();
    };
    for (const input of [this.name, this.target, this.linux, ...this.place])
      input.addEventListener('input', onButton);
    for (const input of this.place) input.addEventListener('blur', leave(input));
    this.action.addEventListener('change', onButton);
    this.thenExit.addEventListener('change', onButton);
  }

  // Shows the layout's values, leaving alone the field being typed in unless `all`.
  show(layout: Layout, b: Button | null, all = false): void {
    const set = (input: HTMLInputElement, value: string) => {
      if (all || document.activeElement !== input) input.value = value;
    };
    set(this.width, String(layout.width));
    set(this.height, String(layout.height));
    set(this.band, String(layout.band));
    this.group.disabled = !b;
    set(this.name, b?.name ?? '');
    if (document.activeElement !== this.action) this.action.value = b?.kind ?? '';
    set(this.target, b?.target ?? '');
    set(this.linux, b?.linux ?? '');
    this.thenExit.checked = b?.thenExit ?? false;
    this.target.disabled = !b || b.kind === 'exit';
    const values = b ? [b.left, b.top, b.width, b.height] : [0, 0, 0, 0];
    this.place.forEach((input, i) => set(input, b ? String(values[i]) : ''));
  }
}
