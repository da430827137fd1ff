// The page: moves pixels and bytes between the browser and the core, and draws. Every decision
// about the logo itself is the core's, so the files equal what the programs write. The core runs
// in a worker of its own so that no picture, however large, stops the page from answering.
const $ = (id) => document.getElementById(id);
const canvas = $('canvas');
const context = canvas.getContext('2d');
const STAGES = { reading: 'reading', preparing: 'preparing the 16 colours', drawing: 'drawing' };

// What is open: a picture to make a logo from, or a logo to look at.
let opened = null;  // { kind: 'picture' | 'logo', name, base, commands }
// Figures for the benchmark, in milliseconds: from a file chosen to its screen drawn, from a
// change to its screen drawn, and the worker's own steps of an open.
const timings = { open: [], redraw: [], read: [], header: [], compose: [] };
window.tarnwickTimings = timings;

// The worker: the served page loads it beside this script; the page as one file carries its
// source and the WebAssembly inline, as there is nothing beside a file opened from a disk.
// Chromium refuses a module worker from a blob: URL made by a file:// page, but takes a data:
// URL.
let worker = null;
let nextId = 0;
const pending = new Map();  // id -> { resolve, reject, onStage }

class CoreError extends Error {}

function startWorker() {
  const inline = document.getElementById('tarnwick-worker');
  let wasm = null;
  if (inline) {
    const url = `data:text/javascript;charset=utf-8,${encodeURIComponent(inline.textContent)}`;
    worker = new Worker(url, { type: 'module' });
    // Still base64: the worker decodes it, off this thread.
    wasm = document.getElementById('tarnwick-wasm').textContent.trim();
  } else {
    worker = new Worker(new URL('core-worker.js', import.meta.url), { type: 'module' });
  }
  worker.addEventListener('message', ({ data }) => {
    const call = pending.get(data.id);
    if (!call) return;
    if (data.stage) {
      call.onStage?.(data.stage);
      return;
    }
    pending.delete(data.id);
    if (data.stopped) restartWorker();
    if ('error' in data) call.reject(new CoreError(data.error));
    else call.resolve(data.result);
  });
  // A worker that fails to load or dies says so once, for every request still waiting.
  worker.addEventListener('error', (event) => {
    event.preventDefault();
    const reason = `Error: the page's core stopped (${event.message || 'it could not be loaded'})`;
    for (const call of pending.values()) call.reject(new CoreError(reason));
    pending.clear();
    if (document.body.dataset.state === 'loading') fail(reason);
  });
  return ask('start', { wasm });
}

// After the core has run out of memory it is of no more use: a fresh one takes its place, with
// nothing open.
function restartWorker() {
  worker.terminate();
  for (const call of pending.values()) call.reject(new CoreError('Error: Ran out of memory!'));
  pending.clear();
  startWorker().catch(() => {});
}

function ask(operation, request = {}, transfer = [], onStage = null) {
  const id = ++nextId;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject, onStage });
    worker.postMessage({ id, operation, ...request }, transfer);
  });
}

function setState(state) {
  document.body.dataset.state = state;
  $('result').setAttribute('aria-busy', String(state === 'busy'));
}

function showMessage(text) {
  $('message').textContent = text;
}

function showStatus(text) {
  $('status').textContent = text;
}

// The stage of an open, by name and number: the steps take very different times, so the bar
// counts steps and promises no time.
function showStage(names, stage) {
  const order = Object.keys(STAGES);
  const step = order.indexOf(stage) + 1;
  $('progress').value = step;
  showStatus(`Opening ${names}: ${STAGES[stage]} (step ${step} of ${order.length})…`);
}

function choices() {
  return {
    background: Number(document.querySelector('input[name=background]:checked').value),
    hAlign: document.querySelector('input[name=hAlign]:checked').value,
    vAlign: document.querySelector('input[name=vAlign]:checked').value,
    fullScreen: $('fullScreen').checked,
    enlarge: $('enlarge').checked,
    dither: $('dither').value,
  };
}

// The screen's size and the logo's lines, as the core gives them.
let sizes = null;

function drawScreen({ screen, lines }) {
  const { screenWidth, screenLines, logoLines } = sizes;
  const pixels = new ImageData(new Uint8ClampedArray(screen), screenWidth, screenLines);
  context.putImageData(pixels, 0, 0);
  $('unused').hidden = lines !== logoLines;
  $('empty').hidden = true;
}

function updateDownloads() {
  const ready = opened !== null && !opening;
  const dumpsAllowed = ready && !(opened.kind === 'picture' && choices().fullScreen);
  $('saveLogo').disabled = !ready;
  $('saveDumps').disabled = !dumpsAllowed;
  for (const button of $('dumpButtons').querySelectorAll('button')) button.disabled = !dumpsAllowed;
  $('saveBitmap').disabled = !(ready && opened.kind === 'picture');
  $('dumpsWhy').hidden = !(opened?.kind === 'picture' && choices().fullScreen);
  if (ready) {
    $('saveLogo').textContent = `Download ${opened.base}.lgo`;
    $('saveBitmap').textContent = `Download ${opened.base}.bmp`;
  }
  $('commands').textContent = opened?.commands ?? '';
}

function fail(message) {
  showMessage(message);
  showStatus('');
  opened = null;
  updateDownloads();
  setState('error');
  return false;
}

// Makes and draws the screen for the choices as they are now.
async function composeOnce(onStage) {
  const start = performance.now();
  let drawn;
  try {
    drawn = await ask('compose', { choices: choices() }, [], onStage);
  } catch (error) {
    return fail(error.message);
  }
  timings.compose.push(drawn.compose);
  if (opened) opened.commands = drawn.commands;
  drawScreen(drawn);
  updateDownloads();
  timings.redraw.push(performance.now() - start);
  return true;
}

// One compose at a time: choices changed while one is out are drawn by a single further one,
// so quick clicks never queue up stale screens. Resolves false after showing why it failed.
let composing = null;
let composeAgain = false;

function redraw(onStage = null) {
  if (!opened) {
    updateDownloads();
    return Promise.resolve(true);
  }
  if (composing) {
    composeAgain = true;
    return composing;
  }
  composing = (async () => {
    let ok;
    do {
      composeAgain = false;
      ok = await composeOnce(onStage);
    } while (ok && composeAgain && opened);
    composing = null;
    return ok;
  })();
  return composing;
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
  const stem = file.name.slice(0, -1);
  const set = [];
  for (let n = 0; n < 4; n++) {
    const name = `${stem}${n}`;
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

// The newest open wins: one chosen while another is still on its way makes that one's result
// moot, though the worker still finishes it first.
let openTicket = 0;
// While a file is read, changes of choices wait for it; until it is drawn, the downloads do, as
// the worker may already hold the new file and no longer the old one.
let reading = false;
let opening = false;

async function openFiles(fileList) {
  const files = [...fileList];
  if (files.length === 0) return;
  const ticket = ++openTicket;
  const current = () => ticket === openTicket;
  const start = performance.now();
  const names = files.map((f) => f.name).join(', ');
  const stage = (name) => current() && showStage(names, name);
  const finish = () => {
    reading = opening = false;
    updateDownloads();
  };
  reading = opening = true;
  updateDownloads();
  setState('busy');
  showMessage('');
  stage('reading');
  const logo = files.find((f) => /\.lgo$/i.test(f.name));
  const dump = files.find((f) => /\.vr[0-3]$/i.test(f.name));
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
    showStatus('');
    showMessage(error.message || String(error));
    setState('error');
    return;
  }
  if (!current()) return;
  opened = next;
  // From here a change of choices joins the compose below.
  reading = false;
  if (opened.kind === 'picture') stage('preparing');
  const ok = await redraw(stage);
  if (!current()) return;
  finish();
  if (!ok) return;
  timings.open.push(performance.now() - start);
  showStatus(`${opened.name} opened.`);
  setState('drawn');
  if (opened.kind === 'picture') {
    // The other screen height needs a fit of its own, the slowest step: the worker does it
    // while the user looks at the first screen.
    const c = choices();
    ask('prepareAhead', { choices: { ...c, fullScreen: !c.fullScreen } }).catch(() => {});
  }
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
  const { base } = opened;
  try {
    for (const extension of extensions) {
      const { bytes } = await ask('output', { extension });
      download(`${base}${extension}`, bytes);
    }
  } catch (error) {
    fail(error.message);
  }
}

// The alignments as the core lists them, centre chosen.
function buildAlignments(group, name, alignments) {
  for (const { letter, label } of alignments) {
    const choice = document.createElement('label');
    const input = document.createElement('input');
    input.type = 'radio';
    input.name = name;
    input.value = letter;
    input.checked = letter === 'C';
    choice.append(input, ` ${label}`);
    group.append(choice);
  }
}

// The colour reductions as the core's table has them, its default first.
function buildDitherChoices(methods) {
  for (const { name, help } of methods) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = `${name} (${help})`;
    $('dither').append(option);
  }
}

function buildControls({ colours, hAlign, vAlign, dither }) {
  buildSwatches(colours);
  buildAlignments($('hAligns'), 'hAlign', hAlign);
  buildAlignments($('vAligns'), 'vAlign', vAlign);
  buildDitherChoices(dither);
}

function buildSwatches(colours) {
  const group = $('backgrounds');
  colours.forEach((rgb, index) => {
    const label = document.createElement('label');
    label.className = 'swatch';
    label.title = `Colour ${index}`;
    const input = document.createElement('input');
    input.type = 'radio';
    input.name = 'background';
    input.value = String(index);
    input.checked = index === 0;
    input.setAttribute('aria-label', `Colour ${index}`);
    const face = document.createElement('span');
    face.textContent = String(index);
    face.style.background = `#${rgb.toString(16).padStart(6, '0')}`;
    label.append(input, face);
    group.append(label);
  });
}

function listen() {
  $('file').addEventListener('change', (event) => {
    const files = [...event.target.files];
    // Lets the same file be chosen again after it has changed on disk.
    event.target.value = '';
    openFiles(files);
  });
  const controls = '.controls input:not([type=file]), .controls select';
  for (const control of document.querySelectorAll(controls)) {
    control.addEventListener('change', async () => {
      // An open still reading draws with the choices as they are when it is read.
      if (reading) {
        updateDownloads();
        return;
      }
      if ((await redraw()) && opened && !opening) setState('drawn');
    });
  }

  const screen = $('screen');
  screen.addEventListener('dragover', (event) => {
    event.preventDefault();
    screen.classList.add('dragging');
  });
  screen.addEventListener('dragleave', () => screen.classList.remove('dragging'));
  screen.addEventListener('drop', (event) => {
    event.preventDefault();
    screen.classList.remove('dragging');
    openFiles(event.dataTransfer.files);
  });

  $('saveLogo').addEventListener('click', () => save('.lgo'));
  $('saveBitmap').addEventListener('click', () => save('.bmp'));
  for (const button of $('dumpButtons').querySelectorAll('button')) {
    button.addEventListener('click', () => save(`.vr${button.dataset.plane}`));
  }
  $('saveDumps').addEventListener('click', () => save('.vr0', '.vr1', '.vr2', '.vr3'));
}

try {
  const { constants } = await startWorker();
  sizes = constants;
  buildControls(constants);
  listen();
  updateDownloads();
  showStatus('');
  setState('ready');
  ask('warmUp').catch(() => {});
} catch (error) {
  fail(error.message || String(error));
}
