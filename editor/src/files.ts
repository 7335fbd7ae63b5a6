// The files in and out: pictures, the layout and the content folder from the file
// pickers or dropped on the page, and layout.ini saved as a download. Nothing leaves
// the computer.

export async function bytesOf(file: File): Promise<Uint8Array> {
  return new Uint8Array(await file.arrayBuffer());
}

// A picture's size from its header, before it is decoded: PNG's IHDR, or a JPEG's
// frame header as the decoder finds it; null when the bytes are neither.
export function pictureSize(b: Uint8Array): [number, number] | null {
  if (b.length >= 24 && b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47) {
    const view = new DataView(b.buffer, b.byteOffset, b.byteLength);
    return [view.getUint32(16), view.getUint32(20)];
  }
  if (b.length < 4 || b[0] !== 0xff || b[1] !== 0xd8) return null;
  // Markers are found as the decoder finds them: bytes between markers are passed over,
  // and restart markers and TEM stand alone, with no length after them (a length read
  // there would skip to a frame header the decoder never sees).
  for (let i = 2; i + 9 < b.length; ) {
    if (b[i] !== 0xff || b[i + 1] === 0xff || b[i + 1] === 0) {
      i += b[i] === 0xff && b[i + 1] === 0 ? 2 : 1;
      continue;
    }
    const marker = b[i + 1];
    if ((marker >= 0xd0 && marker <= 0xd7) || marker === 0x01) {
      i += 2;
      continue;
    }
    const frame = marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker);
    if (frame) return [(b[i + 7] << 8) | b[i + 8], (b[i + 5] << 8) | b[i + 6]];
    if (marker === 0xd9 || marker === 0xda) return null;
    i += 2 + ((b[i + 2] << 8) | b[i + 3]);
  }
  return null;
}

// The content folder's files, each with its path below the folder with / between names
// (the picker gives them with the folder's own name first).
export function contentFiles(files: FileList): { path: string; file: File }[] {
  return Array.from(files, (file) => {
    const path = (file as File & { webkitRelativePath: string }).webkitRelativePath || file.name;
    return { path: path.slice(path.indexOf('/') + 1), file };
  }).filter((c) => c.path.length > 0);
}

export function download(name: string, text: string | Blob): void {
  const blob = typeof text === 'string' ? new Blob([text], { type: 'text/plain;charset=utf-8' }) : text;
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
