// The downloads: which are offered and why not, and the files themselves, as the core makes
// and names them.
import { choices } from './choices.js';
import { updateComparison } from './compare.js';
import { ask } from './core.js';
import { drawn, fail } from './compose.js';
import { showWhole } from './layout.js';
import { $, page } from './page.js';

// The name the boot screen's logo has on the boot drive.
const BOOT_FILE = 'OS2LOGO';

function extensions() {
  return page.constants.extensions;
}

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
  const full = picture && choices()[page.constants.fullScreenChoice];
  const dumpsAllowed = ready && !full;
  $('saveLogo').disabled = !ready;
  $('saveDumps').disabled = !dumpsAllowed;
  for (const button of $('dumpButtons').querySelectorAll('button')) button.disabled = !dumpsAllowed;
  $('saveBitmap').disabled = !(ready && picture);
  $('downloadsWhy').textContent = downloadsReason();
  $('dumpsWhy').hidden = !full;
  $('bitmapWhy').hidden = !(opened !== null && !picture);
  // A held button keeps no file's name: it would offer a file that is no longer there. A core
  // that never started has named no extensions: the buttons keep the page's first words.
  if (page.constants) {
    const { logo, bitmap } = extensions();
    $('saveLogo').textContent = ready ? `Download ${opened.base}${logo}` : `Download ${logo}`;
    $('saveBitmap').textContent =
      ready && picture ? `Download ${opened.base}${bitmap}` : `Download the prepared ${bitmap}`;
  }
  $('saveBootFile').disabled = !ready;
  $('commands').textContent = opened?.commands ?? '';
  $('facts').textContent = ready && opened.facts ? statement(opened) : '';
  if (!ready) $('installNote').hidden = true;
  updateComparison();
}

// What the downloads are: the picture as fitted, the lines the logo covers and its size.
function statement({ base, facts }) {
  const { screenLines } = page.constants;
  const { fittedWidth, fittedHeight, lines, logoBytes } = facts;
  const parts = [];
  if (fittedWidth > 0) parts.push(`fitted to ${fittedWidth} × ${fittedHeight}`);
  parts.push(`${lines} of ${screenLines} lines`);
  parts.push(`${base}${extensions().logo}: ${logoBytes.toLocaleString('en')} bytes`);
  const text = parts.join('; ');
  return `${text[0].toUpperCase()}${text.slice(1)}.`;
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

// Each download by its extension, as the core names and makes them; `name` for the .lgo under
// another.
async function save(wanted, name = null) {
  // A change of choices still being drawn is part of what is downloaded.
  if (!(await drawn())) return;
  if (!page.opened || page.opening) return;
  const { base } = page.opened;
  // Asked all at once: the worker answers in turn, so a file opened meanwhile waits until the
  // whole set is out, and never lends the later dumps its planes.
  const names = wanted.map((extension) => `${base}${extension}`);
  const replies = names.map((file) => ask('output', { name: file }));
  let files;
  try {
    files = await Promise.all(replies);
  } catch (error) {
    fail(error.message);
    return;
  }
  files.forEach(({ bytes }, n) => download(name ?? names[n], bytes));
  // What to do with it, where it was asked for.
  $('installNote').hidden = false;
  showWhole($('installNote'));
}

export function listenToDownloads() {
  $('saveLogo').addEventListener('click', () => save([extensions().logo]));
  $('saveBootFile').addEventListener('click', () => save([extensions().logo], BOOT_FILE));
  $('saveBitmap').addEventListener('click', () => save([extensions().bitmap]));
  for (const button of $('dumpButtons').querySelectorAll('button')) {
    const extension = extensions().dumps[button.dataset.plane];
    button.textContent = extension;
    button.addEventListener('click', () => save([extension]));
  }
  $('saveDumps').addEventListener('click', () => save(extensions().dumps));
}
