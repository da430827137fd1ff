// The downloads: which are offered and why not, and the files themselves, as the core makes
// and names them.
import { choices } from './choices.js';
import { ask } from './core.js';
import { drawn, fail } from './compose.js';
import { updateComparison } from './screen.js';
import { $, page } from './page.js';

// A greyed-out button says nothing by itself of what would make it work.
function downloadsReason() {
  if (page.opening) return 'The downloads wait until the file being opened is ready.';
  if (page.opened === null) return 'Open a picture or a logo first: the downloads are made from it.';
  return '';
}

export function updateDownloads() {
  const { opened } = page;
  const ready = opened !== null && !page.opening;
  const picture = opened?.kind === 'picture';
  const full = picture && choices().fullScreen;
  const dumpsAllowed = ready && !full;
  $('saveLogo').disabled = !ready;
  $('saveDumps').disabled = !dumpsAllowed;
  for (const button of $('dumpButtons').querySelectorAll('button')) button.disabled = !dumpsAllowed;
  $('saveBitmap').disabled = !(ready && picture);
  $('downloadsWhy').textContent = downloadsReason();
  $('dumpsWhy').hidden = !full;
  $('bitmapWhy').hidden = !(opened !== null && !picture);
  // A held button keeps no file's name: it would offer a file that is no longer there.
  $('saveLogo').textContent = ready ? `Download ${opened.base}.lgo` : 'Download .lgo';
  $('saveBitmap').textContent =
    ready && picture ? `Download ${opened.base}.bmp` : 'Download the prepared .bmp';
  $('commands').textContent = opened?.commands ?? '';
  updateComparison();
}

function download(name, bytes) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// Each download by its extension, as the core names them.
async function save(...extensions) {
  // A change of choices still being drawn is part of what is downloaded.
  if (!(await drawn())) return;
  if (!page.opened || page.opening) return;
  const { base } = page.opened;
  // Asked all at once: the worker answers in turn, so a file opened meanwhile waits until the
  // whole set is out, and never lends the later dumps its planes.
  const replies = extensions.map((extension) => ask('output', { extension }));
  let files;
  try {
    files = await Promise.all(replies);
  } catch (error) {
    fail(error.message);
    return;
  }
  files.forEach(({ bytes }, n) => download(`${base}${extensions[n]}`, bytes));
}

export function listenToDownloads() {
  $('saveLogo').addEventListener('click', () => save('.lgo'));
  $('saveBitmap').addEventListener('click', () => save('.bmp'));
  for (const button of $('dumpButtons').querySelectorAll('button')) {
    button.addEventListener('click', () => save(`.vr${button.dataset.plane}`));
  }
  $('saveDumps').addEventListener('click', () => save('.vr0', '.vr1', '.vr2', '.vr3'));
}
