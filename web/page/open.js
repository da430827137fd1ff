// Opening files: a picture, a logo by its extension or its content, or four dumps together.
import { choices, lockChoices } from './choices.js';
import { ask } from './core.js';
import { redraw } from './compose.js';
import { updateDownloads } from './downloads.js';
import { showScreenOnPhone } from './layout.js';
import { page, setState, showMessage, showStage, showStatus, timings } from './page.js';

// Whether `file`'s name ends in `extension`, in any letter case, as the core reads names.
function endsIn(file, extension) {
  return file.name.toLowerCase().endsWith(extension);
}

// A picture, or a boot logo without the extension that says so.
async function openFile(file) {
  const { kind, base, read, open } = await ask('openFile', { file });
  timings.read.push(read);
  timings.header.push(open);
  return { kind, name: file.name, base };
}

async function openBootLogo(file) {
  const bytes = await file.arrayBuffer();
  const { kind, base } = await ask('openBootLogo', { bytes, name: file.name }, [bytes]);
  return { kind, name: file.name, base };
}

// All four dumps of the set `file` belongs to must be among `files`.
async function openDumps(file, files) {
  const extensions = page.constants.extensions.dumps;
  const extension = extensions.find((e) => endsIn(file, e));
  const stem = file.name.slice(0, -extension.length);
  const set = [];
  for (const other of extensions) {
    const name = `${stem}${other}`;
    const match = files.find((f) => f.name.toLowerCase() === name.toLowerCase());
    if (!match) throw new Error(`Error opening ${name}: choose the four dumps together`);
    set.push(match);
  }
  const dumps = await Promise.all(
    set.map(async (f) => ({ bytes: await f.arrayBuffer(), name: f.name })));
  const { kind, base } = await ask('openDumps', { dumps, name: file.name },
    dumps.map((d) => d.bytes));
  return { kind, name: file.name, base };
}

// Several files chosen where one is opened: said, so that none seems opened that was not.
function leftOut(files, used) {
  const others = files.length - used;
  if (others <= 0) return '';
  return ` ${files.length} files were chosen and ${others === 1 ? 'one was' : `${others} were`} `
    + 'left out: the page opens one picture or logo at a time, or four dumps together.';
}

// The newest open wins: one chosen while another is still on its way makes that one's result
// moot, though the worker still finishes it first.
let openTicket = 0;

export async function openFiles(fileList) {
  const files = [...fileList];
  if (files.length === 0) return;
  const ticket = ++openTicket;
  const current = () => ticket === openTicket;
  const start = performance.now();
  const names = files.map((f) => f.name).join(', ');
  const stage = (name) => current() && showStage(names, name);
  const finish = () => {
    page.reading = page.opening = false;
    updateDownloads();
  };
  page.reading = page.opening = true;
  updateDownloads();
  setState('busy');
  showMessage('');
  stage('reading');
  showScreenOnPhone();
  const { logo: logoExtension, dumps } = page.constants.extensions;
  const logo = files.find((f) => endsIn(f, logoExtension));
  const dump = files.find((f) => dumps.some((e) => endsIn(f, e)));
  let next;
  try {
    if (logo) {
      next = await openBootLogo(logo);
    } else if (dump) {
      next = await openDumps(dump, files);
    } else {
      next = await openFile(files[0]);
    }
  } catch (error) {
    if (!current()) return;
    // Nothing was opened, so whatever was open before still is.
    finish();
    showStatus(page.opened ? `${page.opened.name} is still open, as it was.` : '');
    setState('error');
    showMessage(error.message || String(error));
    return;
  }
  if (!current()) return;
  page.opened = next;
  lockChoices(next.kind !== 'picture', next.name);
  // From here a change of choices joins the compose below.
  page.reading = false;
  if (next.kind === 'picture') stage('preparing');
  const ok = await redraw(stage);
  if (!current()) return;
  finish();
  if (!ok) return;
  timings.open.push(performance.now() - start);
  showStatus((next.kind === 'picture' ? `${next.name} opened.`
    : `${next.name} opened. The choices are off: a logo keeps its own colours and placement.`)
    + leftOut(files, dump && !logo ? 4 : 1));
  setState('drawn');
  showScreenOnPhone();
  if (next.kind === 'picture') {
    // The other screen height needs a fit of its own, the slowest step: the worker does it
    // while the user looks at the first screen.
    const c = choices();
    const full = page.constants.fullScreenChoice;
    ask('prepareAhead', { choices: { ...c, [full]: !c[full] } }).catch(() => {});
  }
}
